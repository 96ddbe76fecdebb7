#include <algorithm>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "engine/animation/animator.hpp"
#include "engine/components/mesh_renderer.hpp"
#include "engine/engine.hpp"
#include "engine/physics/character_controller.hpp"
#include "support/engine_fixture.hpp"
#include "support/level_scene.hpp"

// What the heroes wear, as the render stage draws it: the worn cap and glasses ride on the head joint of
// the hero's skinned mesh while it runs.
namespace {

constexpr std::string_view kFloor = R"({"name": "Floor", "position": [0, -0.5, 0],
    "components": [{"type": "BoxCollider", "fields": {"Size": [40, 1, 40]}}]})";
constexpr std::string_view kCamera =
    R"({"name": "Camera", "position": [0, 2, -6], "components": [{"type": "Camera"}]})";
// The game manager with cap 2 and glasses 4 worn.
constexpr std::string_view kWearing = R"({"name": "GameManager", "components": [{"type": "GameManager",
    "fields": {"GData": "GameData", "Caps": [0, 0, 1, 0, 0, 0], "Glasses": [0, 0, 0, 0, 1, 0]}}]})";

engine::Vec3 Apply(const host::Mat4& m, engine::Vec3 p) {
    return {m(0, 0) * p.x + m(0, 1) * p.y + m(0, 2) * p.z + m(0, 3),
            m(1, 0) * p.x + m(1, 1) * p.y + m(1, 2) * p.z + m(1, 3),
            m(2, 0) * p.x + m(2, 1) * p.y + m(2, 2) * p.z + m(2, 3)};
}

// The inverse of a turn, a uniform scale and a move.
engine::Vec3 Unapply(const host::Mat4& m, engine::Vec3 p) {
    const engine::Vec3 d(p.x - m(0, 3), p.y - m(1, 3), p.z - m(2, 3));
    const float s2 = m(0, 0) * m(0, 0) + m(1, 0) * m(1, 0) + m(2, 0) * m(2, 0);
    return engine::Vec3(m(0, 0) * d.x + m(1, 0) * d.y + m(2, 0) * d.z,
                        m(0, 1) * d.x + m(1, 1) * d.y + m(2, 1) * d.z,
                        m(0, 2) * d.x + m(1, 2) * d.y + m(2, 2) * d.z) /
           s2;
}

struct Hero {
    const char* Prefab;
    const char* Model;
};
void PrintTo(const Hero& h, std::ostream* os) {
    *os << h.Prefab;
}

