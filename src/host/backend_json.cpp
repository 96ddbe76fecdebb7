/*
 * Turns backend requests and results into JSON and reads results back from it. Writing passes
 * optionals through Put, so an unset one produces no key. Reading uses one Reader per object;
 * nested readers share the same error string, so its single message carries the full path to the
 * wrong member. A FromJson that returns false may have filled part of its output, so use the
 * output only on true.
 */
#include "host/backend_json.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include <nlohmann/json.hpp>

namespace host {

using Json = nlohmann::json;

namespace {

// A set optional is written even when it holds false, zero or an empty string.
template <class T>
void Put(Json& out, const char* name, const std::optional<T>& value) {
    if (value) out[name] = *value;
}

// Reads members of one answer object; the first wrong member stops the reading and is kept as the error.
class Reader {
public:
    Reader(const Json& object, std::string path, std::string& error)
        : object_(object), path_(std::move(path)), error_(error) {
        // Failing here makes Member return null from then on, so no lookup runs on a value that is
        // not an object.
        if (!object_.is_object()) Fail("", "an object");
    }
    bool Ok() const { return ok_; }

    // A member that is absent or null leaves `out` as it is.
    void String(const char* name, std::string& out, bool required = false) {
        if (const Json* v = Member(name, required)) {
            if (v->is_string())
                out = v->get<std::string>();
            else
                Fail(name, "a string");
        }
    }
    void String(const char* name, std::optional<std::string>& out) {
        // The separate presence check keeps an absent member as an empty optional instead of an
        // empty string.
        std::string text;
        if (const Json* v = Member(name, false)) {
            String(name, text);
            if (ok_ && v->is_string()) out = std::move(text);
        }
    }
    void Bool(const char* name, bool& out) {
        if (const Json* v = Member(name, false)) {
            if (v->is_boolean())
                out = v->get<bool>();
            else
                Fail(name, "a boolean");
        }
    }
    // Going through 64 bits lets one range check serve each N: for a 32-bit unsigned N, 4294967295
    // passes while -1 and 4294967296 fail. The limits of N must themselves fit std::int64_t, which
    // rules out std::uint64_t.
    template <class N>
    void Integer(const char* name, N& out, bool required = false) {
        const Json* v = Member(name, required);
        if (!v) return;
        std::int64_t n = 0;
        if (!ToInteger(*v, n) || n < static_cast<std::int64_t>(std::numeric_limits<N>::min()) ||
            n > static_cast<std::int64_t>(std::numeric_limits<N>::max())) {
            Fail(name, "an integer in range");
            return;
        }
        out = static_cast<N>(n);
    }
    // The member's value when it is an object or array (null when absent or null); `kind` says which.
    const Json* Nested(const char* name, Json::value_t kind) {
        // A value of another type also returns null, so callers must check Ok to tell a wrong
        // member from an absent one.
        const Json* v = Member(name, false);
        if (v && v->type() != kind) {
            Fail(name, kind == Json::value_t::object ? "an object" : "an array");
            return nullptr;
        }
        return v;
    }
    std::string PathOf(const std::string& name) const { return path_ + "." + name; }
    // An empty name blames the object itself; otherwise the message starts like
    // "LoginResult.PlayFabId: expected".
    void Fail(const std::string& name, const char* expected) {
        if (!ok_) return;
        ok_ = false;
        error_ = (name.empty() ? path_ : PathOf(name)) + ": expected " + expected;
    }
    // Keeps the error of a nested reader.
    void Absorb(bool nestedOk) {
        // Only the flag is taken over: the nested reader has already written its more precise
        // message to the shared error string.
        if (!nestedOk) ok_ = false;
    }

private:
    static bool ToInteger(const Json& v, std::int64_t& out) {
        // Must come before the is_number_integer test, which is also true for unsigned values; one
        // above the signed maximum would turn negative in the cast.
        if (v.is_number_unsigned()) {
            const auto u = v.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
            out = static_cast<std::int64_t>(u);
            return true;
        }
        if (v.is_number_integer()) {
            out = v.get<std::int64_t>();
            return true;
        }
        if (v.is_number_float()) {
            const double d = v.get<double>();
            // Whole floats are accepted: 3.0 reads as 3, while 3.5 fails. The bound lies just
            // under 2^53, where doubles still hold each whole number exactly, and it keeps the
            // cast in range.
            if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9.0e15) return false;
            out = static_cast<std::int64_t>(d);
            return true;
        }
        return false;
    }
    // The typed reads and Nested all come through here, so a cleared ok_ stops them in one place.
    // A null counts as absent and therefore fails a required member.
    const Json* Member(const char* name, bool required) {
        if (!ok_) return nullptr;
        const auto it = object_.find(name);
        if (it == object_.end() || it->is_null()) {
            if (required) Fail(name, "a value");
            return nullptr;
        }
        return &*it;
    }

