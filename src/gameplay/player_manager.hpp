#pragma once

#include <memory>
#include <string_view>

#include "engine/assets.hpp"
#include "engine/behaviour.hpp"
#include "engine/field_codec.hpp"
#include "engine/handle.hpp"
#include "engine/object.hpp"

namespace engine {
struct Collision;
}

namespace game {

class AudioClipsSource;

// The hero's body: the finish, mid-level checkpoints, coins, lava and traps it touches; its deaths, with the
// dead body left behind and the respawn or the failed level; and the cap and glasses it wears.
class PlayerManager final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(PlayerManager)
public:
    static void Describe(engine::ClassBuilder<PlayerManager>& c);
    void Awake() override { instance = this; }
    void Start() override { ActivatingPlayerSkins(); }
    void OnTriggerEnter(engine::Object& other) override;
    void OnCollisionEnter(const engine::Collision& collision) override;

    // Shows only the worn cap and glasses among the hero's item models.
    void ActivatingPlayerSkins();
    // A life lost: the counters, the controls and camera off, a dead body left, then the respawn or, on
    // the last life, the failed level; the hero hides.
    void PlayerDeath();

    static engine::Ref<PlayerManager> instance;

    engine::Ref<engine::Object> CoinPickEffect;
    bool isDead = false;                       // while set, a death is ignored; the respawn clears it
    engine::Ref<engine::Object> ZemkoCaps;     // one child per cap item, in item order
    engine::Ref<engine::Object> ZemkoGlasses;  // one child per glasses item, in item order

private:
    void PlayClip(std::shared_ptr<engine::AudioClip> AudioClipsSource::*clip);
    void SpawnDeadBody();
};

}  // namespace game
