/*
 * Checks the conversion between the backend's request and result structs and JSON. Requests go out
 * through ToJson; answers come in through FromJson, which returns false and fills an error string
 * when a member has the wrong shape. The reading tests hand JSON to FromJson with a fresh result,
 * then look either at the filled struct or at the member path named in the error. The last test
 * covers the text BackendError builds for a report.
 */
#include "host/backend_json.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::json;

TEST(BackendJson, RequestsLeaveOutWhatIsNotSet) {
    // An unset member must have no key at all: a null written in its place would make the object
    // differ from an empty one.
    EXPECT_EQ(host::ToJson(host::GetUserDataRequest{}), Json::object());
    EXPECT_EQ(host::ToJson(host::UpdateUserTitleDisplayNameRequest{}), Json::object());
    EXPECT_EQ(host::ToJson(host::LoginWithCustomIDRequest{"T1", {}, true}),
              Json::parse(R"({"TitleId": "T1", "CreateAccount": true})"));
    // StartPosition 0 must still be written, since a zero is a value like another and not a sign
    // of an unset member. The same holds for Version 0 below.
    host::GetLeaderboardRequest board{"TotalScore", 0, 100, host::PlayerProfileViewConstraints{true, true}};
    EXPECT_EQ(host::ToJson(board), Json::parse(R"({"StatisticName": "TotalScore", "StartPosition": 0,
        "MaxResultsCount": 100, "ProfileConstraints": {"ShowDisplayName": true, "ShowOrigination": true}})"));
    EXPECT_EQ(host::ToJson(host::UpdatePlayerStatisticsRequest{{{"TotalScore", 7, 0u}}}),
              Json::parse(R"({"Statistics": [{"StatisticName": "TotalScore", "Value": 7, "Version": 0}]})"));
}

TEST(BackendJson, ReadsAWellFormedAnswer) {
    host::GetLeaderboardResult board;
    std::string error;
    // The second entry lacks DisplayName and Profile and has a negative score, all of which must
    // be accepted.
    ASSERT_TRUE(host::FromJson(Json::parse(R"({"Version": 3, "Leaderboard": [
        {"PlayFabId": "A1", "DisplayName": "Ann", "StatValue": 900, "Position": 0,
         "Profile": {"PlayerId": "A1", "Origination": "AndroidDevice", "TitleId": "T1"}},
        {"PlayFabId": "B2", "StatValue": -5, "Position": 1}]})"),
                               board, error))
        << error;
    // These two stop the test on failure, because the lines below dereference the optional and
    // index its second entry.
    ASSERT_TRUE(board.Leaderboard.has_value());
    ASSERT_EQ(board.Leaderboard->size(), 2u);
    EXPECT_EQ(board.Version, 3);
    EXPECT_EQ((*board.Leaderboard)[0].Profile->Origination, "AndroidDevice");
    EXPECT_EQ((*board.Leaderboard)[1].StatValue, -5);
    EXPECT_FALSE((*board.Leaderboard)[1].Profile.has_value());

    host::GetUserDataResult data;
    ASSERT_TRUE(host::FromJson(Json::parse(R"({"DataVersion": 4, "Data": {"GameData": {"Value": "{}"}}})"),
                               data, error));
    // The record's value stays text: the two characters are handed over as they came, not parsed
    // into an object.
    EXPECT_EQ(data.Data->at("GameData").Value, "{}");
    // An answer with no members is still readable; the missing data is left empty and is no error.
    host::GetUserDataResult none;
    ASSERT_TRUE(host::FromJson(Json::object(), none, error));
    EXPECT_FALSE(none.Data.has_value());
}