    const Json& object_;
    std::string path_;
    std::string& error_;
    bool ok_ = true;
};

// A user-data key as an error names it: quoted when it is a plain name, as every key the game writes
// is; otherwise only described. Errors are logged as one line each and never quote an answer's odd
// parts (a line break would forge a log line; a broken server may echo anything).
std::string KeyName(const std::string& key) {
    constexpr std::size_t kMaxQuoted = 64;
    const auto plain = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-' || c == '.';
    };
    // "save_1" comes back in quotes, while "a b" becomes "a key of 3 bytes that is not a plain
    // name". Empty keys and keys over 64 bytes are described the same way.
    if (!key.empty() && key.size() <= kMaxQuoted && std::all_of(key.begin(), key.end(), plain)) {
        return "\"" + key + "\"";
    }
    return "a key of " + std::to_string(key.size()) + " bytes that is not a plain name";
}

bool ReadProfile(const Json& value, const std::string& path, PlayerProfileModel& out, std::string& error) {
    Reader r(value, path, error);
    r.String("PlayerId", out.PlayerId);
    r.String("DisplayName", out.DisplayName);
    r.String("Origination", out.Origination);
    return r.Ok();
}

// PlayFabId is the one member an entry must have; a missing StatValue or Position keeps the value
// already in out, 0 for a fresh entry.
bool ReadEntry(const Json& value, const std::string& path, PlayerLeaderboardEntry& out, std::string& error) {
    Reader r(value, path, error);
    r.String("PlayFabId", out.PlayFabId, true);
    r.String("DisplayName", out.DisplayName);
    r.Integer("StatValue", out.StatValue);
    r.Integer("Position", out.Position);
    if (const Json* profile = r.Nested("Profile", Json::value_t::object)) {
        PlayerProfileModel model;
        // A wrong name in the third entry's profile is reported as
        // "GetLeaderboardResult.Leaderboard[2].Profile.DisplayName: expected a string".
        r.Absorb(r.Ok() && ReadProfile(*profile, r.PathOf("Profile"), model, error));
        if (r.Ok()) out.Profile = std::move(model);
    }
    return r.Ok();
}

}  // namespace

Json ToJson(const LoginWithCustomIDRequest& request) {
    Json out = {{"TitleId", request.TitleId}};
    Put(out, "CustomId", request.CustomId);
    Put(out, "CreateAccount", request.CreateAccount);
    return out;
}

Json ToJson(const LoginWithAndroidDeviceIDRequest& request) {
    Json out = {{"TitleId", request.TitleId}};
    Put(out, "AndroidDeviceId", request.AndroidDeviceId);
    Put(out, "AndroidDevice", request.AndroidDevice);
    Put(out, "OS", request.OS);
    Put(out, "CreateAccount", request.CreateAccount);
    return out;
}

Json ToJson(const LoginWithIOSDeviceIDRequest& request) {
    Json out = {{"TitleId", request.TitleId}};
    Put(out, "DeviceId", request.DeviceId);
    Put(out, "DeviceModel", request.DeviceModel);
    Put(out, "OS", request.OS);
    Put(out, "CreateAccount", request.CreateAccount);
    return out;
}

Json ToJson(const LoginWithGameCenterRequest& request) {
    Json out = {{"TitleId", request.TitleId}};
    Put(out, "PlayerId", request.PlayerId);
    Put(out, "CreateAccount", request.CreateAccount);
    Put(out, "PublicKeyUrl", request.PublicKeyUrl);
    Put(out, "Salt", request.Salt);
    Put(out, "Signature", request.Signature);
    Put(out, "Timestamp", request.Timestamp);
    return out;
}

