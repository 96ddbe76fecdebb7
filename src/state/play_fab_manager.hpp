#pragma once

#include <map>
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
//
// Progress is never lowered: a save reaches the backend only once this run knows what the backend holds
// (a newly created account, or an existing one whose "GameData" read was answered and merged); until then
// saves stay on the device and the merge's own save uploads them all. A document the merge cannot read in
// full is kept aside under a preference of its own before the save that follows overwrites it.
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

    // Where a save document that could not be merged in full is kept, with a logged reason.
    static constexpr const char* kUnreadableLocalKey = "GameData.unreadable";
    static constexpr const char* kUnreadableCloudKey = "GameData.cloud-unreadable";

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
    void OnUserData(const std::string& key, const host::GetUserDataRequest& request,
                    const host::GetUserDataResult& result);
    void OnUserDataError(const std::string& key, const host::BackendError& error);
    void Merge(const std::string& json, const std::string& key, const char* asideKey);
    void RestoreChoices();
    void KeepAside(const char* asideKey, const std::string& document, const std::string& why);
    bool CloudCopyKnown() const { return loggedIn_ && cloudReadsPending_ == 0 && !cloudReadFailed_; }
    void UploadIfHeld();
    void OnUploadAnswered(const std::string& key);

    struct Upload {
        bool InFlight = false;
        std::optional<std::string> Next;  // the latest value saved while a write was in flight
    };

    std::shared_ptr<GameSettings> settings_;
    bool loggedIn_ = false;         // a login of this run succeeded
    int cloudReadsPending_ = 0;     // "GameData" reads sent and not answered yet
    bool cloudReadFailed_ = false;  // what the backend holds stays unknown for this run
    bool uploadHeld_ = false;       // a save stayed on the device while the backend's copy was unknown
    std::map<std::string, Upload> uploads_;  // by user-data key
};

}  // namespace game
