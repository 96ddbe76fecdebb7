/*
 * Checks that a hero preview's spin effects follow the enabling of its model: enabling shows both
 * and plays the tornado, and SpinEnd hides and stops them until the next enabling. The scene is
 * loaded with the model inactive, so the first SetActive(true) in a test is the model's first
 * enabling.
 */
#include "gameplay/player_inverntory.hpp"

#include <gtest/gtest.h>

#include "engine/components/particle_system.hpp"
#include "engine/engine.hpp"
#include "support/engine_fixture.hpp"

namespace {

// A hero preview whose model is laid out hidden, with its spin effects hidden too.
class PlayerInverntoryTest : protected testing_support::ContentHolder, public testing_support::GameFixture {
protected:
    PlayerInverntoryTest() : GameFixture(content.Dir()) {}
    void SetUp() override {
        // PlayOnAwake is off, so the tornado plays only if the component starts it, and Looping
        // keeps it from running out by itself.
        content.Scene("Preview", R"({"objects": [
          {"name": "Model", "active": false, "components": [{"type": "PlayerInverntory", "fields": {
             "ZemkoGlasses": "Model/Glasses", "ZemkoCaps": "Model/Caps",
             "SpinTornadoEffect": "Model/Tornado", "SpinColorEffect": "Model/Colour"}}],
           "children": [
             {"name": "Glasses"}, {"name": "Caps"},
             {"name": "Tornado", "active": false,
              "components": [{"type": "ParticleSystem", "fields": {"Looping": true, "PlayOnAwake": false}}]},
             {"name": "Colour", "active": false}]}]})");
        ASSERT_TRUE(engine.LoadSceneNow("Preview"));
        model = engine.Find("Model", true);
        particles = model->Find("Tornado")->GetComponent<engine::ParticleSystem>();
    }
    // Reads the child's own switch, so the answer does not depend on whether the model above it is
    // active.
    bool Shown(const char* child) { return model->Find(child)->ActiveSelf(); }

    engine::Object* model = nullptr;
    engine::ParticleSystem* particles = nullptr;
};

TEST_F(PlayerInverntoryTest, EnablingTheModelShowsTheSpinEffectsAndPlaysTheTornado) {
    Frame();
    EXPECT_FALSE(Shown("Tornado"));
    EXPECT_FALSE(Shown("Colour"));
    // No frame runs after this, so the effects must appear within the call itself.
    model->SetActive(true);
    EXPECT_TRUE(Shown("Tornado"));
    EXPECT_TRUE(Shown("Colour"));
    EXPECT_TRUE(particles->IsPlaying());
}

TEST_F(PlayerInverntoryTest, TheSpinsEndHidesTheEffectsUntilTheModelIsEnabledAgain) {
    model->SetActive(true);
    Run(1);
    EXPECT_TRUE(particles->IsPlaying());
    auto* inventory = model->GetComponent<game::PlayerInverntory>();
    // The operation is called by name, so the result is asserted to make sure that it was found.
    ASSERT_TRUE(inventory->CallOperation("SpinEnd"));  // as the spin animation's event does
    EXPECT_FALSE(Shown("Tornado"));
    EXPECT_FALSE(Shown("Colour"));
    EXPECT_FALSE(particles->IsPlaying());
    Run(1);
    EXPECT_FALSE(Shown("Tornado"));

    // The model is still active here and has to go off first for the next call to enable it.
    model->SetActive(false);
    model->SetActive(true);
    EXPECT_TRUE(Shown("Tornado"));
    EXPECT_TRUE(Shown("Colour"));
    EXPECT_TRUE(particles->IsPlaying());
}

}  // namespace
