#include <gtest/gtest.h>

#include <vector>

#include "engine/engine.hpp"
#include "engine/layout.hpp"
#include "support/engine_fixture.hpp"

namespace {

enum class Mood { Calm, Angry };

struct Stop {
    engine::Ref<engine::Object> Where;
    float Seconds = 0;
    static void Describe(engine::FieldsBuilder<Stop>& f) { f.Field("Where", &Stop::Where).Field("Seconds", &Stop::Seconds); }
};

class Patrol final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(Patrol)
public:
    static void Describe(engine::ClassBuilder<Patrol>& c) {
        c.Field("Speed", &Patrol::Speed)
            .Field("Laps", &Patrol::Laps)
            .Field("Name", &Patrol::Name)
            .Field("Offset", &Patrol::Offset)
            .Field("Stops", &Patrol::Stops)
            .Field("Partner", &Patrol::Partner)
            .Field("Leader", &Patrol::Leader)
            .Field("Spawn", &Patrol::Spawn)
            .Field("Temper", &Patrol::Temper);
    }
    float Speed = 1;
    int Laps = 0;
    std::string Name;
    engine::Vec3 Offset{0, 0, 0};
    std::vector<Stop> Stops;
    engine::Ref<engine::Object> Partner;
    engine::Ref<Patrol> Leader;
    engine::Ref<engine::Object> Spawn;
    Mood Temper = Mood::Calm;
};

}  // namespace

template <>
struct engine::EnumNames<Mood> {
    static constexpr std::pair<Mood, const char*> Values[] = {{Mood::Calm, "Calm"}, {Mood::Angry, "Angry"}};
};

namespace {

class Layouts : public testing_support::ContentFixture {
protected:
    Layouts() { engine.Classes().Add<Patrol>(); }
};

TEST_F(Layouts, FieldsReferencesRecordsTemplatesAndEnumsAreFilled) {
    content.Prefab("Coin", R"({"objects": [{"name": "Coin", "tag": "Pickable", "children": [{"name": "Shine"}]}]})");
    content.Scene("S", R"({"objects": [
        {"name": "Guard", "position": [1, 2, 3], "rotation": [0, 90, 0], "components": [{"type": "Patrol", "fields": {
            "Speed": 2.5, "Laps": 3, "Name": "G", "Offset": [0, 1, 0], "Temper": "Angry",
            "Stops": [{"Where": "Points/A", "Seconds": 1}, {"Where": "Points/B", "Seconds": 2}],
            "Partner": "Points", "Leader": "Boss", "Spawn": {"prefab": "Coin"}}}]},
        {"name": "Boss", "components": [{"type": "Patrol"}]},
        {"name": "Points", "children": [{"name": "A"}, {"name": "B", "active": false}]},
        {"prefab": "Coin", "name": "Coin1", "position": [5, 0, 0]}]})");
    ASSERT_TRUE(engine.LoadSceneNow("S")) << host.Log.Lines().back().Message;
    engine::Object* guard = engine.Find("Guard");
    ASSERT_NE(guard, nullptr);
    auto* p = guard->GetComponent<Patrol>();
    EXPECT_FLOAT_EQ(p->Speed, 2.5f);
    EXPECT_EQ(p->Laps, 3);
    EXPECT_EQ(p->Temper, Mood::Angry);
    ASSERT_EQ(p->Stops.size(), 2u);
    EXPECT_EQ(p->Stops[1].Where.Get(), engine.Find("Points/B", true));
    EXPECT_EQ(p->Leader.Get(), engine.Find("Boss")->GetComponent<Patrol>());
    ASSERT_TRUE(p->Spawn);
    EXPECT_EQ(p->Spawn->Tag, "Pickable");
    EXPECT_FALSE(p->Spawn->ActiveInHierarchy()) << "templates never run";
    EXPECT_NEAR(guard->EulerAngles().y, 90, 1e-3);
    engine::Object* coin = engine.Find("Coin1");
    ASSERT_NE(coin, nullptr);
    EXPECT_EQ(coin->Tag, "Pickable");
    EXPECT_EQ(coin->LocalPosition().x, 5);
    EXPECT_NE(coin->Find("Shine"), nullptr);
}

TEST_F(Layouts, MalformedLayoutsAreRejectedNamingFileObjectAndField) {
    struct Case {
        const char* Layout;
        const char* Message;
    };
    const Case cases[] = {
        {R"({"objects": [{"name": "G", "components": [{"type": "Patrol", "fields": {"Sped": 1}}]}]})",
         "object \"G\": Patrol: unknown field \"Sped\""},
        {R"({"objects": [{"name": "G", "components": [{"type": "Patrol", "fields": {"Laps": "three"}}]}]})",
         "object \"G\": Patrol.Laps: expected an integer, got a string"},
        {R"({"objects": [{"name": "P", "children": [{"name": "G", "components": [{"type": "Patrol", "fields":
              {"Stops": [{"Where": "Nowhere/X"}]}}]}]}]})",
         "object \"P/G\": Patrol.Stops[0].Where: dangling reference: no object at \"Nowhere/X\""},
        {R"({"objects": [{"name": "G", "components": [{"type": "Patrol", "fields": {"Temper": "Grumpy"}}]}]})",
         "Patrol.Temper: expected one of \"Calm\" \"Angry\""},
        {R"({"objects": [{"name": "G", "components": [{"type": "Patroll"}]}]})",
         "object \"G\": unknown component type \"Patroll\""},
        {R"({"objects": [{"name": "G", "positon": [0, 0, 0]}]})", "object \"G\": unknown key \"positon\""},
        {R"({"objects": [{"name": "G", "components": [{"type": "Patrol", "fields": {"Leader": "G2"}}]},
                         {"name": "G2"}]})",
         "Patrol.Leader: the referenced object has no Patrol"},
        {R"({"objects": [ {"name": )", "not valid JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Layout);
        host.Log.Clear();
        content.Scene("Bad", c.Layout);
        EXPECT_FALSE(engine.LoadSceneNow("Bad"));
        EXPECT_TRUE(Logged(c.Message)) << (host.Log.Lines().empty() ? "" : host.Log.Lines().back().Message);
        EXPECT_TRUE(Logged("scenes/Bad.json"));
    }
}

TEST_F(Layouts, InstantiateCopiesFieldsAndPointsInnerReferencesIntoTheCopy) {
    engine::Object& root = engine.CreateObject("Root");
    engine::Object& child = engine.CreateObject("Child", &root);
    engine::Object& outside = engine.CreateObject("Outside");
    auto* p = root.AddComponent<Patrol>();
    p->Speed = 7;
    p->Partner = &child;
    p->Spawn = &outside;
    p->Leader = p;

    engine::Object* copy = engine.Instantiate(root, {1, 2, 3}, engine::FromEuler({0, 45, 0}));
    ASSERT_NE(copy, nullptr);
    auto* q = copy->GetComponent<Patrol>();
    EXPECT_EQ(copy->Name, "Root(Clone)");
    EXPECT_FLOAT_EQ(q->Speed, 7);
    EXPECT_EQ(q->Partner.Get(), copy->Find("Child"));
    EXPECT_EQ(q->Spawn.Get(), &outside);
    EXPECT_EQ(q->Leader.Get(), q);
    EXPECT_NEAR(copy->Position().y, 2, 1e-5);
    EXPECT_TRUE(copy->ActiveInHierarchy());
}

}  // namespace
