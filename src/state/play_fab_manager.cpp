#include "state/play_fab_manager.hpp"

#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/answer.hpp"
#include "engine/engine.hpp"
#include "host/backend_json.hpp"
#include "state/play_fab_stats.hpp"
#include "state/save_merge.hpp"

namespace game {

engine::Ref<PlayFabManager> PlayFabManager::Instance;

namespace {

// This one name is both the preference key of the local save and the key of the backend's entry,
// and Merge compares against it to decide whether there is a record to merge.
const std::string kGameData = ToString(PlayFabStats::GameData);
const std::string kInAppPurchasesData = ToString(PlayFabStats::InAppPurchasesData);
const std::string kTotalScore = ToString(PlayFabStats::TotalScore);

}  // namespace

void PlayFabManager::Describe(engine::ClassBuilder<PlayFabManager>& c) {
    c.Field("Gdata", &PlayFabManager::Gdata)
        .Operation("SendGameData", &PlayFabManager::SendGameData)
        .Operation("GetSavedSettings", &PlayFabManager::GetSavedSettings)
        .Operation("UpdatePlayerDisplayName", &PlayFabManager::UpdatePlayerDisplayName);
}

void PlayFabManager::Awake() {
    // A later scene's copy, made while the run-wide one lives, stays out of the way: switched off, it
    // neither signs in nor saves, and it goes with its scene. (Kept alive across loads, every scene
    // change would add one more manager signing in and saving.)
    if (PlayFabManager* live = Instance.Get(); live && live != this) {
        SetEnabled(false);
        return;
    }
    Instance = this;
    // The device's copy comes back before any first frame: the game manager wears what the record owns
    // and selects on its first frame.
    RestoreChoices();
    GetSavedSettings();
    std::string error;
    settings_ = GetEngine().Assets().Get<GameSettings>(GameSettings::kAssetName, error);
    if (!settings_) {
        Log().Error("PlayFabManager has no settings, so it makes no login: " + error);
        return;
    }
    TitleID = settings_->TitleId;
    PC = settings_->PC;
    Andriod = settings_->Andriod;
    iOS = settings_->iOS;
}

void PlayFabManager::Start() {
    host::Backend& backend = *Services().Backend;
    if (PC) {
        CustomIdRquestParameterSettings();
        backend.LoginWithCustomID(customIDRequest, engine::AnswerTo(*this, &PlayFabManager::OnCustomLogin),
                                  engine::AnswerTo(*this, &PlayFabManager::OnCustomLoginError));
    }
    if (Andriod) {
        GetDeviceID_Name();
        AndriodIdRquestParameterSettings();
        backend.LoginWithAndroidDeviceID(AndriodDeviceRequest,
                                         engine::AnswerTo(*this, &PlayFabManager::OnDeviceLogin),
                                         engine::AnswerTo(*this, &PlayFabManager::OnAndriodLoginError));
    }
    if (iOS) {
        GetDeviceID_Name();
        iOSIdRquestParameterSettings();
        // The host answers the sign-in on the main loop.
        Services().Device->Authenticate(
            engine::AnswerTo(*this, &PlayFabManager::OnGameServicesAuthenticated));
    }
}

void PlayFabManager::OnGameServicesAuthenticated(bool succeeded) {
    host::Device& device = *Services().Device;
    // A sign-in reported as failed still leads to a login if the device says the player is
    // authenticated. Otherwise no backend login is made on this path.
    if (succeeded || device.IsAuthenticated()) {
        LoginWithiOS(device.GameServicesUserId());
    } else {
        Log().Info("Login failed");
    }
}

void PlayFabManager::GetDeviceID_Name() {
    const host::DeviceInfo info = Services().Device->Info();
    DeviceId = info.UniqueId;
    DeviceName = info.Model;
    OS = info.OperatingSystem;
}

void PlayFabManager::CustomIdRquestParameterSettings() {
    customIDRequest.CustomId = settings_ ? settings_->CustomId : std::string();
    customIDRequest.CreateAccount = true;
    customIDRequest.TitleId = TitleID;
}

void PlayFabManager::AndriodIdRquestParameterSettings() {
    AndriodDeviceRequest.AndroidDeviceId = DeviceId;
    AndriodDeviceRequest.AndroidDevice = DeviceName;
    AndriodDeviceRequest.OS = OS;
    AndriodDeviceRequest.CreateAccount = true;
    AndriodDeviceRequest.TitleId = TitleID;
}

void PlayFabManager::iOSIdRquestParameterSettings() {
    iOSDeviceRequest.DeviceId = DeviceId;
    iOSDeviceRequest.DeviceModel = DeviceName;
    iOSDeviceRequest.OS = OS;
    iOSDeviceRequest.CreateAccount = true;
    iOSDeviceRequest.TitleId = TitleID;
}

void PlayFabManager::LoginWithiOS(const std::string& id) {
    host::LoginWithGameCenterRequest request;
    request.TitleId = TitleID;
    request.CreateAccount = true;
    request.PlayerId = id;
    Services().Backend->LoginWithGameCenter(
        request, engine::AnswerTo(*this, &PlayFabManager::OnDeviceLogin),
        engine::AnswerTo(*this, &PlayFabManager::OnGameServicesLoginError));
}

bool PlayFabManager::Named() const {
    return Services().Prefs->GetInt("SetPlayerName", 0) == 1;
}

// Answers both the Android login and the game-services login. A new account has no saved record to
// merge, so its save is sent without a read; an existing account starts its reads before anything
// here saves.
void PlayFabManager::OnDeviceLogin(const host::LoginResult& result) {
    // The account is known from here on; an existing one's saves wait for its "GameData" read below.
    loggedIn_ = true;
    if (result.NewlyCreated) {
        Log().Info("User Created First Time");
        _playFabUserIdentifier = result.PlayFabId;
        if (Named()) {
            UpdatePlayerDisplayName();
            UpdatePlayerStat(kTotalScore, Coins());
        } else {
            Log().Info("Poping Out Naming Pannel");
        }
        SendGameData();
        IsLogin = true;
        GetLeaderboard(kTotalScore);
        return;
    }
    Log().Info("User was Already Created");
    // Must come after loggedIn_ is set and before UpdatePlayerDisplayName. That method calls
    // SendGameData, and the read has to be counted as pending by then, so that the save does not
    // overwrite a backend record not yet merged.
    GetUserCustomData(kGameData);
    GetUserCustomData(kInAppPurchasesData);
    if (Named()) {
        UpdatePlayerDisplayName();
        UpdatePlayerStat(kTotalScore, Coins());
    } else {
        Log().Info("Poping Out Naming Pannel");
    }
    // Set before the two calls below, because both return at once while IsLogin is false.
    IsLogin = true;
    UpdatePlayerStat(kTotalScore, Coins());
    GetLeaderboard(kTotalScore);
}

// Follows the same rule as OnDeviceLogin: a new account saves straight away, an existing one reads
// first. The score and the leaderboard request come after the branch, so both kinds of account
// send them.
void PlayFabManager::OnCustomLogin(const host::LoginResult& result) {
    loggedIn_ = true;
    if (result.NewlyCreated) {
        Log().Info("User Created First Time");
        _playFabUserIdentifier = result.PlayFabId;
        if (Named())
            UpdatePlayerDisplayName();
        else
            Log().Info("HELOOOOOOOOOOOOOOO");
        SendGameData();
    } else {
        Log().Info("User was Already Created");
        GetUserCustomData(kGameData);
        GetUserCustomData(kInAppPurchasesData);
    }
    IsLogin = true;
    UpdatePlayerStat(kTotalScore, Coins());
    GetLeaderboard(kTotalScore);
}

void PlayFabManager::OnAndriodLoginError(const host::BackendError& error) {
    Log().Info("Andriod Login Failed");
    Log().Info("Error is " + error.ErrorMessage);
    // With IsLogin false, UpdatePlayerStat and GetLeaderboard do nothing. Local saving does not
    // depend on it and goes on.
    IsLogin = false;
}

void PlayFabManager::OnGameServicesLoginError(const host::BackendError& error) {
    Log().Info("Error is " + error.ErrorMessage);
    IsLogin = false;
}

void PlayFabManager::OnCustomLoginError(const host::BackendError& error) {
    Log().Info("Custom Login Error" + error.Error);
    IsLogin = false;
}

void PlayFabManager::RestoreChoices() {
    // Once per run, at creation: before any first frame, so the game manager wears the restored cap and
    // glasses and takes the restored hero, and the sound manager starts at the restored volumes. Later
    // scenes' copies must not take an older save's choices over ones made since.
    if (!Gdata || Gdata->ChoicesRestored) return;
    Gdata->ChoicesRestored = true;
    const host::Preferences& prefs = *Services().Prefs;
    if (prefs.HasKey(kGameData)) SaveMerge::RestoreChoices(*Gdata, prefs.GetString(kGameData), Log());
}

// A key that was never stored is skipped, so a first run merges nothing and writes no save here.
// Text that cannot be merged in full is put under the local aside key.
void PlayFabManager::GetSavedSettings() {
    const host::Preferences& prefs = *Services().Prefs;
    if (prefs.HasKey(kGameData)) Merge(prefs.GetString(kGameData), kGameData, kUnreadableLocalKey);
    if (prefs.HasKey(kInAppPurchasesData)) {
        Merge(prefs.GetString(kInAppPurchasesData), kInAppPurchasesData, kUnreadableLocalKey);
    }
}

void PlayFabManager::SendGameData() {
    if (!Gdata) {
        Log().Info(",.,.,..,.,.,., Exception././././//PlayFabManager has no GameData");
        return;
    }
    const std::string document = Gdata->ToDocument();
    // An oversized document is still stored and sent; the check only leaves an error in the log to
    // explain why the next start sets it aside.
    if (document.size() > SaveMerge::kMaxDocumentBytes) {
        Log().Error("The save document is " + std::to_string(document.size()) +
                    " bytes, more than the restore reads; it will be kept aside at the next start");
    }
    host::Preferences& prefs = *Services().Prefs;
    prefs.SetString(kGameData, document);
    // The saved record is progress: it must survive a crash (a failed flush is logged by the store).
    prefs.Flush();
    Log().Info(document);
    // Uploading before the backend's copy is merged would replace it with a lower record (a fresh install
    // of an existing player): the save stays here, and the merge's own save sends it.
    if (!CloudCopyKnown()) {
        // Only the fact that an upload is due is remembered, not the text. UploadIfHeld calls
        // SendGameData again, which builds the document afresh and so includes later changes.
        uploadHeld_ = true;
        return;
    }
    uploadHeld_ = false;
    SaveUserCustomDatatoServer(kGameData, document);
}

void PlayFabManager::UploadIfHeld() {
    // After a merge whose own save already went up, uploadHeld_ is false and this does nothing, so
    // the record is not sent twice.
    if (uploadHeld_ && CloudCopyKnown()) SendGameData();
}

void PlayFabManager::SaveUserCustomDatatoServer(const std::string& key, const std::string& value) {
    // Two writes of one key in flight may be served in either order, and an older save served last would
    // replace a newer one: one write per key at a time, and the latest value waiting goes next.
    Upload& upload = uploads_[key];
    // If A is in flight and B and then C are saved, C replaces B in Next. When A is answered C is
    // sent, and B never goes out. Skipping B loses nothing, since each value is a whole document.
    if (upload.InFlight) {
        upload.Next = value;
        return;
    }
    upload.InFlight = true;
    host::UpdateUserDataRequest request;
    request.Data[key] = value;
    Services().Backend->UpdateUserData(
        request,
        engine::AnswerTo(*this,
                         [key](PlayFabManager& m, const host::UpdateUserDataResult&) {
                             m.Log().Info("Data Send to PlayFab Server Sucessfully");
                             m.OnUploadAnswered(key);
                         }),
        // A failed write is not reported; the next save sends the record again.
        engine::AnswerTo(*this,
                         [key](PlayFabManager& m, const host::BackendError&) { m.OnUploadAnswered(key); }));
}

// Runs after a failed write as well as a successful one. Without that, one failure would leave
// InFlight set and block every later upload of the key.
void PlayFabManager::OnUploadAnswered(const std::string& key) {
    Upload& upload = uploads_[key];
    upload.InFlight = false;
    if (!upload.Next) return;
    // The waiting value is taken out and Next cleared before the new write starts, otherwise the
    // same value would be sent again after the next answer.
    const std::string next = std::move(*upload.Next);
    upload.Next.reset();
    SaveUserCustomDatatoServer(key, next);
}

void PlayFabManager::GetUserCustomData(const std::string& key) {
    host::GetUserDataRequest request;
    request.PlayFabId = _playFabUserIdentifier;
    // Saves wait for the answer of a logged-in player's "GameData" read (see SendGameData).
    const bool holdsUploads = key == kGameData && loggedIn_;
    // A count rather than a flag, because two logins in one run can each start a read of their
    // own.
    if (holdsUploads) ++cloudReadsPending_;
    Services().Backend->GetUserData(
        request,
        engine::AnswerTo(
            *this,
            [key, request, holdsUploads](PlayFabManager& m, const host::GetUserDataResult& result) {
                // Lowered before OnUserData runs, so that the save at the end of its merge no
                // longer finds this read pending.
                if (holdsUploads) --m.cloudReadsPending_;
                m.OnUserData(key, request, result);
            }),
        engine::AnswerTo(*this, [key, holdsUploads](PlayFabManager& m, const host::BackendError& error) {
            if (holdsUploads) {
                --m.cloudReadsPending_;
                // Set before OnUserDataError, which uses it to tell in the warning that saves stay
                // on this device.
                m.cloudReadFailed_ = true;
            }
            m.OnUserDataError(key, error);
        }));
}

void PlayFabManager::OnUserData(const std::string& key, const host::GetUserDataRequest& request,
                                const host::GetUserDataResult& result) {
    // Having no data at all is an ordinary answer, logged together with the request. Data that
    // lacks this key takes neither branch. Both cases still reach UploadIfHeld below.
    if (!result.Data || result.Data->empty()) {
        Log().Info(host::ToText(host::ToJson(request)));
        Log().Info("Null/NO Data Fetching from Server...");
    } else if (const auto entry = result.Data->find(key); entry != result.Data->end()) {
        Merge(entry->second.Value, key, kUnreadableCloudKey);
        // The statistic sent at login held the balance from before this merge, which may be lower.
        if (key == kGameData) UpdatePlayerStat(kTotalScore, Coins());
    }
    // The backend held nothing to merge: the saves that waited for this answer go up now.
    UploadIfHeld();
}

void PlayFabManager::OnUserDataError(const std::string& key, const host::BackendError& error) {
    Log().Info("Failed to Fetch Data From Server");
    // The error report names the call and the backend's reason; it never holds the session ticket.
    std::string why = "The backend's copy of " + key + " could not be read (" + error.Report() + ")";
    if (key == kGameData && cloudReadFailed_)
        why += ", so saves stay on this device until the next run merges it";
    Log().Warning(why);
}

// Treats the text as a local document: if it cannot be merged in full, it is kept under the local
// aside key, not the backend's.
void PlayFabManager::UpdateDataLocally(const std::string& json, const std::string& key) {
    Merge(json, key, kUnreadableLocalKey);
}

void PlayFabManager::Merge(const std::string& json, const std::string& key, const char* asideKey) {
    Log().Info("Updating Data From Server");
    if (key == kGameData) {
        if (Gdata) {
            std::string problem;
            // KeepAside has to come before the SendGameData below, which overwrites the stored
            // save with the current record. Setting the text aside first preserves what could not
            // be merged.
            if (!SaveMerge::Merge(*Gdata, json, Log(), &problem)) KeepAside(asideKey, json, problem);
        } else {
            Log().Error("PlayFabManager has no GameData to merge into");
        }
    }
    // "InAppPurchasesData" is read but nothing of it is merged.
    SendGameData();
}

void PlayFabManager::KeepAside(const char* asideKey, const std::string& document, const std::string& why) {
    host::Preferences& prefs = *Services().Prefs;
    // Worked out before the write, while the old text is still there. Keeping the same document
    // again, as can happen at each start, is not reported as a replacement; a different one is.
    const bool replacing = prefs.HasKey(asideKey) && prefs.GetString(asideKey) != document;
    prefs.SetString(asideKey, document);  // flushed by the save that follows
    // The string_view makes this a comparison of the text, not of two pointers.
    const char* from = asideKey == std::string_view(kUnreadableCloudKey) ? "the backend" : "this device";
    Log().Warning(std::string("The save document from ") + from + " could not be merged in full (" + why +
                  "); kept it as the preference \"" + asideKey + "\"" +
                  (replacing ? ", in place of the one kept there before" : ""));
}

void PlayFabManager::UpdatePlayerStat(const std::string& nameOfStat, int value) {
    // Calls made before a login has succeeded are dropped, not queued. The login handlers and the
    // merge of the backend's record send the score again with the balance of that moment.
    if (!IsLogin) return;
    host::UpdatePlayerStatisticsRequest request;
    request.Statistics.push_back({nameOfStat, value, 0u});
    Services().Backend->UpdatePlayerStatistics(
        request,
        engine::AnswerTo(*this,
                         [](PlayFabManager& m, const host::UpdatePlayerStatisticsResult&) {
                             m.Log().Info("Stats Updated Succesfully");
                         }),
        engine::AnswerTo(*this, [](PlayFabManager& m, const host::BackendError& error) {
            m.Log().Info("Sending Stat Failed" + error.Report());
        }));
}

// Turns the backend's entries into PlayerData in the order received. An absent board gives an
// empty list, an absent display name becomes empty text, and without a profile origination keeps
// its initial value.
std::vector<PlayerData> PlayFabManager::ReadLeaderboard(const host::GetLeaderboardResult& result) {
    std::vector<PlayerData> players;
    if (!result.Leaderboard) return players;
    for (const host::PlayerLeaderboardEntry& entry : *result.Leaderboard) {
        PlayerData player;
        player.DisplayName = entry.DisplayName.value_or("");
        player.PlayerFabId = entry.PlayFabId;
        player.Position = entry.Position;
        player.Score = entry.StatValue;
        if (entry.Profile) player.origination = entry.Profile->Origination;
        players.push_back(std::move(player));
    }
    return players;
}

void PlayFabManager::GetLeaderboard(const std::string& stat) {
    Log().Info("HELOOOOOOO WORLD");
    if (!IsLogin) return;
    // Cleared before the request, so an earlier board does not count as ready while a new one is
    // on its way. A failed request, or an answer with no board, leaves it false.
    _isLeaderboardReady = false;
    host::GetLeaderboardRequest request;
    request.StatisticName = stat;
    request.StartPosition = 0;
    // Starting at position 0, one request covers at most the first 100 places.
    request.MaxResultsCount = 100;
    request.ProfileConstraints = host::PlayerProfileViewConstraints{true, true};
    Services().Backend->GetLeaderboard(
        request,
        engine::AnswerTo(*this,
                         [](PlayFabManager& m, const host::GetLeaderboardResult& result) {
                             if (!result.Leaderboard) {
                                 m.Log().Info("Leader Board is Empty");
                                 return;
                             }
                             // Read, then let go: nothing shows the board yet. A board
                             // with no entries is a board all the same.
                             [[maybe_unused]] const std::vector<PlayerData> players = ReadLeaderboard(result);
                             m._isLeaderboardReady = true;
                         }),
        engine::AnswerTo(*this, [](PlayFabManager& m, const host::BackendError& error) {
            m.Log().Info("LeaderBoard Failed");
            m.Log().Info(error.Report());
        }));
}

void PlayFabManager::UpdatePlayerDisplayName() {
    Log().Info("Setting player display name");
    // The record is saved before the rename is sent, so progress is stored whatever the backend
    // answers. The name sent is the one UpdateTitleNameRequest already holds.
    SendGameData();
    Services().Backend->UpdateUserTitleDisplayName(
        UpdateTitleNameRequest,
        engine::AnswerTo(*this,
                         [](PlayFabManager& m, const host::UpdateUserTitleDisplayNameResult& result) {
                             m.Log().Info("DisPlay Name Updated Sucessfully" +
                                          host::ToText(host::ToJson(result)));
                         }),
        engine::AnswerTo(*this, [](PlayFabManager& m, const host::BackendError& error) {
            m.Log().Info("Update Player Name Error" + error.Error);
        }));
}

}  // namespace game