class RenderHeroWearTest : protected testing_support::ContentHolder,
                           public testing_support::GameFixture,
                           public ::testing::WithParamInterface<Hero> {
protected:
    RenderHeroWearTest() : GameFixture(content.Dir()) {
        for (const char* file : {"models/hero.glb", "models/tavik.glb", "models/caps.glb",
                                 "models/glasses.glb", "animation/HeroBareHand.json",
                                 "animation/HeroWeapon.json", "prefabs/Bullet.json", "prefabs/BigBomb.json",
                                 "prefabs/SpiderProp.json", "prefabs/WoodHit.json", "data/GameData.json"}) {
            content.CopyFromGame(file);
        }
        content.CopyFromGame(std::string("prefabs/") + GetParam().Prefab + ".json");
        namespace level = testing_support::level_scene;
        const std::string hero = std::string(R"({"prefab": ")") + GetParam().Prefab + R"("})";
        content.Scene("Level", level::Scene({kWearing, kFloor, kCamera, hero}));
    }

    // Below the hero, hidden objects too.
    engine::Object* At(const std::string& path) {
        engine::Object* hero = engine.Find(GetParam().Prefab);
        engine::Object* found = hero ? hero->Find(path) : nullptr;
        EXPECT_NE(found, nullptr) << path;
        return found;
    }
};

TEST_P(RenderHeroWearTest, TheWornCapAndGlassesRideOnTheHeadWhileTheHeroRuns) {
    ASSERT_TRUE(engine.LoadSceneNow("Level"));
    engine::Object* hero = engine.Find(GetParam().Prefab);
    ASSERT_NE(hero, nullptr);
    auto* animator = hero->GetComponent<engine::Animator>();
    ASSERT_TRUE(At("Model") && At("ZemkoCaps/Cap2") && At("ZemkoGlasses/Glasses4"));
    auto* body = At("Model")->GetComponent<engine::MeshRenderer>();
    auto* cap = At("ZemkoCaps/Cap2")->GetComponent<engine::MeshRenderer>();
    auto* glasses = At("ZemkoGlasses/Glasses4")->GetComponent<engine::MeshRenderer>();
    ASSERT_TRUE(animator && body && cap && glasses);
    const int head = animator->GetModel()->Skeleton.Find("Head");
    ASSERT_GE(head, 0);

    float lowestHead = 1e9f, highestHead = -1e9f;
    for (int frame = 0; frame < 16; ++frame) {
        SCOPED_TRACE(frame);
        host.Input.SetAxis("Vertical", 1);
        host.Input.BeginFrame();
        Frame();
        // Only the worn items are drawn.
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(At("ZemkoCaps/Cap" + std::to_string(i))->ActiveSelf(), i == 2);
            EXPECT_EQ(At("ZemkoGlasses/Glasses" + std::to_string(i))->ActiveSelf(), i == 4);
        }
        if (frame < 4) continue;  // under way
        ASSERT_EQ(animator->CurrentStateName(), "Move");
        const host::MeshDraw* bodyDraw = host.Renderer.MeshOf(body);
        const host::MeshDraw* capDraw = host.Renderer.MeshOf(cap);
        const host::MeshDraw* glassesDraw = host.Renderer.MeshOf(glasses);
        ASSERT_TRUE(bodyDraw && capDraw && glassesDraw);
        EXPECT_EQ(capDraw->Mesh->Name, "models/caps.glb#Cap2");
        EXPECT_EQ(glassesDraw->Mesh->Name, "models/glasses.glb#Glasses4");
        const auto pose = host.Renderer.Last().PoseOf(*bodyDraw);
        ASSERT_GT(pose.size(), static_cast<std::size_t>(head));
        // Where this frame's picture draws the head: its joint (1.5 up in the bind pose), the top of the
        // head and a point before the eyes, each through the head's skinning matrix and the body's world.
        const auto drawnHead = [&](engine::Vec3 bind) {
            return Apply(bodyDraw->World, Apply(pose[static_cast<std::size_t>(head)], bind));
        };
        for (const auto& [draw, at] : {std::pair{capDraw, engine::Vec3(0, 1.78f, 0)},
                                       std::pair{glassesDraw, engine::Vec3(0, 1.665f, 0.185f)}}) {
            const engine::Vec3 expected = drawnHead(at),
                               drawn = Apply(draw->World, at - engine::Vec3(0, 1.5f, 0));
            EXPECT_NEAR(drawn.x, expected.x, 1e-4f);
            EXPECT_NEAR(drawn.y, expected.y, 1e-4f);
            EXPECT_NEAR(drawn.z, expected.z, 1e-4f);
        }
        // The cap covers the top of the head: the head's top corners lie inside the cap's bounds.
        for (const float x : {-0.14f, 0.14f}) {
            for (const float z : {-0.14f, 0.14f}) {
                const engine::Vec3 local = Unapply(capDraw->World, drawnHead({x, 1.78f, z}));
                EXPECT_GT(local.x, capDraw->Mesh->BoundsMin.X);
                EXPECT_LT(local.x, capDraw->Mesh->BoundsMax.X);
                EXPECT_GT(local.z, capDraw->Mesh->BoundsMin.Z);
                EXPECT_LT(local.z, capDraw->Mesh->BoundsMax.Z);
                EXPECT_LT(local.y, capDraw->Mesh->BoundsMax.Y);
            }
        }
        const float y = capDraw->World(1, 3);
        lowestHead = std::min(lowestHead, y);
        highestHead = std::max(highestHead, y);
    }
    // The run bobs the head, and the cap with it.
    EXPECT_GT(highestHead - lowestHead, 0.02f);
    EXPECT_GT(hero->Position().z, 0.5f);
}

INSTANTIATE_TEST_SUITE_P(BothHeroes, RenderHeroWearTest,
                         ::testing::Values(Hero{"Hero", "models/hero.glb"},
                                           Hero{"Tavik", "models/tavik.glb"}));

