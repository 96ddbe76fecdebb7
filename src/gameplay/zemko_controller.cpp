/*
 * Moves the hero and runs its frame. Update takes the spin first, then Move, then shooting and, on
 * the ground, melee; the attacks are defined in zemko_combat.cpp and share this class's flags.
 * Move refreshes isGrounded and the camera, turns the stick into a camera-relative direction,
 * starts jumps and applies gravity, so the steps after it in Update work with the current ground
 * state. Jumping and landing are passed between Move, the Animator's parameters and the LandStart
 * and LandSuccess events, with isJumping, isLanding and isJumpCoolDown deciding when the next jump
 * may start.
 */
#include "gameplay/zemko_controller.hpp"

#include <algorithm>
#include <cmath>

#include "engine/engine.hpp"
#include "gameplay/gameplay_handler.hpp"
#include "gameplay/level_context.hpp"

namespace game {

namespace {

constexpr float kGroundStickSpeed = -5;  // keeps the capsule pressed onto slopes and steps
// Upward speed under which a rising hero has Landing set, so the animator hears of it near the top
// of the jump, before the fall.
constexpr float kLandingWindowTop = 0.3f;
constexpr float kMoveDampTime = 0.3f;
// Multiplies gravity in Move but not in Jump's take-off formula, so JumpHeight sets the take-off
// speed and is not the height reached.
constexpr float kGravityFactor = 2;
// Compared with a squared length, so it stands for a direction about 0.00001 long. Anything
// shorter has no usable heading for Turn.
constexpr float kMinMoveSqr = 1e-10f;

}  // namespace

engine::Ref<ZemkoController> ZemkoController::Instance;

// The strings are the names the engine knows these members by, animation events included. They do
// not follow a renamed C++ member, and changing one breaks whatever refers to it by name.
void ZemkoController::Describe(engine::ClassBuilder<ZemkoController>& c) {
    c.Field("MoveSpeed", &ZemkoController::MoveSpeed)
        .Field("WalkSpeed", &ZemkoController::WalkSpeed)
        .Field("TurnSpeed", &ZemkoController::TurnSpeed)
        .Field("MoveDirection", &ZemkoController::MoveDirection)
        .Field("velocity", &ZemkoController::velocity)
        .Field("isGrounded", &ZemkoController::isGrounded)
        .Field("groundCheckDistance", &ZemkoController::groundCheckDistance)
        .Field("groundMask", &ZemkoController::groundMask)
        .Field("gravity", &ZemkoController::gravity)
        .Field("JumpHeight", &ZemkoController::JumpHeight)
        .Field("JumpTime", &ZemkoController::JumpTime)
        .Field("JumpButton", &ZemkoController::JumpButton)
        .Field("isLanding", &ZemkoController::isLanding)
        .Field("isJumpCoolDown", &ZemkoController::isJumpCoolDown)
        .Field("Anim", &ZemkoController::Anim)
        .Field("controller", &ZemkoController::controller)
        .Field("Cam", &ZemkoController::Cam)
        .Field("BottomCollider", &ZemkoController::BottomCollider)
        .Field("horizontal", &ZemkoController::horizontal)
        .Field("vertical", &ZemkoController::vertical)
        .Field("isJumpingFromBox", &ZemkoController::isJumpingFromBox)
        .Field("isJumping", &ZemkoController::isJumping)
        .Field("SimpleAnimator", &ZemkoController::SimpleAnimator)
        .Field("FireWorkerAnimator", &ZemkoController::FireWorkerAnimator)
        .Field("ShootPoint1", &ZemkoController::ShootPoint1)
        .Field("ShootPoint2", &ZemkoController::ShootPoint2)
        .Field("Bullet", &ZemkoController::Bullet)
        .Field("BulletSpeed", &ZemkoController::BulletSpeed)
        .Field("FireRate", &ZemkoController::FireRate)
        .Field("FireTimer", &ZemkoController::FireTimer)
        .Field("BigBombRate", &ZemkoController::BigBombRate)
        .Field("BigBombTimer", &ZemkoController::BigBombTimer)
        .Field("BigBombPoint", &ZemkoController::BigBombPoint)
        .Field("BigBombObj", &ZemkoController::BigBombObj)
        .Field("IgnoredLayer", &ZemkoController::IgnoredLayer)
        .Field("SpinTornadoEffect", &ZemkoController::SpinTornadoEffect)
        .Field("SpinColorEffect", &ZemkoController::SpinColorEffect)
        .Field("SpinCollider", &ZemkoController::SpinCollider)
        .Field("isSpinning", &ZemkoController::isSpinning)
        .Field("SpinDelay", &ZemkoController::SpinDelay)
        .Field("ComboPossible", &ZemkoController::ComboPossible)
        .Field("ComboStep", &ZemkoController::ComboStep)
        .Field("isMelee", &ZemkoController::isMelee)
        .Field("RightPunch", &ZemkoController::RightPunch)
        .Field("LeftPunch", &ZemkoController::LeftPunch)
        .Field("isWeaponMode", &ZemkoController::isWeaponMode)
        .Field("CanSwitchWeapon", &ZemkoController::CanSwitchWeapon)
        .Field("WeaponCol", &ZemkoController::WeaponCol)
        .Field("ShootingPropObjs", &ZemkoController::ShootingPropObjs)
        .Field("ShootPropPoint", &ZemkoController::ShootPropPoint)
        .Field("ShootingPropSpeed", &ZemkoController::ShootingPropSpeed)
        .Field("isInsectPropCollider", &ZemkoController::isInsectPropCollider)
        .Operation("Move", &ZemkoController::Move)
        .Operation("Jump", &ZemkoController::Jump)
        .Operation("CheckingGround", &ZemkoController::CheckingGround)
        .Operation("LandStart", &ZemkoController::LandStart)
        .Operation("LandSuccess", &ZemkoController::LandSuccess)
        .Operation("ZemkoFootStep", &ZemkoController::ZemkoFootStep)
        .Operation("WeaponMode", &ZemkoController::WeaponMode)
        .Operation("SpinAttack", &ZemkoController::SpinAttack)
        .Operation("Shooting", &ZemkoController::Shooting)
        .Operation("BigBomb", &ZemkoController::BigBomb)
        .Operation("ShootLaser", &ZemkoController::ShootLaser)
        .Operation("CycleLasers", &ZemkoController::CycleLasers)
        .Operation("MeleeCombat", &ZemkoController::MeleeCombat)
        .Operation("MeleeWeaponCombat", &ZemkoController::MeleeWeaponCombat)
        .Operation("PropsShooting", &ZemkoController::PropsShooting)
        .Operation("comboPossible", &ZemkoController::comboPossible)
        .Operation("comboWeaponPossible", &ZemkoController::comboWeaponPossible)
        .Operation("Combo", &ZemkoController::Combo)
        .Operation("ComboWeapon", &ZemkoController::ComboWeapon)
        .Operation("ComboReset", &ZemkoController::ComboReset)
        .Operation("ComboWeaponReset", &ZemkoController::ComboWeaponReset)
        .Operation("PunchActive", &ZemkoController::PunchActive)
        .Operation("PunchDisActive", &ZemkoController::PunchDisActive)
        .Operation("LeftPunchActive", &ZemkoController::LeftPunchActive)
        .Operation("LeftPunchDisActive", &ZemkoController::LeftPunchDisActive)
        .Operation("WeaponActiveCol", &ZemkoController::WeaponActiveCol)
        .Operation("WeaponDisActiveCol", &ZemkoController::WeaponDisActiveCol)
        .Operation("SpinEnd", &ZemkoController::SpinEnd);
}

void ZemkoController::Awake() {
    Instance = this;
}

void ZemkoController::OnEnable() {
    // Also every respawn: a jump cut short by a death must not block the next one.
    isJumping = false;
    isLanding = false;
    // JumpCoolDown ends with the hidden object and may never have cleared this.
    isJumpCoolDown = false;
}

void ZemkoController::Start() {
    controller = Owner().GetComponent<engine::CharacterController>();
    Anim = Owner().GetComponentInChildren<engine::Animator>();
    if (!controller) Log().Warning("ZemkoController: no CharacterController on " + Owner().Path());
    if (!Anim) Log().Warning("ZemkoController: no Animator on " + Owner().Path());
    // Move uses the controller and the animator, so it comes after both lookups. It gives
    // isGrounded and Cam their first values before any Update.
    Move();
}

// The spin is read first, so PropsShooting already sees isSpinning in the frame it begins. Melee
// comes after Move, so an attack roots the hero from the next frame on. Since attacks start only
// on the ground, the kept isGrounded stays true and held keys keep reaching the combo.
void ZemkoController::Update() {
    SpinAttack();
    // A melee attack roots the hero: no running, no falling, and the ground test keeps its last answer.
    if (!isMelee) Move();
    Shooting();
    BigBomb();
    CheckingGround();
    ShootLaser();
    if (isGrounded) {
        MeleeCombat();
        MeleeWeaponCombat();
    }
    PropsShooting(0);
    // Lasts until the end of one Update; whoever sets it must do so again for each box.
    if (isJumpingFromBox) isJumpingFromBox = false;
}

// Points Cam at the player camera in use and returns its index, which Move needs for mirroring.
// Without a handler the index is 0, so the controls are not mirrored. The warning is given once,
// since this runs on every Move.
int ZemkoController::RefreshCamera() {
    const LevelContext level = LevelContext::Current();
    if (engine::Object* camera = level.CameraInUse()) {
        Cam = camera;
    } else if (!warnedNoCamera_) {
        warnedNoCamera_ = true;
        Log().Warning("ZemkoController: no player camera in use; keeping the last one");
    }
    return level.Handler() ? level.CameraIndex() : 0;
}

// Works in a fixed order: ground and camera, input, jump, horizontal movement, then gravity. The
// jump has to come after the reset of velocity.y, which would otherwise wipe out the take-off
// speed.
void ZemkoController::Move() {
    const float dt = GetTime().DeltaTime;
    isGrounded = GetEngine().Physics().CheckSphere(Owner().Position(), groundCheckDistance, groundMask);
    const int currentCam = RefreshCamera();

    engine::Animator* anim = Anim.Get();
    if (isGrounded && velocity.y < 0) {
        if (anim) anim->SetBool("FallLoop", false);
        isJumping = false;
        // Set again on each grounded frame with downward speed, so gravity does not build up while
        // the hero stands. The test for negative speed leaves a fresh take-off alone.
        velocity.y = kGroundStickSpeed;
    } else if (!isGrounded && velocity.y > 0 && velocity.y < kLandingWindowTop) {
        if (anim) anim->SetBool("Landing", true);
    }

    host::Input& input = *Services().Input;
    horizontal = input.GetAxis("Horizontal");
    vertical = input.GetAxis("Vertical");
    // Mirrored for the second camera: with it facing the hero, the stick pushed forward walks towards it.
    MoveDirection =
        currentCam == 0 ? engine::Vec3{horizontal, 0, vertical} : engine::Vec3{-horizontal, 0, -vertical};
    const float camYaw = Cam ? Cam->EulerAngles().y : 0;
    // Only the camera's yaw is used, so looking down does not push the hero into the floor. At yaw
    // 90, stick forward (0, 0, 1) becomes (1, 0, 0). With the second camera at yaw 180, it is
    // first mirrored to (0, 0, -1) and then turned to (0, 0, 1).
    MoveDirection = engine::FromEuler({0, camYaw, 0}) * MoveDirection;

    if (isGrounded && !isJumping) {
        if (anim) anim->SetFloat("Move", glm::length(MoveDirection), kMoveDampTime, dt);
        // JumpButton is cleared only when the jump starts, so a request set during a landing or
        // cooldown is left waiting here, while a key press counts only in its own frame.
        if (!isLanding && !isJumpCoolDown && (input.GetKeyDown(host::KeyCode::Space) || JumpButton)) {
            JumpButton = false;
            Jump();
            Log().Info("Jumpinggggggggg");
            StartRoutine(JumpCoolDown());
        }
    }

    engine::CharacterController* body = controller.Get();
    if (glm::dot(MoveDirection, MoveDirection) >= kMinMoveSqr) {
        if (body) body->Move(MoveDirection * MoveSpeed * dt);
        Turn(MoveDirection, TurnSpeed * dt);
    }
    velocity.y += gravity * kGravityFactor * dt;
    if (body) body->Move(velocity * dt);
}

// Turns about the vertical axis by at most maxDegrees. A direction of (1, 0, 0) gives a target yaw
// of 90; with 90 degrees left and 9 allowed, the slerp covers a tenth of the way.
void ZemkoController::Turn(engine::Vec3 direction, float maxDegrees) {
    const engine::Quat from = Owner().Rotation();
    const engine::Quat to = engine::FromEuler({0, glm::degrees(std::atan2(direction.x, direction.z)), 0});
    // The dot product of two rotations is the cosine of half the angle between them. The absolute
    // value is needed because q and -q are the same rotation, and the cap at 1 keeps rounding from
    // giving acos an invalid input.
    const float cosHalf = std::min(1.0f, std::abs(glm::dot(from, to)));
    const float remaining = glm::degrees(2 * std::acos(cosHalf));
    // Already facing the target: this also avoids dividing by zero below.
    if (remaining <= 0) {
        Owner().SetRotation(to);
        return;
    }
    Owner().SetRotation(glm::slerp(from, to, std::min(1.0f, maxDegrees / remaining)));
}

void ZemkoController::Jump() {
    isJumping = true;
    // Added to the ground stick's -5, so a standing take-off is only about 0.42 units per second.
    velocity.y += std::sqrt(JumpHeight * -2 * gravity);
    if (engine::Animator* anim = Anim.Get()) anim->SetTrigger("Jump");
    Log().Info("Chal gya");
    isJumpCoolDown = true;
}

engine::Routine ZemkoController::JumpCoolDown() {
    co_await engine::WaitSeconds{JumpTime};
    isJumpCoolDown = false;
}

// Repeats on every airborne frame; Move clears FallLoop once the hero is grounded and no longer
// rising.
void ZemkoController::CheckingGround() {
    if (isGrounded) return;
    if (engine::Animator* anim = Anim.Get()) anim->SetBool("FallLoop", true);
}

// From here until LandSuccess, isLanding keeps Move from starting a jump. If the landing is cut
// off, EndInterruptedActions or OnEnable clears the flag instead.
void ZemkoController::LandStart() {
    isLanding = true;
    Show(BottomCollider, true);
}

void ZemkoController::LandSuccess() {
    isLanding = false;
    if (engine::Animator* anim = Anim.Get()) anim->SetBool("Landing", false);
    Show(BottomCollider, false);
    isJumping = false;
    // Each completed landing puts the speed back to WalkSpeed, so another value given to MoveSpeed
    // lasts no longer than that.
    MoveSpeed = WalkSpeed;
}

// Lets the attack and landing code switch optional objects without testing each reference: an
// empty one is skipped silently.
void ZemkoController::Show(const engine::Ref<engine::Object>& object, bool shown) {
    if (engine::Object* o = object.Get()) o->SetActive(shown);
}

}  // namespace game
