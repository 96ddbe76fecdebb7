/*
 * Turns a collision with a crate into a hit effect, damage, an optional bounce and a sound, in
 * that order. The tag and the component must both match before anything happens. A missing effect,
 * clip source or sound manager skips its own step and leaves the rest running.
 */
#include "level_objects/damage_by_player.hpp"

#include <string>

#include "audio/audio_clips_source.hpp"
#include "audio/sound_manager.hpp"
#include "engine/animation/animator.hpp"
#include "engine/engine.hpp"
#include "engine/physics/collision.hpp"
#include "gameplay/level_context.hpp"
#include "gameplay/zemko_controller.hpp"
#include "level_objects/destructable_object.hpp"
#include "level_objects/spawn_pool.hpp"
#include "state/game_manager.hpp"

namespace game {

void DamageByPlayer::Describe(engine::ClassBuilder<DamageByPlayer>& c) {
    c.Field("WoodenBoxDamage", &DamageByPlayer::WoodenBoxDamage)
        .Field("WoodhitEffect", &DamageByPlayer::WoodhitEffect)
        .Field("isBottomCol", &DamageByPlayer::isBottomCol);
}

void DamageByPlayer::OnCollisionEnter(const engine::Collision& collision) {
    if (collision.OtherTag != "WoodenBox") return;
    Log().Info("PlayerJumping on Crate");
    engine::Object* other = collision.Other.Get();
    auto* crate = other ? other->GetComponent<DestructableObject>() : nullptr;
    if (!crate) return;

    if (engine::Object* effect = WoodhitEffect.Get()) {
        SpawnPool::Of(GetEngine()).Spawn(*effect, collision.Points[0].Point, engine::Quat{1, 0, 0, 0});
    } else {
        Log().Warning("DamageByPlayer: no WoodhitEffect on " + Owner().Name);
    }
    // With the default damage of 100, a crate that starts at health 1 drops to -99 and breaks on
    // the first contact.
    crate->TakeDamage(WoodenBoxDamage);
    if (isBottomCol) BounceHero();

    AudioClipsSource* clips = AudioClipsSource::Instance.Get();
    SoundManager* sound = SoundManager::Instance(GetEngine());
    if (clips && sound) sound->PlayEffect(clips->BoxBreak);
}

// Works on two controllers: the level's selected hero gets the landing state cleared and the jump
// requested, while the one above this volume is marked as jumping from a box. Each lookup may fail
// without stopping the other.
void DamageByPlayer::BounceHero() {
    // The pending jump request makes the controller jump again as soon as it allows a jump.
    if (ZemkoController* hero = SelectedHero()) {
        hero->isLanding = false;
        if (engine::Animator* animator = hero->Anim.Get()) animator->SetBool("Landing", false);
        if (engine::Object* feet = hero->BottomCollider.Get()) feet->SetActive(false);
        hero->isJumping = false;
        hero->JumpButton = true;
    }
    if (auto* own = Owner().GetComponentInParent<ZemkoController>()) {
        own->isJumpingFromBox = true;
    } else {
        Log().Error("DamageByPlayer: no ZemkoController above " + Owner().Name + " to mark the bounce on");
    }
    // This volume switches itself off even when neither controller was found, so it has to be
    // activated again before it can report another landing.
    Owner().SetActive(false);
}

ZemkoController* DamageByPlayer::SelectedHero() {
    const LevelContext level = LevelContext::Current();
    engine::Object* hero = level.Hero();
    auto* controller = hero ? hero->GetComponent<ZemkoController>() : nullptr;
    if (!controller) {
        Log().Error("DamageByPlayer: no ZemkoController on the selected hero " +
                    std::to_string(level.HeroIndex()));
    }
    return controller;
}

}  // namespace game