// The menus' previews: the look only, standing idle, spinning once each time they are shown with their
// spin effects on until the spin's end, and dressed through PlayerInverntory's holders on the head.
class LookPrefabTest : protected testing_support::ContentHolder,
                       public testing_support::GameFixture,
                       public ::testing::WithParamInterface<const char*> {
protected:
    LookPrefabTest() : GameFixture(content.Dir()) {
        for (const char* file : {"models/hero.glb", "models/tavik.glb", "models/caps.glb",
                                 "models/glasses.glb", "models/kit.glb", "animation/HeroLook.json"}) {
            content.CopyFromGame(file);
        }
        content.CopyFromGame(std::string("prefabs/") + GetParam() + ".json");
        content.Scene("Menu", std::string(R"({"objects": [{"name": "Camera", "position": [0, 1.5, 4],
            "rotation": [0, 180, 0], "components": [{"type": "Camera"}]},
            {"prefab": ")") + GetParam() +
                                  R"(", "name": "Preview", "rotation": [0, 200, 0]}]})");
    }
};

TEST_P(LookPrefabTest, StandsIdleSpinsOnceWhenShownAndWearsOnItsHead) {
    ASSERT_TRUE(engine.LoadSceneNow("Menu"));
    engine::Object* look = engine.Find("Preview");
    ASSERT_NE(look, nullptr);
    auto* animator = look->GetComponent<engine::Animator>();
    ASSERT_NE(animator, nullptr);
    EXPECT_EQ(look->GetComponent<engine::CharacterController>(), nullptr);  // the look only
    engine::Object* tornado = look->Find("SpinTornadoEffect");
    engine::Object* swirl = look->Find("SpinColorEffect");
    engine::Object* cap = look->Find("ZemkoCaps/Cap5");
    ASSERT_TRUE(tornado && swirl && cap);
    for (int i = 0; i < 6; ++i) {
        EXPECT_FALSE(look->Find("ZemkoCaps/Cap" + std::to_string(i))->ActiveSelf());
        EXPECT_FALSE(look->Find("ZemkoGlasses/Glasses" + std::to_string(i))->ActiveSelf());
    }
    cap->SetActive(true);  // as the shop dresses it
    for (int shown = 0; shown < 2; ++shown) {
        SCOPED_TRACE(shown);
        Frame();
        EXPECT_EQ(animator->CurrentStateName(0), "Idle");
        EXPECT_TRUE(tornado->ActiveSelf() && swirl->ActiveSelf());  // spinning
        Run(1.0);
        EXPECT_FALSE(tornado->ActiveSelf() || swirl->ActiveSelf());  // SpinEnd
        EXPECT_EQ(animator->CurrentStateName(0), "Idle");
        // The cap on the head: above the model's head joint as drawn, whatever the look's turn.
        const host::MeshDraw* body =
            host.Renderer.MeshOf(look->Find("Model")->GetComponent<engine::MeshRenderer>());
        const host::MeshDraw* worn = host.Renderer.MeshOf(cap->GetComponent<engine::MeshRenderer>());
        ASSERT_TRUE(body && worn);
        const auto pose = host.Renderer.Last().PoseOf(*body);
        const int head = animator->GetModel()->Skeleton.Find("Head");
        const engine::Vec3 joint =
            Apply(body->World, Apply(pose[static_cast<std::size_t>(head)], engine::Vec3(0, 1.5f, 0)));
        EXPECT_NEAR(worn->World(0, 3), joint.x, 1e-4f);
        EXPECT_NEAR(worn->World(1, 3), joint.y, 1e-4f);
        EXPECT_NEAR(worn->World(2, 3), joint.z, 1e-4f);
        // Hidden and shown again, as the selection and the shop do: it spins again.
        look->SetActive(false);
        Frame();
        look->SetActive(true);
    }
    std::string errors;
    for (const auto& line : host.Log.Lines()) {
        if (line.Level != host::LogLevel::Info) errors += line.Message + "\n";
    }
    EXPECT_EQ(errors, "");
}

INSTANTIATE_TEST_SUITE_P(BothLooks, LookPrefabTest, ::testing::Values("ZemkoLook", "TavikLook"));

}  // namespace
