/*
 * Drives the settings panel through Closed, Opening, Open and Closing, and writes volume and
 * quality changes into the progress record. Opening runs the tween chain for the frame and rows
 * first and then a routine for the quality buttons; closing runs the routine first and the chain
 * after it. The state changes at the start of each direction and settles only when its last part
 * is done, which is how repeated calls are ignored and opposite ones recognised. The setters work
 * apart from that state and pass the new value on to the audio source or the running level.
 */
#include "front_end/setting_handler.hpp"

#include "ads/monetization_manager.hpp"
#include "audio/sound_manager.hpp"
#include "engine/components/image.hpp"
#include "engine/engine.hpp"
#include "engine/logger.hpp"
#include "engine/tween.hpp"
#include "front_end/main_menu_handler.hpp"
#include "gameplay/gameplay_handler.hpp"
#include "level_ui/screen_support.hpp"
#include "state/game_data.hpp"

namespace game {

namespace {
using engine::TweenProperty;
constexpr float kPop = 0.2f;
constexpr float kFill = 0.3f;
// Equal to kPop, so one quality button has finished its pop when the next begins.
constexpr float kButtonGap = 0.2f;
const engine::Color kChosen{0, 1, 0, 1};
const engine::Color kOther{1, 1, 1, 1};
}  // namespace

void settingHandler::Describe(engine::ClassBuilder<settingHandler>& c) {
    c.Field("FG", &settingHandler::FG)
        .Field("Back", &settingHandler::Back)
        .Field("Sound", &settingHandler::Sound)
        .Field("Music", &settingHandler::Music)
        .Field("Quality", &settingHandler::Quality)
        .Field("QualityBtns", &settingHandler::QualityBtns)
        .Field("MusicSlider", &settingHandler::MusicSlider)
        .Field("SoundSlider", &settingHandler::SoundSlider)
        .Operation("OnsettingOpen", &settingHandler::OnsettingOpen)
        .Operation("OnsettingClose", &settingHandler::OnsettingClose)
        .Operation("SetQuality", &settingHandler::SetQuality)
        .Operation("SetMusic", &settingHandler::SetMusic)
        .Operation("SetSounds", &settingHandler::SetSounds);
}

// Hidden from outside half-way (the pause panel leaving with it): it is closed, so it opens again.
void settingHandler::OnDisable() {
    if (state_ == State::Closed) return;
    chain_.Stop();
    state_ = State::Closed;
}

// All three kinds of work have to go: the chain or the routine would otherwise start further
// tweens, and a tween already running would pull its object against the new direction.
void settingHandler::Halt() {
    chain_.Stop();
    StopRoutine(routine_);
    for (const engine::Ref<engine::Object>* part : {&FG, &Back, &Sound, &Music, &Quality}) {
        if (engine::Object* o = part->Get()) Tweens().Kill(*o);
    }
    for (const auto& button : QualityBtns) {
        if (engine::Object* o = button.Get()) Tweens().Kill(*o);
    }
}

void settingHandler::OnsettingOpen() {
    if (state_ == State::Opening || state_ == State::Open) return;
    if (state_ == State::Closing) Halt();
    state_ = State::Opening;
    // Done before the first tween, so the sliders already stand at the stored volumes when their
    // rows appear.
    InitSetting();
    chain_.Clear();
    if (engine::Object* fg = FG.Get()) chain_.Step(*fg, TweenProperty::FillAmount, 1, kFill);
    for (const engine::Ref<engine::Object>* row : {&Back, &Sound, &Music, &Quality}) {
        if (engine::Object* o = row->Get()) chain_.Step(*o, TweenProperty::Scale, 1, kPop);
    }
    // Without a frame or a row there is no chain end to call StartAppear(), so the quality buttons
    // follow directly.
    if (chain_.StepCount() == 0) {
        StartAppear();
        return;
    }
    chain_.Then(engine::AnswerTo(*this, &settingHandler::StartAppear));
    chain_.Start(Tweens(), *this, /*realTime=*/true);
}

void settingHandler::InitSetting() {
    const GameData* record = screen::Progress();
    if (!record) {
        Log().Error("settingHandler: no progress record to show the settings of");
        return;
    }
    // Showing the stored values is no change of them: the sliders' bindings stay quiet.
    if (engine::Slider* music = MusicSlider.Get()) music->SetValueWithoutNotify(record->Music);
    if (engine::Slider* sound = SoundSlider.Get()) sound->SetValueWithoutNotify(record->Sound);
}

void settingHandler::StartAppear() {
    // The id is kept so that Halt() can stop the sequence between two buttons.
    routine_ = StartRoutine(AppearQualityBtns());
}

// Pops the buttons in one at a time; an unassigned entry still takes its gap. With three buttons
// the pops start at 0, 0.2 and 0.4 seconds, and the panel is Open at about 0.6.
engine::Routine settingHandler::AppearQualityBtns() {
    for (std::size_t i = 0; i < QualityBtns.size(); ++i) {
        if (engine::Object* button = QualityBtns[i].Get()) Tweens().Scale(*button, 1, kPop).SetRealTime();
        co_await engine::WaitRealSeconds{kButtonGap};
        // Read again after each wait, so a quality picked meanwhile is the one shown. Without a
        // record, -1 matches no index and the button gets kOther.
        const GameData* record = screen::Progress();
        TintQualityBtn(i, record ? record->QualityLevel : -1);
    }
    // Set only after the last button: until then a close counts as a reversal and has to go
    // through Halt().
    state_ = State::Open;
    const GameData* record = screen::Progress();
    MonetizationManager* ads = screen::Ads();
    if (ads && record && record->MenuAd) ads->ShowGoogleInterstitialMediation();
}

void settingHandler::OnsettingClose() {
    if (state_ == State::Closing || state_ == State::Closed) return;
    // Comes after the guard, so a second tap while the panel closes makes no sound.
    screen::PlayClip(*this, &AudioClipsSource::GenericButtonClip);
    if (state_ == State::Opening) Halt();
    state_ = State::Closing;
    routine_ = StartRoutine(HideSetting());
}

// Undoes the opening from its far end: the quality buttons shrink first, then the rows in reverse
// order, and the frame empties last.
engine::Routine settingHandler::HideSetting() {
    for (const auto& ref : QualityBtns) {
        if (engine::Object* button = ref.Get()) Tweens().Scale(*button, 0, kPop).SetRealTime();
        co_await engine::WaitRealSeconds{kButtonGap};
    }
    chain_.Clear();
    for (const engine::Ref<engine::Object>* row : {&Quality, &Music, &Sound, &Back}) {
        if (engine::Object* o = row->Get()) chain_.Step(*o, TweenProperty::Scale, 0, kPop);
    }
    if (engine::Object* fg = FG.Get()) chain_.Step(*fg, TweenProperty::FillAmount, 0, kFill);
    if (chain_.StepCount() == 0) {
        Closed();
        co_return;
    }
    chain_.Then(engine::AnswerTo(*this, &settingHandler::Closed));
    chain_.Start(Tweens(), *this, /*realTime=*/true);
}

void settingHandler::Closed() {
    state_ = State::Closed;
    // In the main menu the panel hands over to MainMenuHandler, which gets its buttons back. In
    // another scene, or when that handler is missing, the panel only hides itself. The state is
    // already Closed by then, so OnDisable() has nothing left to stop.
    if (GetEngine().ActiveSceneName() == "MainMenu") {
        if (MainMenuHandler* menu = MainMenuHandler::Instance.Get()) {
            screen::SetActive(menu->MenuPanel.Get(), true);
            menu->OpenMenuBtns();
            screen::SetActive(menu->SettingsPanel.Get(), false);
            if (MonetizationManager* ads = screen::Ads()) ads->ShowBigBannerAd();
            return;
        }
        Log().Error("settingHandler: no MainMenuHandler to give the menu back to");
    }
    Owner().SetActive(false);
}

// An index past the list, an empty reference or a button without an Image is passed over. With
// chosen 1, button 1 turns green and buttons 0 and 2 white.
void settingHandler::TintQualityBtn(std::size_t index, int chosen) {
    engine::Object* button = index < QualityBtns.size() ? QualityBtns[index].Get() : nullptr;
    auto* image = button ? button->GetComponent<engine::Image>() : nullptr;
    if (image) image->Color = static_cast<int>(index) == chosen ? kChosen : kOther;
}

void settingHandler::SetQuality(int QualityNo) {
    screen::PlayClip(*this, &AudioClipsSource::GenericButtonClip);
    GameData* record = screen::Progress();
    if (!record) {
        Log().Error("settingHandler: no progress record to store the quality in");
        return;
    }
    // Stored before SetSetting() is called below, which is given no level of its own.
    record->QualityLevel = QualityNo;
    for (std::size_t i = 0; i < QualityBtns.size(); ++i) TintQualityBtn(i, QualityNo);
    // In the menu the choice is only stored; the level applies the stored quality when it starts.
    if (GetEngine().ActiveSceneName() == "Gameplay") {
        if (GameplayHandler* gameplay = GameplayHandler::instance.Get()) gameplay->SetSetting();
    }
}

void settingHandler::SetMusic() {
    screen::PlayClip(*this, &AudioClipsSource::Slider);
    GameData* record = screen::Progress();
    engine::Slider* slider = MusicSlider.Get();
    if (!record || !slider) return;
    // The record takes the value first and the audio source is set from it, so without a
    // SoundManager the choice is still kept.
    record->Music = slider->Value();
    SoundManager* sound = SoundManager::Instance(GetEngine());
    engine::AudioSource* music = sound ? sound->_BGAudioSource.Get() : nullptr;
    if (music) music->SetVolume(record->Music);
}

void settingHandler::SetSounds() {
    screen::PlayClip(*this, &AudioClipsSource::Slider);
    GameData* record = screen::Progress();
    engine::Slider* slider = SoundSlider.Get();
    if (!record || !slider) return;
    // Same path as in SetMusic(), but with its own record field and _FGAudioSource, so the two
    // volumes stay independent.
    record->Sound = slider->Value();
    SoundManager* sound = SoundManager::Instance(GetEngine());
    engine::AudioSource* effects = sound ? sound->_FGAudioSource.Get() : nullptr;
    if (effects) effects->SetVolume(record->Sound);
}

}  // namespace game