Json ToJson(const UpdateUserDataRequest& request) {
    // Data starts as an empty object, so the request carries it even when there are no entries to
    // write.
    Json out = {{"Data", Json::object()}};
    for (const auto& [key, value] : request.Data) out["Data"][key] = value;
    Put(out, "KeysToRemove", request.KeysToRemove);
    Put(out, "Permission", request.Permission);
    return out;
}

Json ToJson(const GetUserDataRequest& request) {
    // Without the explicit object, a request with no option set would be serialized as null
    // instead of {}.
    Json out = Json::object();
    Put(out, "PlayFabId", request.PlayFabId);
    Put(out, "Keys", request.Keys);
    Put(out, "IfChangedFromDataVersion", request.IfChangedFromDataVersion);
    return out;
}

Json ToJson(const UpdatePlayerStatisticsRequest& request) {
    // The explicit array makes an empty list go out as [] and not as null.
    Json statistics = Json::array();
    for (const StatisticUpdate& s : request.Statistics) {
        Json item = {{"StatisticName", s.StatisticName}, {"Value", s.Value}};
        Put(item, "Version", s.Version);
        statistics.push_back(std::move(item));
    }
    return {{"Statistics", std::move(statistics)}};
}

Json ToJson(const GetLeaderboardRequest& request) {
    Json out = {{"StatisticName", request.StatisticName}, {"StartPosition", request.StartPosition}};
    Put(out, "MaxResultsCount", request.MaxResultsCount);
    if (request.ProfileConstraints) {
        out["ProfileConstraints"] = {{"ShowDisplayName", request.ProfileConstraints->ShowDisplayName},
                                     {"ShowOrigination", request.ProfileConstraints->ShowOrigination}};
    }
    return out;
}

Json ToJson(const UpdateUserTitleDisplayNameRequest& request) {
    Json out = Json::object();
    Put(out, "DisplayName", request.DisplayName);
    return out;
}

Json ToJson(const LoginResult& result) {
    Json out = {{"PlayFabId", result.PlayFabId},
                {"NewlyCreated", result.NewlyCreated},
                {"EntityToken", {{"Entity", {{"Id", result.Entity.Id}, {"Type", result.Entity.Type}}}}}};
    Put(out, "LastLoginTime", result.LastLoginTime);
    // LoginResult holds the expiration flat, but in JSON it sits inside EntityToken beside Entity,
    // where FromJson looks for it.
    Put(out["EntityToken"], "TokenExpiration", result.TokenExpiration);
    return out;
}

Json ToJson(const UpdateUserDataResult& result) {
    return {{"DataVersion", result.DataVersion}};
}

Json ToJson(const GetUserDataResult& result) {
    Json out = {{"DataVersion", result.DataVersion}};
    // An unset Data leaves the key out, while an empty map is written as {}; FromJson keeps the
    // two apart.
    if (result.Data) {
        out["Data"] = Json::object();
        for (const auto& [key, record] : *result.Data) {
            Json item = {{"Value", record.Value}};
            Put(item, "LastUpdated", record.LastUpdated);
            Put(item, "Permission", record.Permission);
            out["Data"][key] = std::move(item);
        }
    }
    return out;
}

Json ToJson(const UpdatePlayerStatisticsResult&) {
    return Json::object();
}

Json ToJson(const GetLeaderboardResult& result) {
    Json out = {{"Version", result.Version}};
    if (result.Leaderboard) {
        out["Leaderboard"] = Json::array();
        for (const PlayerLeaderboardEntry& e : *result.Leaderboard) {
            Json item = {{"PlayFabId", e.PlayFabId}, {"StatValue", e.StatValue}, {"Position", e.Position}};
            Put(item, "DisplayName", e.DisplayName);
            // A profile with nothing set is still written, as {}, so its presence survives being
            // read back.
            if (e.Profile) {
                Json profile = Json::object();
                Put(profile, "PlayerId", e.Profile->PlayerId);
                Put(profile, "DisplayName", e.Profile->DisplayName);
                Put(profile, "Origination", e.Profile->Origination);
                item["Profile"] = std::move(profile);
            }
            out["Leaderboard"].push_back(std::move(item));
        }
    }
    return out;
}

