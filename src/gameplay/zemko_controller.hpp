#pragma once

#include <memory>
#include <vector>

#include "engine/animation/animator.hpp"
#include "engine/animation/animator_controller.hpp"
#include "engine/behaviour.hpp"
#include "engine/field_codec.hpp"
#include "engine/math.hpp"
#include "engine/object.hpp"
#include "engine/physics/character_controller.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/routine.hpp"
#include "host/input.hpp"

namespace game {

// The hero's controls: camera-relative running and turning on a character controller, gravity, the jump
// with its cool-down and the landing that the animations report back (zemko_controller.cpp); the melee
// combos, the twin guns, the big bomb, the spin and the prop throw (zemko_combat.cpp).
//
// The animator must sit on the hero's own object: its events call the operations below by name there.
class ZemkoController final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(ZemkoController)
public:
    static void Describe(engine::ClassBuilder<ZemkoController>& c);
    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;

    // Movement.
    void Move();
    void Jump();
    void CheckingGround();
    void LandStart();
    void LandSuccess();
    void ZemkoFootStep() {}

    // Combat.
    void WeaponMode();
    void SpinAttack();
    void Shooting();
    void BigBomb();
    void ShootLaser();
    void CycleLasers() {}
    void MeleeCombat();
    void MeleeWeaponCombat();
    void PropsShooting(int _ShootingObj);
    void comboPossible();
    void comboWeaponPossible();
    void Combo();
    void ComboWeapon();
    void ComboReset();
    void ComboWeaponReset();
    void PunchActive();
    void PunchDisActive();
    void LeftPunchActive();
    void LeftPunchDisActive();
    void WeaponActiveCol();
    void WeaponDisActiveCol();
    void SpinEnd();

    static engine::Ref<ZemkoController> Instance;

    // Movement.
    float MoveSpeed = 0;
    float WalkSpeed = 3;
    float TurnSpeed = 720;  // degrees per second
    engine::Vec3 MoveDirection{0, 0, 0};
    engine::Vec3 velocity{0, 0, 0};  // only y ever changes: gravity, the jump, the ground stick
    bool isGrounded = false;
    float groundCheckDistance = 1;
    engine::LayerMask groundMask = 0;
    float gravity = -9.81f;
    float JumpHeight = 1.5f;
    float JumpTime = 2;       // cool-down, seconds
    bool JumpButton = false;  // a queued jump (a crate broken from above)
    bool isLanding = false;
    bool isJumpCoolDown = false;
    engine::Ref<engine::Animator> Anim;
    engine::Ref<engine::CharacterController> controller;
    engine::Ref<engine::Object> Cam;
    engine::Ref<engine::Object> BottomCollider;
    float horizontal = 0;
    float vertical = 0;
    bool isJumpingFromBox = false;
    bool isJumping = false;

    // Combat.
    std::shared_ptr<engine::AnimatorController> SimpleAnimator;
    std::shared_ptr<engine::AnimatorController> FireWorkerAnimator;
    engine::Ref<engine::Object> ShootPoint1;
    engine::Ref<engine::Object> ShootPoint2;
    engine::Ref<engine::Object> Bullet;
    float BulletSpeed = 0;
    float FireRate = 0.3f;
    float FireTimer = 0;
    float BigBombRate = 3;
    float BigBombTimer = 0;
    engine::Ref<engine::Object> BigBombPoint;
    engine::Ref<engine::Object> BigBombObj;
    engine::LayerMask IgnoredLayer = 0;  // layers the aiming ray passes through
    engine::Ref<engine::Object> SpinTornadoEffect;
    engine::Ref<engine::Object> SpinColorEffect;
    engine::Ref<engine::Object> SpinCollider;
    bool isSpinning = false;
    float SpinDelay = 0;
    bool ComboPossible = false;
    int ComboStep = 0;
    bool isMelee = false;
    engine::Ref<engine::Object> RightPunch;
    engine::Ref<engine::Object> LeftPunch;
    bool isWeaponMode = false;
    bool CanSwitchWeapon = false;
    engine::Ref<engine::Object> WeaponCol;
    std::vector<engine::Ref<engine::Object>> ShootingPropObjs;
    engine::Ref<engine::Object> ShootPropPoint;
    float ShootingPropSpeed = 0;
    bool isInsectPropCollider = false;

    // How far the aiming ray reaches; a ray that reaches nothing aims this far along the view.
    static constexpr float kAimDistance = 1000;

private:
    // The animator starts over when the hero is hidden or its controller is swapped, so the events that end
    // an attack or a landing never come: they are ended here, or the hero would stay frozen. The spin is
    // ended by the caller: a death ends it at once, a swap as SpinEnd would.
    void EndInterruptedActions();
    engine::Routine JumpCoolDown();
    engine::Routine ResettingWeaponSwitch();
    engine::Routine SpinningDelay();
    void Melee(host::KeyCode key);
    int RefreshCamera();  // the level flow's CurrentCam (0 without a level flow)
    void Turn(engine::Vec3 direction, float maxDegrees);
    void HideSpinEffects();
    engine::Vec3 AimPoint();
    // A copy of `source` at that pose with its rigid body at that velocity; null when there is no template.
    engine::Object* Launch(const engine::Object* source, engine::Vec3 position, engine::Quat rotation,
                           engine::Vec3 velocity);
    static void Show(const engine::Ref<engine::Object>& object, bool shown);

    bool warnedNoCamera_ = false;
    bool warnedNoBody_ = false;
    bool spinUnderWay_ = false;  // from SpinAttack to SpinEnd; isSpinning also covers the recovery
};

}  // namespace game
