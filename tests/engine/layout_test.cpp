/*
 * Loads scene and template layouts written as inline JSON into a headless engine and checks both
 * the objects built and the errors logged. A small behaviour with one field of each interesting
 * kind is registered by the fixture, so a layout can name it and the tests can read back what was
 * filled in. Most tests follow one path: write templates, write a scene that uses them, load it by
 * name, then look objects up by path or search the log. Tests that loop over bad layouts share one
 * engine and one log, so the log is cleared before each case. The helpers build layout text too
 * deep or too repetitive to write by hand and count the errors of a load.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "engine/layout.hpp"
#include "platform/headless/recording_log_sink.hpp"
#include "support/engine_fixture.hpp"

namespace {

// Has no numeric form in the layouts here: a field of this type is written by name, as in
// "Temper": "Angry", through the name table further down.
enum class Mood { Calm, Angry };

// A plain record, not a component: it exists only as an element of a behaviour's list, and its own
// description lets the loader fill each element and name a fault inside one, as in
// Patrol.Stops[0].Where.
struct Stop {
    engine::Ref<engine::Object> Where;
    float Seconds = 0;
    // The strings given here are the keys a layout uses and the names that error messages print,
    // so renaming one means changing the JSON and the expected messages below as well.
    static void Describe(engine::FieldsBuilder<Stop>& f) {
        f.Field("Where", &Stop::Where).Field("Seconds", &Stop::Seconds);
    }
};

// The test component. It has no behaviour of its own; its fields cover numbers, text, a vector, a
// list of records, an enum and three uses of references.
class Patrol final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(Patrol)
public:
    // Only what is listed here can be set from a layout. A key that matches none of these, such as
    // "Sped", makes the load fail instead of being ignored.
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
    // The initialisers are what a component has when a layout gives no fields, as for "Boss" in
    // the first test.
    float Speed = 1;
    int Laps = 0;
    std::string Name;
    engine::Vec3 Offset{0, 0, 0};
    std::vector<Stop> Stops;
    engine::Ref<engine::Object> Partner;
    // Refers to a component rather than an object. A layout still writes an object's path, and the
    // loader takes the Patrol found on that object; an object without one is an error.
    engine::Ref<Patrol> Leader;
    // Has the same type as Partner, but the layouts fill it with {"prefab": ...}, so it then
    // refers to a template instead of an object in the scene.
    engine::Ref<engine::Object> Spawn;
    Mood Temper = Mood::Calm;
};

}  // namespace

// An explicit specialization has to stand in a namespace that encloses the template, which an
// unnamed namespace does not, so that one is closed before this and opened again after it.
template <>
struct engine::EnumNames<Mood> {
    // The order matters to a test: the error for an unknown name lists the choices in this order,
    // "Calm" then "Angry".
    static constexpr std::pair<Mood, const char*> Values[] = {{Mood::Calm, "Calm"}, {Mood::Angry, "Angry"}};
};

namespace {

class Layouts : public testing_support::ContentFixture {
protected:
    // Registration has to come before any load, because a layout finds a component by its type
    // name and an unregistered name is rejected as an unknown component type.
    Layouts() { engine.Classes().Add<Patrol>(); }
};

TEST_F(Layouts, FieldsReferencesRecordsTemplatesAndEnumsAreFilled) {
    content.Prefab("Coin",
                   R"({"objects": [{"name": "Coin", "tag": "Pickable", "children": [{"name": "Shine"}]}]})");
    // Guard comes first although it refers to Boss and Points, which are declared after it. The
    // load can succeed only if references are resolved once the objects they name exist, not while
    // Guard's fields are being read.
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
    // B is declared inactive, so the lookup passes true to include inactive objects. The reference
    // itself must reach B regardless of its state.
    EXPECT_EQ(p->Stops[1].Where.Get(), engine.Find("Points/B", true));
    EXPECT_EQ(p->Leader.Get(), engine.Find("Boss")->GetComponent<Patrol>());
    // Asserted before use, since the next lines go through the reference. It leads to the
    // template's own object, which carries the template's tag but is not active, unlike Coin1,
    // which is a copy placed in the scene.
    ASSERT_TRUE(p->Spawn);
    EXPECT_EQ(p->Spawn->Tag, "Pickable");
    EXPECT_FALSE(p->Spawn->ActiveInHierarchy()) << "templates never run";
    EXPECT_NEAR(guard->EulerAngles().y, 90, 1e-3);
    engine::Object* coin = engine.Find("Coin1");
    ASSERT_NE(coin, nullptr);
    EXPECT_EQ(coin->Tag, "Pickable");
    // The entry's own name and position apply to the copy, while the tag and the child "Shine",
    // which the entry leaves out, come from the template.
    EXPECT_EQ(coin->LocalPosition().x, 5);
    EXPECT_NE(coin->Find("Shine"), nullptr);
}

TEST_F(Layouts, MalformedLayoutsAreRejectedNamingFileObjectAndField) {
    struct Case {
        const char* Layout;
        const char* Message;
    };
    // The numeric cases sit on different borders. 1e400 does not fit a double, so the text is
    // refused as JSON; 1e39 fits a double but exceeds the largest float, about 3.4e38, so the
    // field or position is refused. 3000000000 is an integer above 2147483647, and 1e300 is not an
    // integer at all, hence "got a number". Entries that are not objects have no name, so they are
    // reported by index, as in P/children[1].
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
        {R"({"objects": [{"name": "G", "position": [0, 1e400, 0]}]})", "not valid JSON"},
        {R"({"objects": [{"name": "S", "components": [{"type": "AudioSource", "fields": {"Clip": "../../etc/passwd"}}]}]})",
         "object \"S\": AudioSource.Clip: \"../../etc/passwd\" is not a file name under the content folder"},
        {R"({"objects": [42]})", "object \"objects[0]\": an object entry must be a JSON object"},
        {R"({"objects": [{"name": "G", "layer": -7}]})",
         "object \"G\": \"layer\" must be an integer from 0 to 31"},
        {R"({"objects": [{"name": "G", "layer": 32}]})",
         "object \"G\": \"layer\" must be an integer from 0 to 31"},
        {R"({"objects": [{"name": "G", "position": [0, 1e39, 0]}]})",
         "object \"G\": \"position\" must be [x, y, z]"},
        {R"({"objects": [{"name": "G", "components": [{"type": "Patrol", "fields": {"Laps": 3000000000}}]}]})",
         "object \"G\": Patrol.Laps: expected an integer in range, got an integer 3000000000"},
        {R"({"objects": [{"name": "G", "components": [{"type": "Patrol", "fields": {"Laps": 1e300}}]}]})",
         "object \"G\": Patrol.Laps: expected an integer in range, got a number"},
        {R"({"objects": [{"name": "G", "components": [{"type": "Patrol", "fields": {"Speed": -1e39}}]}]})",
         "object \"G\": Patrol.Speed: expected a number in range, got a number"},
        {R"({"objects": [{"name": "G", "components": [{"type": "Patrol", "fields": {"Offset": [0, 0, 1e39]}}]}]})",
         "object \"G\": Patrol.Offset: expected [x, y, z], got an array"},
        {R"({"objects": [{"name": "P", "children": [{"name": "A"}, "B"]}]})",
         "object \"P/children[1]\": an object entry must be a JSON object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Layout);
        // Without this, a message left by an earlier case could satisfy the checks of this one,
        // since the file name is the same throughout and several expected texts repeat.
        host.Log.Clear();
        content.Scene("Bad", c.Layout);
        EXPECT_FALSE(engine.LoadSceneNow("Bad"));
        EXPECT_TRUE(Logged(c.Message)) << (host.Log.Lines().empty() ? "" : host.Log.Lines().back().Message);
        // Checked apart from the message because some expected texts leave out the object, and the
        // file must be named even when the JSON cannot be parsed.
        EXPECT_TRUE(Logged("scenes/Bad.json"));
    }
}

TEST_F(Layouts, InstantiateCopiesFieldsAndPointsInnerReferencesIntoTheCopy) {
    engine::Object& root = engine.CreateObject("Root");
    engine::Object& child = engine.CreateObject("Child", &root);
    engine::Object& outside = engine.CreateObject("Outside");
    // The references cover the possible targets: Partner lies inside the copied tree, Spawn lies
    // outside it, and Leader is the very component that holds it.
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
    // An inner reference must move to the matching object of the copy; if it still led to the
    // original child, changing the copy would act on the source. The outer one has no counterpart
    // in the copy, so it stays as it was.
    EXPECT_EQ(q->Partner.Get(), copy->Find("Child"));
    EXPECT_EQ(q->Spawn.Get(), &outside);
    EXPECT_EQ(q->Leader.Get(), q);
    EXPECT_NEAR(copy->Position().y, 2, 1e-5);
    EXPECT_TRUE(copy->ActiveInHierarchy());
}

// `levels` objects named "n", each the only child of the one before, around a leaf named "leaf": the leaf
// sits `levels` levels below the root.
std::string Nest(int levels, const std::string& leaf = R"({"name": "leaf"})") {
    std::string text;
    // One level takes 27 characters to open and 2 to close, 29 in all, so 32 per level is enough
    // to build even the 100000-level text without growing the string again.
    text.reserve(static_cast<std::size_t>(levels) * 32 + leaf.size());
    for (int i = 0; i < levels; ++i) text += R"({"name": "n", "children": [)";
    text += leaf;
    for (int i = 0; i < levels; ++i) text += "]}";
    return text;
}

// Takes the entries already separated by commas and adds only the surrounding object and array,
// which serves for scene and template files alike.
std::string Scene(const std::string& objects) {
    return R"({"objects": [)" + objects + "]}";
}

// A failed load also logs an error saying that something couldn't be loaded. Lines with that text
// are subtracted so that the tests can state how many faults were reported in the layout itself.
std::size_t LayoutErrors(const platform::RecordingLogSink& log) {
    return log.Count(host::LogLevel::Error, "") - log.Count(host::LogLevel::Error, "couldn't be loaded");
}

TEST_F(Layouts, ChildrenNestUpToTheDepthLimitAndDeeperNestsAreOneErrorNotACrash) {
    // The limit comes from the builder, but the expected messages below spell out 128, so a change
    // of the constant has to be carried into those strings too.
    constexpr int kLimit = engine::LayoutBuilder::kMaxDepth;
    struct Case {
        int LeafDepth;
        bool Loads;
    };
    // The first two cases pin the border: a leaf exactly at the limit loads, one level more does
    // not. The last two are far beyond it, deep enough that code recursing once per level could
    // run out of stack before it reported anything.
    for (const Case& c :
         {Case{kLimit, true}, Case{kLimit + 1, false}, Case{10000, false}, Case{100000, false}}) {
        SCOPED_TRACE(c.LeafDepth);
        host.Log.Clear();
        content.Scene("Deep", Scene(Nest(c.LeafDepth)));
        EXPECT_EQ(engine.LoadSceneNow("Deep"), c.Loads);
        if (c.Loads) {
            engine::Object* leaf = engine.Find("leaf");
            ASSERT_NE(leaf, nullptr);
            int depth = 0;
            // Counts the ancestors up to the root, whose parent is null. The leaf itself is not
            // counted, so a leaf inside 128 nested objects gives 128.
            for (const engine::Object* o = leaf->Parent(); o; o = o->Parent()) ++depth;
            EXPECT_EQ(depth, c.LeafDepth);
            continue;
        }
        EXPECT_TRUE(Logged("children nest more than 128 levels deep"));
        EXPECT_TRUE(Logged("scenes/Deep.json: object \"n/n/n/"));
        // Every level past the limit is also too deep, so reporting each would give thousands of
        // errors; the nest must be abandoned at the first.
        EXPECT_EQ(LayoutErrors(host.Log), 1u) << "one error for the whole runaway nest";
    }
}

TEST_F(Layouts, ATemplateCopyCountsItsOwnLevelsTowardsTheDepthLimit) {
    // This template's leaf is 100 levels below its root. Used at level 20 it reaches level 120,
    // within 128; used at level 50 it would reach 150, so the copy is refused even though neither
    // the template nor the scene is too deep alone.
    content.Prefab("Tall", Scene(Nest(100)));
    content.Scene("Fits", Scene(Nest(20, R"({"prefab": "Tall"})")));
    EXPECT_TRUE(engine.LoadSceneNow("Fits"));
    content.Scene("TooTall", Scene(Nest(50, R"({"prefab": "Tall", "name": "Top"})")));
    EXPECT_FALSE(engine.LoadSceneNow("TooTall"));
    EXPECT_TRUE(Logged("/n/Top\": children nest more than 128 levels deep (template \"Tall\" adds 100)"));
}

TEST_F(Layouts, ADeeplyNestedFieldValueIsReportedWithoutCrashing) {
    // The depth here is inside a field's value, where the limit on children does not apply. The
    // value must still be parsed, rejected as the wrong type and quoted in the message, and the
    // expected text needs only its first few brackets.
    std::string deep;
    for (int i = 0; i < 100000; ++i) deep += '[';
    for (int i = 0; i < 100000; ++i) deep += ']';
    content.Scene("S", Scene(R"({"name": "G", "components": [{"type": "Patrol", "fields": {"Speed": )" +
                             deep + "}}]}"));
    EXPECT_FALSE(engine.LoadSceneNow("S"));
    EXPECT_TRUE(Logged("object \"G\": Patrol.Speed: expected a number, got an array [[[[["));
}

TEST_F(Layouts, TemplateCyclesAreLayoutErrorsNamingTheChain) {
    content.Prefab("Self", R"({"objects": [{"name": "Self", "children": [{"prefab": "Self"}]}]})");
    content.Prefab("A", R"({"objects": [{"name": "A", "children": [{"prefab": "B"}]}]})");
    content.Prefab("B", R"({"objects": [{"name": "B", "children": [{"prefab": "A"}]}]})");
    // Here the template's root entry is itself the copy, so the cycle closes without any child in
    // between.
    content.Prefab("Ouroboros", R"({"objects": [{"prefab": "Ouroboros"}]})");
    // A reference to its own template from a field: in a copy it would point into the copy, never at the
    // template, so it is the same fault.
    content.Prefab("Spawner", R"({"objects": [{"name": "Spawner", "components": [{"type": "Patrol",
                                  "fields": {"Spawn": {"prefab": "Spawner"}}}]}]})");
    struct Case {
        const char* Entry;
        const char* Message;
    };
    // The chain starts at the template the scene names and ends where that name returns, so
    // entering the same loop through A gives A -> B -> A and through B gives B -> A -> B. An entry
    // without a name is reported under its template's name, as in "Pair/A".
    const Case cases[] = {
        {R"({"prefab": "Self", "name": "Loop"})",
         "object \"Loop\": template \"Self\" cannot be used: template cycle: Self -> Self"},
        {R"({"name": "Pair", "children": [{"prefab": "A"}]})",
         "object \"Pair/A\": template \"A\" cannot be used: template cycle: A -> B -> A"},
        {R"({"prefab": "B"})", "object \"B\": template \"B\" cannot be used: template cycle: B -> A -> B"},
        {R"({"prefab": "Ouroboros"})", "template cycle: Ouroboros -> Ouroboros"},
        {R"({"name": "G", "components": [{"type": "Patrol", "fields": {"Spawn": {"prefab": "Spawner"}}}]})",
         "object \"G\": Patrol.Spawn: template \"Spawner\" cannot be used: template cycle: Spawner -> "
         "Spawner"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Entry);
        host.Log.Clear();
        content.Scene("S", Scene(c.Entry));
        EXPECT_FALSE(engine.LoadSceneNow("S"));
        EXPECT_TRUE(Logged(c.Message)) << (host.Log.Lines().empty() ? "" : host.Log.Lines().back().Message);
        EXPECT_TRUE(Logged("scenes/S.json"));
        EXPECT_EQ(LayoutErrors(host.Log), 1u);
    }
    // Loaded by the same engine after all the failures, so that state kept from an unfinished
    // template, such as a chain still marked as open, would show up here.
    content.Scene("Fine", Scene(R"({"name": "Fine"})"));
    EXPECT_TRUE(engine.LoadSceneNow("Fine"))
        << "a failed template leaves nothing behind that breaks the next load";
}

TEST_F(Layouts, TemplatesHoldTemplatesOnlyToALimitedDepth) {
    // T0 holds T1, which holds T2, ...: a long chain without a cycle.
    constexpr int kChain = 2000;
    for (int i = 0; i < kChain; ++i) {
        // The literal stops in the middle of the template's name so that the number can be
        // appended; i = 0 gives {"prefab": "T1"}. Each file's root is a copy of the next, so the
        // object depth stays flat and only the template depth grows.
        content.Prefab("T" + std::to_string(i), Scene(R"({"prefab": "T)" + std::to_string(i + 1) + "\"}"));
    }
    content.Prefab("T" + std::to_string(kChain), Scene(R"({"name": "End"})"));
    content.Prefab("Short", Scene(R"({"prefab": "T1990"})"));  // 11 deep: fine
    // The short chain comes first and must load without an error of its own, which leaves the long
    // one as the single error counted below.
    content.Scene("S", Scene(R"({"prefab": "Short"}, {"prefab": "T0", "name": "Long"})"));
    EXPECT_FALSE(engine.LoadSceneNow("S"));
    EXPECT_TRUE(
        Logged("object \"Long\": template \"T0\" cannot be used: templates hold templates more than 16 "
               "deep: T0 -> T1 -> T2"));
    EXPECT_EQ(LayoutErrors(host.Log), 1u);
    content.Scene("Ok", Scene(R"({"prefab": "Short", "name": "Chain"})"));
    ASSERT_TRUE(engine.LoadSceneNow("Ok"));
    EXPECT_NE(engine.Find("Chain"), nullptr);
}

TEST_F(Layouts, ABrokenTemplateIsReportedWithTheObjectThatUsesItAndWhatIsWrong) {
    content.Prefab("Typo", R"({"objects": [{"name": "Typo", "positon": [0, 0, 0]}]})");
    content.Prefab("NotJson", R"({"objects": [ {"name": )");
    content.Prefab("Empty", R"({"objects": []})");
    content.Prefab("Outer", R"({"objects": [{"name": "Outer", "children": [{"prefab": "Typo"}]}]})");
    struct Case {
        const char* Entry;
        const char* Object;  // as the scene's error names it
        const char* Cause;
    };
    // In the "Outer" case the scene uses one template and the fault lies in another that it holds.
    // The error must name the scene's object and the template it asked for, then the inner file
    // where the bad key really is.
    const Case cases[] = {
        {R"({"name": "Level", "children": [{"prefab": "Typo", "name": "Crate1"}]})",
         "object \"Level/Crate1\": template \"Typo\" cannot be used: ",
         "prefabs/Typo.json: object \"Typo\": unknown key \"positon\""},
        {R"({"prefab": "Missing"})",
         "object \"Missing\": template \"Missing\" cannot be used: ", "prefabs/Missing.json: cannot be read"},
        {R"({"prefab": "NotJson"})",
         "object \"NotJson\": template \"NotJson\" cannot be used: ", "prefabs/NotJson.json: not valid JSON"},
        {R"({"prefab": "Empty", "name": "E"})", "object \"E\": template \"Empty\" cannot be used: ",
         "prefabs/Empty.json: a template file holds one object"},
        {R"({"prefab": "Outer", "name": "O"})", "object \"O\": template \"Outer\" cannot be used: ",
         "prefabs/Typo.json: object \"Typo\": unknown key \"positon\""},
        {R"({"prefab": "../scenes/S"})",
         "object \"../scenes/S\": template \"../scenes/S\" cannot be used: ", "is not a template name"},
        {R"({"name": "Box", "children": [{"prefab": 7}]})",
         "object \"Box/children[0]\": ", "\"prefab\" must be the name of a template, got an integer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Entry);
        host.Log.Clear();
        content.Scene("S", Scene(c.Entry));
        EXPECT_FALSE(engine.LoadSceneNow("S"));
        bool found = false;
        for (const auto& line : host.Log.Lines()) {
            const std::string& m = line.Message;
            // No message may show a question mark in place of a name, whatever part of the load
            // failed.
            EXPECT_EQ(m.find("\"?\""), std::string::npos) << m;
            const std::size_t at = m.find(c.Object);
            // All the parts must be in one line and in order: scene file, object, cause. A missing
            // file name gives npos, the largest value, so the comparison fails by itself; a
            // missing object is ruled out explicitly, and the cause is searched for only from the
            // object onwards.
            found = found || (m.find("scenes/S.json") < at && at != std::string::npos &&
                              m.find(c.Cause, at) != std::string::npos);
        }
        EXPECT_TRUE(found) << (host.Log.Lines().empty() ? "" : host.Log.Lines().back().Message);
        EXPECT_EQ(LayoutErrors(host.Log), 1u);
    }
}

TEST_F(Layouts, ACopyOverridesObjectsOfItsTemplateByPathAndBindsThemToTheFileThatUsesIt) {
    // A panel whose button is bound to a handler only the scene has.
    content.Prefab("Panel",
                   Scene(R"({"name": "Panel", "components": [{"type": "Patrol", "fields": {"Laps": 1}}],
        "children": [{"name": "Box", "children": [{"name": "Ok", "components": [{"type": "Patrol",
            "fields": {"Speed": 4, "Partner": "Panel"}}]}]}]})"));
    // "Handler" exists in the scene but not in the template, so the override's reference can be
    // resolved only against the file that makes the copy. Paths in "overrides" start below the
    // copy's root: "Box/Ok", not "Bound/Box/Ok". The root is changed by the entry's own keys.
    content.Scene("S", Scene(R"({"name": "Handler"},
        {"prefab": "Panel", "name": "Bound", "components": [{"type": "Patrol", "fields": {"Laps": 2}}],
         "overrides": {"Box/Ok": {"tag": "Confirm", "components": [{"type": "Patrol", "fields": {"Partner": "Handler"}}]},
                       "Box": {"position": [0, 3, 0]}}},
        {"prefab": "Panel", "name": "Plain"})"));
    ASSERT_TRUE(engine.LoadSceneNow("S")) << host.Log.Lines().back().Message;
    engine::Object* ok = engine.Find("Bound/Box/Ok");
    ASSERT_NE(ok, nullptr);
    const auto* patrol = ok->GetComponent<Patrol>();
    EXPECT_EQ(patrol->Partner.Get(), engine.Find("Handler"));
    EXPECT_FLOAT_EQ(patrol->Speed, 4) << "fields the override leaves out keep the template's";
    EXPECT_EQ(ok->Tag, "Confirm");
    EXPECT_EQ(ok->Behaviours().size(), 1u) << "the template's behaviour takes the fields, none is added";
    EXPECT_FLOAT_EQ(engine.Find("Bound/Box")->LocalPosition().y, 3);
    // The template wrote this reference as "Panel", yet this copy is called "Plain". It must
    // follow the copied root rather than look for the old name in the scene.
    EXPECT_EQ(engine.Find("Bound")->GetComponent<Patrol>()->Laps, 2);
    // Another copy is untouched, and its own references still point inside it.
    EXPECT_EQ(engine.Find("Plain/Box/Ok")->GetComponent<Patrol>()->Partner.Get(), engine.Find("Plain"));
    EXPECT_EQ(engine.Find("Plain/Box/Ok")->Tag, "Untagged");

    struct Case {
        const char* Entry;
        const char* Message;
    };
    // The paths in these errors are those of the copy in the scene, such as "Panel/Box/Ok", except
    // when the override's own path finds nothing; then the copy is named and the path is quoted.
    const Case cases[] = {
        {R"({"prefab": "Panel", "overrides": {"Box/Cancel": {"tag": "X"}}})",
         "object \"Panel\": \"overrides\": no object at \"Box/Cancel\" in the template"},
        {R"({"prefab": "Panel", "overrides": {"": {"tag": "X"}}})",
         "object \"Panel\": \"overrides\": no object at \"\" in the template"},
        {R"({"prefab": "Panel", "overrides": {"Box": {"prefab": "Panel"}}})",
         "object \"Panel/Box\": an override is an object entry without \"prefab\""},
        {R"({"prefab": "Panel", "overrides": {"Box/Ok": {"components": [{"type": "Patrol", "fields": {"Partner": "Nowhere"}}]}}})",
         "object \"Panel/Box/Ok\": Patrol.Partner: dangling reference: no object at \"Nowhere\""},
        {R"({"prefab": "Panel", "overrides": ["Box"]})",
         "object \"Panel\": \"overrides\" must be an object of paths below the copy"},
        {R"({"name": "Loose", "children": [{"name": "Box"}], "overrides": {"Box": {"tag": "X"}}})",
         "object \"Loose\": \"overrides\" belongs to a copy of a template"},
        {R"({"prefab": "Panel", "overrides": {"Box": {"dontDestroyOnLoad": true}}})",
         "object \"Panel/Box\": only a root object can survive scene loads"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Entry);
        host.Log.Clear();
        content.Scene("Bad", Scene(c.Entry));
        EXPECT_FALSE(engine.LoadSceneNow("Bad"));
        EXPECT_TRUE(Logged(c.Message));
    }
}

TEST_F(Layouts, CopiesThatWouldExplodeStopAtTheObjectLimit) {
    // Each level holds fifty copies of the one below: the third would be 127,551 objects.
    content.Prefab("F0", Scene(R"({"name": "Leaf"})"));
    // The sizes grow as 1 + 50 times the level below: F1 has 51 objects, F2 has 1 + 50 * 51 =
    // 2551, and F3 would have 1 + 50 * 2551 = 127551. F2 therefore loads under the limit of
    // 100000, and F3 does not.
    for (int level = 1; level <= 3; ++level) {
        std::string copies;
        for (int i = 0; i < 50; ++i)
            copies += std::string(i ? ", " : "") + R"({"prefab": "F)" + std::to_string(level - 1) + "\"}";
        content.Prefab("F" + std::to_string(level), Scene(R"({"name": "F)" + std::to_string(level) +
                                                          R"(", "children": [)" + copies + "]}"));
    }
    content.Scene("Fine", Scene(R"({"prefab": "F2"})"));
    ASSERT_TRUE(engine.LoadSceneNow("Fine"));
    content.Scene("Big", Scene(R"({"prefab": "F3", "name": "Big"})"));
    EXPECT_FALSE(engine.LoadSceneNow("Big"));
    EXPECT_TRUE(Logged("object \"Big\": template \"F3\" cannot be used: "));
    EXPECT_TRUE(Logged("the file builds more than 100000 objects, template copies included"));
    EXPECT_EQ(LayoutErrors(host.Log), 1u);
    // A refused load must leave the scene loaded before it in place.
    EXPECT_EQ(engine.ActiveSceneName(), "Fine");
}

TEST_F(Layouts, AFileOfThousandsOfFaultsGivesAShortReport) {
    std::string objects;
    // Each of the 3000 entries is a fault of its own, with a distinct name, so the log shows
    // exactly which ones were reported.
    for (int i = 0; i < 3000; ++i) {
        objects +=
            std::string(i ? ", " : "") + R"({"prefab": "Missing", "name": "C)" + std::to_string(i) + "\"}";
    }
    content.Scene("S", Scene(objects));
    EXPECT_FALSE(engine.LoadSceneNow("S"));
    EXPECT_TRUE(Logged("object \"C0\": template \"Missing\" cannot be used: "));
    EXPECT_TRUE(Logged("object \"C99\": template \"Missing\" cannot be used: "));
    // The first 100 faults, C0 to C99, are written out and C100 is the first left out, which
    // leaves 3000 - 100 = 2900 for the closing line. That line is an error too, hence the one
    // added to the limit below.
    EXPECT_FALSE(Logged("object \"C100\""));
    EXPECT_TRUE(Logged("scenes/S.json: 2900 more errors not shown"));
    EXPECT_EQ(LayoutErrors(host.Log), engine::LayoutBuilder::kMaxErrors + 1);
}

}  // namespace
