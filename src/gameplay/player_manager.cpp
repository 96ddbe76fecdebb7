/*
 * Turns what the hero touches into level results. Triggers are told apart by tag: coins and
 * mid-level checkpoints raise counters on GameplayHandler, and the finish is announced through
 * LevelEvents. Lava and traps both end in PlayerDeath, which takes a life, switches off the
 * controls and cameras, and then either asks GameplayHandler for a respawn or raises
 * OnlevelFailed. The worn cap and glasses are read from GameManager and applied to the hero's item
 * models when it starts.
 */
#include "gameplay/player_manager.hpp"

#include <string>
#include <vector>

#include "audio/audio_clips_source.hpp"
#include "audio/sound_manager.hpp"
#include "engine/components/canvas.hpp"
#include "engine/components/particle_system.hpp"
#include "engine/components/text.hpp"
#include "engine/engine.hpp"
#include "engine/physics/collision.hpp"
#include "gameplay/gameplay_handler.hpp"
#include "gameplay/level_context.hpp"
#include "gameplay/level_events.hpp"
#include "state/game_manager.hpp"

namespace game {

// Set in Awake, so the hero that woke last is the one found here.
engine::Ref<PlayerManager> PlayerManager::instance;

namespace {

// Hides the models of the items listed in `worn`, then shows those worn. An item without an entry in
// `worn` counts as not worn, so a holder with more models than items stays bare rather than failing.
void ShowWorn(engine::Object& holder, const std::vector<int>& worn) {
    // The list and the children may differ in length, so each loop guards the other's bound. With
    // worn {0, 1, 0} and four models, this loop hides 0 to 2, the next shows 1, and model 3 is
    // left as it was.
    for (std::size_t i = 0; i < worn.size(); ++i) {
        if (engine::Object* model = holder.Child(static_cast<int>(i))) model->SetActive(false);
    }
    for (int i = 0; i < holder.ChildCount(); ++i) {
        if (static_cast<std::size_t>(i) < worn.size() && worn[static_cast<std::size_t>(i)] == 1) {
            holder.Child(i)->SetActive(true);
        }
    }
}

}  // namespace

void PlayerManager::Describe(engine::ClassBuilder<PlayerManager>& c) {
    c.Field("CoinPickEffect", &PlayerManager::CoinPickEffect)
        .Field("isDead", &PlayerManager::isDead)
        .Field("ZemkoCaps", &PlayerManager::ZemkoCaps)
        .Field("ZemkoGlasses", &PlayerManager::ZemkoGlasses)
        .Operation("ActivatingPlayerSkins", &PlayerManager::ActivatingPlayerSkins)
        .Operation("PlayerDeath", &PlayerManager::PlayerDeath);
}

// Caps and glasses are handled separately, so a missing holder for one is logged and the other is
// still dressed. Without a GameManager neither holder is touched.
void PlayerManager::ActivatingPlayerSkins() {
    GameManager* manager = GameManager::instance.Get();
    if (!manager) {
        Log().Error("PlayerManager: no GameManager to read the worn cap and glasses from");
        return;
    }
    if (engine::Object* caps = ZemkoCaps.Get()) {
        ShowWorn(*caps, manager->Caps);
    } else {
        Log().Error("PlayerManager: no ZemkoCaps holder on " + Owner().Name);
    }
    if (engine::Object* glasses = ZemkoGlasses.Get()) {
        ShowWorn(*glasses, manager->Glasses);
    } else {
        Log().Error("PlayerManager: no ZemkoGlasses holder on " + Owner().Name);
    }
}

// Checkpoints and coins are deactivated on first touch, so one marker or coin counts once. Lava
// stays in place for the next life, and an unknown tag is ignored.
void PlayerManager::OnTriggerEnter(engine::Object& other) {
    const std::string& tag = other.Tag;
    if (tag == "CheckPoint") {
        PlayClip(&AudioClipsSource::LevelSuccessClip);
        // Hidden at once, so the finish is reached only once.
        other.SetActive(false);
        // Raising an event nobody listens to would pass silently and leave the level without an
        // end, so that case is logged.
        if (LevelEvents::FinishReached.ListenerCount() > 0) {
            LevelEvents::FinishReached.Invoke();
        } else {
            Log().Error("PlayerManager: no UIManager to end the level");
        }
    } else if (tag == "MidCheckPoint") {
        if (GameplayHandler* handler = GameplayHandler::instance.Get()) ++handler->CheckPointCounter;
        other.SetActive(false);
    } else if (tag == "Pickable") {
        other.SetActive(false);
        if (GameplayHandler* handler = GameplayHandler::instance.Get()) {
            // Both counters change before the event, because its listener reads coinsAmount from
            // the handler. Without a handler the coin still disappears with its effect and sound,
            // but is not counted.
            ++handler->coinsAmount;
            ++handler->CoinsEarned;
            LevelEvents::CoinsChanged.Invoke();
        }
        if (engine::Object* effect = CoinPickEffect.Get()) {
            if (auto* particles = effect->GetComponent<engine::ParticleSystem>()) particles->Play();
        }
        PlayClip(&AudioClipsSource::CoinCollect);
    } else if (tag == "Lava") {
        // The burning clip is requested on top of the clip PlayerDeath picks, and also when
        // PlayerDeath returns early because isDead is set.
        PlayerDeath();
        PlayClip(&AudioClipsSource::SkinBurning);
    }
}

void PlayerManager::OnCollisionEnter(const engine::Collision& collision) {
    if (collision.OtherTag == "Traps") PlayerDeath();
}

// Lives are taken before they are tested, so the value compared is what remains. From 3 lives, a
// death leaves 2 lives and 2 stars and respawns; from 1 life, it leaves 0 of both and fails the
// level.
void PlayerManager::PlayerDeath() {
    if (isDead) return;
    GameplayHandler* handler = GameplayHandler::instance.Get();
    if (!handler) {
        Log().Error("PlayerManager: no GameplayHandler to count the death on");
        Owner().SetActive(false);
        return;
    }
    --handler->PlayerLifes;
    // A level finished after deaths awards one star per life left.
    handler->StarsLength = handler->PlayerLifes;

    if (engine::Object* controls = handler->PlayerControls.Get()) {
        if (auto* canvas = controls->GetComponent<engine::Canvas>()) canvas->SetEnabled(false);
    }
    const LevelContext level(handler);
    if (engine::Object* camera = level.CameraInUse()) camera->SetActive(false);
    if (Levels* current = level.Level()) {
        if (engine::Object* rig = current->LevelStaticCam.Get()) rig->SetActive(false);
    }

    if (handler->PlayerLifes > 0) {
        // The wait for the respawn is started on the handler, not here, since this object is
        // hidden at the end of the method and its own routines would end with it.
        handler->DelayRespawn();
        SpawnDeadBody();
        PlayClip(&AudioClipsSource::Die);
    } else {
        PlayClip(&AudioClipsSource::FinalDeath);
        SpawnDeadBody();
        LevelEvents::OnlevelFailed.Invoke();
    }
    // Hiding ends the hero's contacts, and a spin under way, until the respawn shows it again.
    Owner().SetActive(false);
}

// The copy takes the hero's current pose, so this has to run before a respawn moves the hero. A
// missing template is only logged, and the death carries on without a body.
void PlayerManager::SpawnDeadBody() {
    GameplayHandler* handler = GameplayHandler::instance.Get();
    engine::Object* body = handler ? handler->DeadPlayer.Get() : nullptr;
    if (!body) {
        Log().Error("PlayerManager: no DeadPlayer template to leave behind");
        return;
    }
    GetEngine().Instantiate(*body, Owner().Position(), Owner().Rotation());
}

// The clip is passed as a pointer to member, so callers can name it without first checking that
// the clip source exists. With no source or no sound manager, nothing plays.
void PlayerManager::PlayClip(std::shared_ptr<engine::AudioClip> AudioClipsSource::*clip) {
    AudioClipsSource* clips = AudioClipsSource::Instance.Get();
    SoundManager* sound = SoundManager::Instance(GetEngine());
    if (clips && sound) sound->PlayEffect(clips->*clip);
}

}  // namespace game
