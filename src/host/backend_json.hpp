#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "host/backend.hpp"

namespace host {

// The JSON forms of the backend's records, as the client API writes them: requests for the wire, and
// every record as its text form for logs. Optional members left empty are left out.
nlohmann::json ToJson(const LoginWithCustomIDRequest& request);
nlohmann::json ToJson(const LoginWithAndroidDeviceIDRequest& request);
nlohmann::json ToJson(const LoginWithIOSDeviceIDRequest& request);
nlohmann::json ToJson(const LoginWithGameCenterRequest& request);
nlohmann::json ToJson(const UpdateUserDataRequest& request);
nlohmann::json ToJson(const GetUserDataRequest& request);
nlohmann::json ToJson(const UpdatePlayerStatisticsRequest& request);
nlohmann::json ToJson(const GetLeaderboardRequest& request);
nlohmann::json ToJson(const UpdateUserTitleDisplayNameRequest& request);
nlohmann::json ToJson(const LoginResult& result);
nlohmann::json ToJson(const UpdateUserDataResult& result);
nlohmann::json ToJson(const GetUserDataResult& result);
nlohmann::json ToJson(const UpdatePlayerStatisticsResult& result);
nlohmann::json ToJson(const GetLeaderboardResult& result);
nlohmann::json ToJson(const UpdateUserTitleDisplayNameResult& result);

// One line of JSON, for logs; never throws (text that is not UTF-8 is replaced).
std::string ToText(const nlohmann::json& value);

// Reads an answer's `data` object. The answer comes from outside: a member of the wrong type or out of
// range makes the whole answer unreadable (false, and `error` names the member); a member left out takes
// its default. `error` is one line that quotes nothing of the answer but plain user-data key names.
bool FromJson(const nlohmann::json& data, LoginResult& out, std::string& error);
bool FromJson(const nlohmann::json& data, UpdateUserDataResult& out, std::string& error);
bool FromJson(const nlohmann::json& data, GetUserDataResult& out, std::string& error);
bool FromJson(const nlohmann::json& data, UpdatePlayerStatisticsResult& out, std::string& error);
bool FromJson(const nlohmann::json& data, GetLeaderboardResult& out, std::string& error);
bool FromJson(const nlohmann::json& data, UpdateUserTitleDisplayNameResult& out, std::string& error);

}  // namespace host
