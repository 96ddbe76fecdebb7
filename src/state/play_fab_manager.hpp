#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/behaviour.hpp"
#include "engine/field_codec.hpp"
#include "host/backend.hpp"
#include "state/game_data.hpp"
#include "state/game_settings.hpp"
#include "state/player_data.hpp"

namespace game {

// The cloud save: keeps GameData as a JSON document in the preference "GameData" and as the backend's
// user data "GameData" under a device-bound account, merges both back at start-up, and reports the coin
// balance as the statistic "TotalScore". The title id and the login switches come from the settings asset
// (GameSettings) when the manager is created.
class PlayFabManager final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(PlayFabManager)
public:
    static void Describe(engine::ClassBuilder<PlayFabManager>& c);
    void Awake() override;
    void Start() override;

    void SendGameData();
    void GetSavedSettings();
    void UpdateDataLocally(const std::string& json, const std::string& key);
    void SaveUserCustomDatatoServer(const std::string& key, const std::string& value);
    void GetUserCustomData(const std::string& key);
    void UpdatePlayerStat(const std::string& nameOfStat, int value);
    void GetLeaderboard(const std::string& stat);
    void UpdatePlayerDisplayName();
    void LoginWithiOS(const std::string& id);
    void GetDeviceID_Name();
    void CustomIdRquestParameterSettings();
    void AndriodIdRquestParameterSettings();
    void iOSIdRquestParameterSettings();

    // The entries of a leaderboard answer, in answer order.
    static std::vector<PlayerData> ReadLeaderboard(const host::GetLeaderboardResult& result);

    static engine::Ref<PlayFabManager> Instance;

    std::string TitleID;
    bool PC = false;
    bool Andriod = false;
    bool iOS = false;
    bool IsLogin = false;
    std::string DeviceId;
    std::string DeviceName;
    std::string OS;
    std::optional<std::string> _playFabUserIdentifier;
    bool _isLeaderboardReady = false;
    host::LoginWithCustomIDRequest customIDRequest;
    host::LoginWithAndroidDeviceIDRequest AndriodDeviceRequest;
    host::LoginWithIOSDeviceIDRequest iOSDeviceRequest;
    host::UpdateUserTitleDisplayNameRequest UpdateTitleNameRequest;
    std::shared_ptr<GameData> Gdata;
    std::string UserName;
    std::string UserPassword;
    std::string _playerName;

private:
    bool Named() const;
    int Coins() const { return Gdata ? Gdata->TotalCoins : 0; }
    void OnCustomLogin(const host::LoginResult& result);
    void OnCustomLoginError(const host::BackendError& error);
    void OnDeviceLogin(const host::LoginResult& result);
    void OnAndriodLoginError(const host::BackendError& error);
    void OnGameServicesLoginError(const host::BackendError& error);
    void OnGameServicesAuthenticated(bool succeeded);

    std::shared_ptr<GameSettings> settings_;
};

}  // namespace game