Json ToJson(const UpdateUserTitleDisplayNameResult& result) {
    return {{"DisplayName", result.DisplayName}};
}

// Gives compact text on one line. The default error handler throws on invalid UTF-8; replace
// substitutes U+FFFD for the bad bytes instead.
std::string ToText(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool FromJson(const Json& data, LoginResult& out, std::string& error) {
    Reader r(data, "LoginResult", error);
    r.String("PlayFabId", out.PlayFabId, true);
    r.Bool("NewlyCreated", out.NewlyCreated);
    r.String("LastLoginTime", out.LastLoginTime);
    // Both EntityToken and Entity may be missing. Failures are absorbed from the inside out,
    // Entity into t and t into r, because only r decides the return value.
    if (const Json* token = r.Nested("EntityToken", Json::value_t::object)) {
        Reader t(*token, r.PathOf("EntityToken"), error);
        t.String("TokenExpiration", out.TokenExpiration);
        if (const Json* entity = t.Nested("Entity", Json::value_t::object)) {
            Reader e(*entity, t.PathOf("Entity"), error);
            e.String("Id", out.Entity.Id);
            e.String("Type", out.Entity.Type);
            t.Absorb(e.Ok());
        }
        r.Absorb(t.Ok());
    }
    // The required check accepts an empty string, so a login without a usable id is refused here.
    if (r.Ok() && out.PlayFabId.empty()) r.Fail("PlayFabId", "a player id");
    return r.Ok();
}

bool FromJson(const Json& data, UpdateUserDataResult& out, std::string& error) {
    Reader r(data, "UpdateUserDataResult", error);
    r.Integer("DataVersion", out.DataVersion);
    return r.Ok();
}

bool FromJson(const Json& data, GetUserDataResult& out, std::string& error) {
    Reader r(data, "GetUserDataResult", error);
    r.Integer("DataVersion", out.DataVersion);
    if (const Json* records = r.Nested("Data", Json::value_t::object)) {
        // Records gather in a local map, so a bad one leaves out.Data untouched, although
        // DataVersion may already be set.
        std::map<std::string, UserDataRecord> read;
        for (const auto& [key, value] : records->items()) {
            // Each record gets a new Reader with its own ok_, so going on after a failure could
            // overwrite the first message.
            if (!r.Ok()) break;
            UserDataRecord record;
            Reader item(value, r.PathOf("Data[" + KeyName(key) + "]"), error);
            item.String("Value", record.Value, true);
            item.String("LastUpdated", record.LastUpdated);
            item.String("Permission", record.Permission);
            r.Absorb(item.Ok());
            if (item.Ok()) read.emplace(key, std::move(record));
        }
        if (r.Ok()) out.Data = std::move(read);
    }
    return r.Ok();
}

bool FromJson(const Json& data, UpdatePlayerStatisticsResult&, std::string& error) {
    // Constructing the reader is the whole check: a value that is not an object fails, and the
    // members of an object are ignored.
    Reader r(data, "UpdatePlayerStatisticsResult", error);
    return r.Ok();
}

bool FromJson(const Json& data, GetLeaderboardResult& out, std::string& error) {
    Reader r(data, "GetLeaderboardResult", error);
    r.Integer("Version", out.Version);
    if (const Json* entries = r.Nested("Leaderboard", Json::value_t::array)) {
        std::vector<PlayerLeaderboardEntry> read;
        read.reserve(entries->size());
        // Testing r.Ok() here ends the loop at the first bad entry, which keeps its message. That
        // entry is still pushed, but the list is then discarded below.
        for (std::size_t i = 0; i < entries->size() && r.Ok(); ++i) {
            PlayerLeaderboardEntry entry;
            r.Absorb(
                ReadEntry((*entries)[i], r.PathOf("Leaderboard[" + std::to_string(i) + "]"), entry, error));
            read.push_back(std::move(entry));
        }
        if (r.Ok()) out.Leaderboard = std::move(read);
    }
    return r.Ok();
}

bool FromJson(const Json& data, UpdateUserTitleDisplayNameResult& out, std::string& error) {
    Reader r(data, "UpdateUserTitleDisplayNameResult", error);
    // Not required: a missing name still succeeds and leaves the caller's value in place.
    r.String("DisplayName", out.DisplayName);
    return r.Ok();
}

}  // namespace host
