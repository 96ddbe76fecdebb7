// The attack half of ZemkoController: melee combos run by animation events, the twin guns, the big bomb,
// the spin and the prop throw.

#include <string>

#include "audio/audio_clips_source.hpp"
#include "audio/sound_manager.hpp"
#include "engine/components/camera.hpp"
#include "engine/components/particle_system.hpp"
#include "engine/engine.hpp"
#include "engine/physics/rigidbody.hpp"
#include "gameplay/zemko_controller.hpp"
#include "level_objects/spawn_pool.hpp"

namespace game {

namespace {

constexpr float kWeaponSwitchSeconds = 7;
// Below this distance the direction to the aim point cannot be normalised without dividing by
// almost zero.
constexpr float kMinAimDistance = 0.00001f;

engine::ParticleSystem* Particles(const engine::Ref<engine::Object>& effect) {
    engine::Object* o = effect.Get();
    return o ? o->GetComponentInChildren<engine::ParticleSystem>(true) : nullptr;
}

}  // namespace

// The running combo and landing are ended before the controller is swapped, because their closing
// events belong to animations the swap cuts off. isWeaponMode is still the old mode when the
// controller is chosen: true picks SimpleAnimator, then becomes false.
void ZemkoController::WeaponMode() {
    EndInterruptedActions();
    // The swap starts the spin layer over too, so its SpinEnd never comes: end the spin as SpinEnd would,
    // recovery delay included, or a new spin could start at once.
    if (spinUnderWay_) SpinEnd();
    if (auto* anim = Owner().GetComponent<engine::Animator>()) {
        anim->SetController(isWeaponMode ? SimpleAnimator : FireWorkerAnimator);
    }
    isWeaponMode = !isWeaponMode;
}

void ZemkoController::MeleeCombat() {
    Melee(host::KeyCode::V);
}

void ZemkoController::MeleeWeaponCombat() {
    Melee(host::KeyCode::B);
}

// Shared by both melee keys, which therefore advance the same combo. The first press plays AttackA
// and sets step 1; a key held while the window is open moves to step 2, and in the next window to
// step 3. The steps after the first play nothing here: the Combo or ComboWeapon event reads
// ComboStep and starts the matching attack. Setting isMelee makes Update skip Move until a reset
// event clears it.
void ZemkoController::Melee(host::KeyCode key) {
    if (!Services().Input->GetKey(key)) return;
    isMelee = true;
    if (ComboStep == 0) {
        if (engine::Animator* anim = Anim.Get()) anim->Play("AttackA");
        ComboStep = 1;
        return;
    }
    // One step per window the animation opens; the first key to see the window closes it.
    if (ComboPossible) {
        ComboPossible = false;
        ++ComboStep;
    }
    if (!CanSwitchWeapon) StartRoutine(ResettingWeaponSwitch());
}

// Holds CanSwitchWeapon true for the wait and then clears it. Melee starts this only while the
// flag is clear, so holding a key does not pile up routines.
engine::Routine ZemkoController::ResettingWeaponSwitch() {
    CanSwitchWeapon = true;
    co_await engine::WaitSeconds{kWeaponSwitchSeconds};
    CanSwitchWeapon = false;
}

void ZemkoController::comboPossible() {
    ComboPossible = true;
}

void ZemkoController::comboWeaponPossible() {
    ComboPossible = true;
}

// Acts at step 2 only, so this combo has two attacks, while ComboWeapon goes on to a third at step
// 3. If the player did not press in the window, the step is still 1 and nothing follows.
void ZemkoController::Combo() {
    engine::Animator* anim = Anim.Get();
    if (anim && ComboStep == 2) anim->Play("AttackB");
}

void ZemkoController::ComboWeapon() {
    engine::Animator* anim = Anim.Get();
    if (!anim) return;
    if (ComboStep == 2) anim->Play("AttackB");
    if (ComboStep == 3) anim->Play("AttackC");
}

// Clearing isMelee lets the hero move again, and step 0 makes the next key start from AttackA.
// EndInterruptedActions calls this too, for when the animation is cut before its own event.
void ZemkoController::ComboReset() {
    ComboPossible = false;
    Show(LeftPunch, false);
    isMelee = false;
    ComboStep = 0;
}

void ZemkoController::ComboWeaponReset() {
    ComboPossible = false;
    isMelee = false;
    ComboStep = 0;
}

// This and the five events after it work in pairs, each switching one object on for part of an
// attack and off again.
void ZemkoController::PunchActive() {
    Show(RightPunch, true);
}
void ZemkoController::PunchDisActive() {
    Show(RightPunch, false);
}
void ZemkoController::LeftPunchActive() {
    Show(LeftPunch, true);
}
void ZemkoController::LeftPunchDisActive() {
    Show(LeftPunch, false);
}
void ZemkoController::WeaponActiveCol() {
    Show(WeaponCol, true);
}
void ZemkoController::WeaponDisActiveCol() {
    Show(WeaponCol, false);
}

// The timer runs whether or not the key is held, so the first shot after a pause is immediate.
// Shots fall on frames: with FireRate 0.2 and frames of 0.06 s, 0.18 is too early and the shot
// leaves at 0.24. Each muzzle gets its own direction to one shared aim point, so the two lines of
// fire meet there.
void ZemkoController::Shooting() {
    FireTimer += GetTime().DeltaTime;
    if (!Services().Input->GetKey(host::KeyCode::F) || FireTimer <= FireRate) return;
    FireTimer = 0;
    const engine::Vec3 aim = AimPoint();
    for (const engine::Ref<engine::Object>* muzzle : {&ShootPoint1, &ShootPoint2}) {
        engine::Object* point = muzzle->Get();
        if (!point) continue;
        const engine::Vec3 from = point->Position();
        const engine::Vec3 towards = aim - from;
        const float length = glm::length(towards);
        const engine::Vec3 v =
            length < kMinAimDistance ? engine::Vec3{0, 0, 0} : towards / length * BulletSpeed;
        Launch(Bullet.Get(), from, engine::kIdentity, v);
    }
}

// Returns the first solid hit along the aiming ray, or the point kAimDistance along it when
// nothing is hit, so callers always have a target.
engine::Vec3 ZemkoController::AimPoint() {
    // The centre of the camera in use; without one, straight ahead of the hero.
    engine::Ray ray{Owner().Position(), Owner().Forward()};
    if (engine::Object* cam = Cam.Get()) {
        if (auto* lens = cam->GetComponentInChildren<engine::Camera>()) {
            ray = lens->ViewportPointToRay({0.5f, 0.5f});
        } else {
            ray = {cam->Position(), cam->Forward()};
        }
    }
    // Triggers are invisible volumes, and the hero's own layers belong in IgnoredLayer.
    const auto hit =
        GetEngine().Physics().Raycast(ray, kAimDistance, ~IgnoredLayer, engine::QueryTriggers::Ignore);
    return hit ? hit->Point : ray.GetPoint(kAimDistance);
}

// The timer is reset before the throw point is checked, so a missing point is logged once per
// BigBombRate while the key is held, not every frame. The bomb follows the point's own forward
// direction, not AimPoint, and shares BulletSpeed.
void ZemkoController::BigBomb() {
    BigBombTimer += GetTime().DeltaTime;
    if (!Services().Input->GetKey(host::KeyCode::E) || BigBombTimer <= BigBombRate) return;
    BigBombTimer = 0;
    engine::Object* point = BigBombPoint.Get();
    if (!point) {
        Log().Warning("ZemkoController: no BigBombPoint to throw the bomb from");
        return;
    }
    Launch(BigBombObj.Get(), point->Position(), point->Rotation(), point->Forward() * BulletSpeed);
}

void ZemkoController::ShootLaser() {
    (void)Services().Input->GetKey(host::KeyCode::L);
}

// Update calls this every frame, so the two flags decide when a throw happens.
// isInsectPropCollider is used up before the checks: one setting of it gives at most one throw, or
// one error.
void ZemkoController::PropsShooting(int _ShootingObj) {
    if (!isSpinning || !isInsectPropCollider) return;
    isInsectPropCollider = false;
    engine::Object* point = ShootPropPoint.Get();
    if (_ShootingObj < 0 || _ShootingObj >= static_cast<int>(ShootingPropObjs.size()) || !point) {
        Log().Error("ZemkoController: no prop " + std::to_string(_ShootingObj) +
                    " or no ShootPropPoint to throw it from");
        return;
    }
    const engine::Object* prop = ShootingPropObjs[static_cast<std::size_t>(_ShootingObj)].Get();
    if (Launch(prop, point->Position(), point->Rotation(), point->Forward() * ShootingPropSpeed)) {
        Log().Info("Spider Shooted");
    }
}

// Returns null when there is no template or the pool gives no copy. A copy without a Rigidbody is
// still returned, and that warning appears once per controller, whichever template caused it.
engine::Object* ZemkoController::Launch(const engine::Object* source, engine::Vec3 position,
                                        engine::Quat rotation, engine::Vec3 v) {
    if (!source) {
        Log().Warning("ZemkoController: no template to launch");
        return nullptr;
    }
    // Shots come back to the pool when their AutoDestroy runs out: steady shooting allocates nothing.
    engine::Object* copy = SpawnPool::Of(GetEngine()).Spawn(*source, position, rotation);
    if (!copy) return nullptr;
    if (auto* body = copy->GetComponent<engine::Rigidbody>()) {
        body->SetVelocity(v);
    } else if (!warnedNoBody_) {
        warnedNoBody_ = true;
        Log().Warning("ZemkoController: " + source->Name + " has no Rigidbody; it stays where it is spawned");
    }
    return copy;
}

// isSpinning lasts through the recovery and blocks a new spin, while spinUnderWay_ ends with the
// animation. WeaponMode tests the second, so a swap during recovery does not start another delay.
void ZemkoController::SpinAttack() {
    if (!Services().Input->GetKeyDown(host::KeyCode::N) || isSpinning) return;
    isSpinning = true;
    spinUnderWay_ = true;
    if (engine::Animator* anim = Anim.Get()) anim->SetTrigger("SpinAttack");
    Show(SpinTornadoEffect, true);
    Show(SpinColorEffect, true);
    if (engine::ParticleSystem* tornado = Particles(SpinTornadoEffect)) tornado->Play();
    Show(SpinCollider, true);
    SoundManager* sound = SoundManager::Instance(GetEngine());
    AudioClipsSource* clips = AudioClipsSource::Instance.Get();
    if (sound && clips) sound->PlayEffect(clips->SpinSound);
}

void ZemkoController::SpinEnd() {
    spinUnderWay_ = false;
    HideSpinEffects();
    StartRoutine(SpinningDelay());
}

engine::Routine ZemkoController::SpinningDelay() {
    co_await engine::WaitSeconds{SpinDelay};
    isSpinning = false;
}

void ZemkoController::HideSpinEffects() {
    Show(SpinColorEffect, false);
    Show(SpinTornadoEffect, false);
    if (engine::ParticleSystem* tornado = Particles(SpinTornadoEffect)) tornado->Stop();
    Show(SpinCollider, false);
}

// Clears isSpinning directly instead of calling SpinEnd, because a delay routine started on an
// object being hidden could not be relied on to clear it.
void ZemkoController::OnDisable() {
    // A death ends the spin at once; the recovery routine ends with the hidden object.
    EndInterruptedActions();
    HideSpinEffects();
    isSpinning = false;
    spinUnderWay_ = false;
}

void ZemkoController::EndInterruptedActions() {
    ComboReset();
    isLanding = false;  // the speed stays as the jump left it, as when the hero is shown again
    Show(BottomCollider, false);
}

}  // namespace game