TEST(BackendJson, AnAnswerOfTheWrongShapeIsUnreadableAndNamesTheMember) {
    struct Case {
        const char* Name;
        // Hides the result type behind one signature, so a single table can cover three kinds of
        // answer.
        std::function<bool(const Json&, std::string&)> Read;
        const char* Data;
        // Looked for anywhere in the error, so a row may give the full path or just its last part.
        const char* Member;
    };
    const auto login = [](const Json& j, std::string& e) {
        host::LoginResult r;
        return host::FromJson(j, r, e);
    };
    const auto data = [](const Json& j, std::string& e) {
        host::GetUserDataResult r;
        return host::FromJson(j, r, e);
    };
    const auto board = [](const Json& j, std::string& e) {
        host::GetLeaderboardResult r;
        return host::FromJson(j, r, e);
    };
    // The large numbers probe the integer range: 2147483648 is 2^31, one more than a signed 32-bit
    // integer holds, and 1099511627776 is 2^40, past 32 bits even unsigned. They must be refused,
    // not wrapped or cut.
    const Case cases[] = {
        {"a login without a player id", login, R"({"NewlyCreated": true})", "LoginResult.PlayFabId"},
        {"a numeric player id", login, R"({"PlayFabId": 12})", "LoginResult.PlayFabId"},
        {"an empty player id", login, R"({"PlayFabId": ""})", "LoginResult.PlayFabId"},
        {"a text flag", login, R"({"PlayFabId": "A", "NewlyCreated": "yes"})", "LoginResult.NewlyCreated"},
        {"a text entity token", login, R"({"PlayFabId": "A", "EntityToken": "x"})",
         "LoginResult.EntityToken"},
        {"data as a list", data, R"({"Data": ["GameData"]})", "GetUserDataResult.Data"},
        {"a record without a value", data, R"({"Data": {"GameData": {"Permission": "Private"}}})",
         "GetUserDataResult.Data[\"GameData\"].Value"},
        {"a record value as a number", data, R"({"Data": {"GameData": {"Value": 5}}})", "Value"},
        {"a negative version", data, R"({"DataVersion": -1})", "DataVersion"},
        {"a version too large", data, R"({"DataVersion": 1099511627776})", "DataVersion"},
        {"a leaderboard as an object", board, R"({"Leaderboard": {"PlayFabId": "X"}})", "Leaderboard"},
        {"a score too large", board, R"({"Leaderboard": [{"PlayFabId": "X", "StatValue": 2147483648}]})",
         "Leaderboard[0].StatValue"},
        {"a fractional position", board, R"({"Leaderboard": [{"PlayFabId": "X", "Position": 0.5}]})",
         "Position"},
        {"a text profile", board, R"({"Leaderboard": [{"PlayFabId": "X", "Profile": "none"}]})", "Profile"},
        {"data that is not an object", board, R"([1, 2])", "GetLeaderboardResult"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Fresh for each case, so that a message left by an earlier row can't satisfy the search.
        std::string error;
        EXPECT_FALSE(c.Read(Json::parse(c.Data), error));
        EXPECT_NE(error.find(c.Member), std::string::npos) << error;
    }
}

TEST(BackendJson, AnOddUserDataKeyIsDescribedInTheErrorNeverQuoted) {
    struct Case {
        const char* Name;
        // A std::string, since a plain C string would end at the NUL that one of the keys
        // contains.
        std::string Key;
        const char* Described;
    };
    // The sizes count raw bytes: "Game", CR, LF and "Data" make 4 + 2 + 4 = 10. The NUL case
    // passes its length of 9 explicitly, or the constructor would stop after "Game". The 65-byte
    // key is one byte past the longest that is quoted.
    const Case cases[] = {
        {"a line break that would forge a log line", "Game\r\nData", "a key of 10 bytes"},
        {"a quote", "Game\"Data", "a key of 9 bytes"},
        {"a NUL", std::string("Game\0Data", 9), "a key of 9 bytes"},
        {"a long key", std::string(65, 'k'), "a key of 65 bytes"},
        {"an empty key", "", "a key of 0 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Built in memory instead of parsed from text, so the odd keys need no JSON escaping. The
        // nested pairs give an object of the form Data, then the key, then Value.
        Json answer = {{"Data", {{c.Key, {{"Value", 5}}}}}};
        host::GetUserDataResult result;
        std::string error;
        ASSERT_FALSE(host::FromJson(answer, result, error));
        EXPECT_NE(error.find(std::string("GetUserDataResult.Data[") + c.Described), std::string::npos)
            << error;
        EXPECT_NE(error.find("].Value: expected a string"), std::string::npos) << error;
        // Searching for an empty string succeeds at position 0, so this check would fail for the
        // empty key whatever the error said.
        if (!c.Key.empty()) {
            EXPECT_EQ(error.find(c.Key), std::string::npos) << error;
        }
        // No control character may reach the error. Without the cast, bytes from 0x80 up would be
        // negative where char is signed and would fail the comparison.
        for (const char ch : error) EXPECT_GE(static_cast<unsigned char>(ch), 0x20) << error;
    }
    // The longest plain name is still quoted, as the game's own keys are.
    const std::string longest(64, 'k');
    host::GetUserDataResult result;
    std::string error;
    ASSERT_FALSE(host::FromJson(Json{{"Data", {{longest, {{"Value", 5}}}}}}, result, error));
    EXPECT_NE(error.find("Data[\"" + longest + "\"].Value"), std::string::npos) << error;
}

TEST(BackendError, ReportsTheEndpointMessageAndEachDetail) {
    host::BackendError error;
    error.ApiEndpoint = "/Client/UpdateUserTitleDisplayName";
    error.ErrorMessage = "Invalid input parameters";
    // One field with two messages gives two lines, each repeating the field's name, and no line
    // break follows the last.
    error.ErrorDetails = {{"DisplayName", {"too short", "not allowed"}}};
    EXPECT_EQ(error.Report(),
              "/Client/UpdateUserTitleDisplayName: Invalid input parameters\nDisplayName: too short\n"
              "DisplayName: not allowed");
}

}  // namespace
