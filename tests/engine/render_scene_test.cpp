/*
 * Builds small scenes in code, steps the engine and checks the draw list the renderer received:
 * which cameras drew, in what order, and which meshes, poses, particles and colour grades went
 * with them. The helpers create cameras and renderers, then find a renderer's draw by its address,
 * where null means it was left out. Changes to a scene show up in the list after the next frame,
 * so the tests alternate between changing something, calling Frame() or Run() and looking the draw
 * up again. Matrices are checked by pushing points through them and comparing where they land.
 */
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "engine/components/camera.hpp"
#include "engine/components/mesh_renderer.hpp"
#include "engine/components/particle_system.hpp"
#include "engine/components/post_process_volume.hpp"
#include "engine/engine.hpp"
#include "engine/render/builtin_meshes.hpp"
#include "support/engine_fixture.hpp"

namespace {

using engine::Vec3;

// Multiplies the matrix by a column vector. A w of 1 transforms a point, translation included; a w
// of 0 transforms a direction, which translation leaves alone.
glm::vec4 Times(const host::Mat4& m, glm::vec4 p) {
    glm::vec4 out(0);
    for (int row = 0; row < 4; ++row) {
        out[row] = m(row, 0) * p.x + m(row, 1) * p.y + m(row, 2) * p.z + m(row, 3) * p.w;
    }
    return out;
}

// The last column, which Times reads as m(row, 3), is stored at elements 12 to 14, so the matrix
// is laid out column by column.
Vec3 Translation(const host::Mat4& m) {
    return {m.M[12], m.M[13], m.M[14]};
}

// Drawn() and DrawOf() describe the latest frame, so a draw found earlier should be looked up
// again after another Frame().
class RenderSceneTest : public testing_support::EngineFixture {
protected:
    // The default position looks along +z at the origin from ten units away, which the tests use
    // to work out what is in view.
    engine::Camera& AddCamera(const char* name, Vec3 position = {0, 0, -10}, int depth = 0) {
        engine::Object& o = engine.CreateObject(name);
        o.SetPosition(position);
        auto* camera = o.AddComponent<engine::Camera>();
        camera->Depth = depth;
        return *camera;
    }
    engine::MeshRenderer& AddMesh(const char* name, const char* mesh, Vec3 position) {
        engine::Object& o = engine.CreateObject(name);
        o.SetPosition(position);
        auto* renderer = o.AddComponent<engine::MeshRenderer>();
        renderer->Mesh = mesh;
        return *renderer;
    }
    const host::DrawList& Drawn() const { return host.Renderer.Last(); }
    const host::MeshDraw* DrawOf(const engine::MeshRenderer& r) const { return host.Renderer.MeshOf(&r); }
};

TEST_F(RenderSceneTest, AMeshIsDrawnAtItsObjectWithItsOwnMaterialInstance) {
    AddCamera("Camera");
    engine::MeshRenderer& lava = AddMesh("Lava", "Plane", {1, 2, 10});
    lava.Owner().SetLocalScale(2);
    lava.Owner().SetEulerAngles({0, 90, 0});
    lava.Material().Color = {1, 0.5f, 0, 1};
    lava.Material().MainTextureOffset = {0.25f, 0.5f};
    lava.Material().MainTextureScale = {2, 1};
    engine::MeshRenderer& other = AddMesh("OtherLava", "Plane", {-1, 0, 10});
    Frame();

    ASSERT_EQ(Drawn().Cameras.size(), 1u);
    EXPECT_EQ(Drawn().MeshesOf(Drawn().Cameras[0]).size(), 2u);
    const host::MeshDraw* draw = DrawOf(lava);
    ASSERT_NE(draw, nullptr);
    ASSERT_NE(draw->Mesh, nullptr);
    EXPECT_EQ(draw->Mesh->Name, "Plane");
    EXPECT_EQ(Translation(draw->World), Vec3(1, 2, 10));
    // Turned a quarter about y and doubled: the model's +x lands on the world's -z, twice as long.
    const glm::vec4 x = Times(draw->World, {1, 0, 0, 0});
    // The direction went in with w 0, so the object's position plays no part: (1, 0, 0) doubled
    // and turned gives (0, 0, -2).
    EXPECT_NEAR(x.x, 0, 1e-5);
    EXPECT_NEAR(x.z, -2, 1e-5);
    EXPECT_EQ(draw->Color, (host::Rgba{1, 0.5f, 0, 1}));
    EXPECT_EQ(draw->TextureOffset, (host::Float2{0.25f, 0.5f}));
    EXPECT_EQ(draw->TextureScale, (host::Float2{2, 1}));
    EXPECT_EQ(draw->Pose.Count, 0u);
    ASSERT_NE(DrawOf(other), nullptr);
    EXPECT_EQ(DrawOf(other)->TextureOffset, (host::Float2{0, 0}));  // its own material, untouched
    EXPECT_EQ(DrawOf(other)->Mesh, draw->Mesh);                     // one shared mesh
}

TEST_F(RenderSceneTest, CamerasDrawByDepthAndOnlyTheFirstClearsTheScreen) {
    // The cameras are created out of depth order, 5, -1, 5, so a list in creation order would fail
    // the checks below.
    engine::Camera& late = AddCamera("Late", {0, 0, -10}, 5);
    engine::Camera& early = AddCamera("Early", {0, 0, -10}, -1);
    engine::Camera& tie = AddCamera("LateToo", {0, 0, -10}, 5);  // ties keep the order they were enabled in
    early.Background = {0, 0, 0, 1};
    AddMesh("Box", "Cube", {0, 0, 0});
    Frame();

    ASSERT_EQ(Drawn().Cameras.size(), 3u);
    EXPECT_EQ(Drawn().Cameras[0].Source, &early);
    EXPECT_EQ(Drawn().Cameras[1].Source, &late);
    EXPECT_EQ(Drawn().Cameras[2].Source, &tie);
    EXPECT_EQ(Drawn().Cameras[0].Clear, host::ClearKind::Color);
    EXPECT_EQ(Drawn().Cameras[0].ClearColor, (host::Rgba{0, 0, 0, 1}));
    EXPECT_EQ(Drawn().Cameras[1].Clear, host::ClearKind::DepthOnly);
    EXPECT_EQ(Drawn().Cameras[2].Clear, host::ClearKind::DepthOnly);
    for (const host::CameraPass& pass : Drawn().Cameras) EXPECT_EQ(Drawn().MeshesOf(pass).size(), 1u);

    // With the first camera gone, the next one must take over clearing the colour, or the previous
    // picture would show through. Which camera clears is therefore decided anew for the frame.
    early.SetEnabled(false);
    Frame();
    ASSERT_EQ(Drawn().Cameras.size(), 2u);
    EXPECT_EQ(Drawn().Cameras[0].Source, &late);
    EXPECT_EQ(Drawn().Cameras[0].Clear, host::ClearKind::Color);
}

// Where a world point lands on the screen through a camera pass, in normalised device coordinates.
glm::vec3 Ndc(const host::CameraPass& pass, Vec3 world) {
    // World to view to clip space, then the divide by w, which puts visible points between -1 and
    // 1 on each axis. It needs a point that is not level with the camera, where w would be 0.
    const glm::vec4 clip = Times(pass.Projection, Times(pass.View, glm::vec4(world, 1)));
    return glm::vec3(clip) / clip.w;
}

TEST_F(RenderSceneTest, TheViewAndProjectionPutWhatTheCameraFacesOnScreen) {
    struct Case {
        const char* Name;
        Vec3 CameraPosition;
        Vec3 CameraEuler;
        Vec3 Ahead;  // a point straight ahead of the camera: the screen's centre
        Vec3 Right;  // a point ahead and to the camera's right: right of the centre
        Vec3 Up;     // ahead and above: above the centre
    };
    // Turned 90 degrees about y, the camera faces +x and its right is -z, hence (10, 1, -2).
    // Turned 90 degrees about x, it faces down and the top of the screen is +z, hence (0, 0, 2).
    const Case cases[] = {
        {"looking along +z", {0, 0, -10}, {0, 0, 0}, {0, 0, 0}, {2, 0, 0}, {0, 2, 0}},
        {"turned to +x", {0, 1, 0}, {0, 90, 0}, {10, 1, 0}, {10, 1, -2}, {10, 3, 0}},
        {"looking down", {0, 10, 0}, {90, 0, 0}, {0, 0, 0}, {2, 0, 0}, {0, 0, 2}},
    };
    engine::Camera& camera = AddCamera("Camera");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        camera.Owner().SetPosition(c.CameraPosition);
        camera.Owner().SetEulerAngles(c.CameraEuler);
        Frame();
        ASSERT_EQ(Drawn().Cameras.size(), 1u);
        const host::CameraPass& pass = Drawn().Cameras[0];
        const glm::vec3 ahead = Ndc(pass, c.Ahead);
        EXPECT_NEAR(ahead.x, 0, 1e-4);
        EXPECT_NEAR(ahead.y, 0, 1e-4);
        EXPECT_GT(ahead.z, -1);  // between the near and far planes
        EXPECT_LT(ahead.z, 1);
        // The sign is what matters here; the margin just keeps rounding from passing as a shift.
        // In the first case x is about 2 / 10.26 = 0.19.
        EXPECT_GT(Ndc(pass, c.Right).x, 0.01f);
        EXPECT_GT(Ndc(pass, c.Up).y, 0.01f);
        EXPECT_EQ(pass.Position, (host::Float3{c.CameraPosition.x, c.CameraPosition.y, c.CameraPosition.z}));
    }
}

TEST_F(RenderSceneTest, TheProjectionAndTheCameraRaysFollowTheScreenShape) {
    engine::Camera& camera = AddCamera("Camera");
    // The angle is the vertical one: half of it gives a y scale of 1 / tan(30°) = 1.732 for any
    // screen shape. The x scale is that divided by the aspect, so 0.974 at 1920 by 1080 and 3.079
    // at 1080 by 1920.
    camera.FieldOfView = 60;
    for (const host::ScreenSize size :
         {host::ScreenSize{1920, 1080}, host::ScreenSize{2400, 1080}, host::ScreenSize{1080, 1920}}) {
        SCOPED_TRACE(size.Width);
        host.Renderer.SetSize(size);
        // The frame brings the camera's aspect up to date with the new screen size, so the ray
        // below has to be asked for after it.
        Frame();
        const float aspect = float(size.Width) / float(size.Height);
        EXPECT_FLOAT_EQ(camera.Aspect, aspect);
        EXPECT_EQ(Drawn().Screen, size);
        const host::CameraPass& pass = Drawn().Cameras.at(0);
        EXPECT_EQ(pass.Viewport, (host::ScreenRect{0, 0, float(size.Width), float(size.Height)}));
        const float focal = 1 / std::tan(glm::radians(30.0f));
        EXPECT_NEAR(pass.Projection(1, 1), focal, 1e-5);
        EXPECT_NEAR(pass.Projection(0, 0), focal / aspect, 1e-5);
        // The ray through the right edge of the view meets the right edge of the picture.
        const engine::Ray ray = camera.ViewportPointToRay({1, 0.5f});
        // Any distance along the ray would do, since its points all project to the same place on
        // screen; 20 is simply in front of the camera.
        EXPECT_NEAR(Ndc(pass, ray.Origin + ray.Direction * 20.0f).x, 1, 1e-4);
    }
}

TEST_F(RenderSceneTest, OnlyEnabledRenderersOnActiveObjectsAreDrawn) {
    AddCamera("Camera");
    engine::MeshRenderer& box = AddMesh("Box", "Cube", {0, 0, 0});
    engine::MeshRenderer& ball = AddMesh("Ball", "Sphere", {2, 0, 0});
    Frame();
    EXPECT_NE(DrawOf(box), nullptr);
    EXPECT_EQ(engine.Renderables().MeshRenderers.Count(), 2u);

    struct Step {
        const char* What;
        void (*Do)(engine::MeshRenderer&);
        bool Drawn;
    };
    // The steps build on each other: each "off" step is undone by the one after it, so the order
    // matters.
    const Step steps[] = {
        {"renderer disabled", [](engine::MeshRenderer& r) { r.SetEnabled(false); }, false},
        {"renderer enabled again", [](engine::MeshRenderer& r) { r.SetEnabled(true); }, true},
        {"object deactivated", [](engine::MeshRenderer& r) { r.Owner().SetActive(false); }, false},
        {"object active again", [](engine::MeshRenderer& r) { r.Owner().SetActive(true); }, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.What);
        s.Do(box);
        Frame();
        EXPECT_EQ(DrawOf(box) != nullptr, s.Drawn);
        // The other renderer must stay drawn while the box comes and goes, which catches a removal
        // that drops or skips its neighbour in the registry.
        EXPECT_NE(DrawOf(ball), nullptr);
    }
    engine.Destroy(box.Owner());
    Frame();
    EXPECT_EQ(Drawn().Meshes.size(), 1u);
    // Destroying the object also takes its renderer out of the registry, so the count falls from 2
    // to 1 and no destroyed component is visited.
    EXPECT_EQ(engine.Renderables().MeshRenderers.Count(), 1u);
}

TEST_F(RenderSceneTest, WhatMovesIsDrawnWhereItIsNowAndWhatRestsWhereItWas) {
    AddCamera("Camera", {0, 0, -20});
    engine::Object& rig = engine.CreateObject("Rig");
    engine::Object& arm = engine.CreateObject("Arm", &rig);
    arm.SetLocalPosition({1, 0, 0});
    auto* hand = arm.AddComponent<engine::MeshRenderer>();
    hand->Mesh = "Cube";
    engine::MeshRenderer& rock = AddMesh("Rock", "Cube", {-3, 0, 0});
    struct Step {
        const char* What;
        void (*Move)(engine::Object& rig, engine::Object& arm);
        Vec3 Hand;
    };
    // Each step starts from where the one before left the objects. The turn swings the arm's local
    // (1, 0, 0) to (0, 0, -1), and the rig at (0, 2, 0) makes that (0, 2, -1). With the arm at
    // local (2, 0, 0) it becomes (0, 2, -2).
    const Step steps[] = {
        {"at rest", [](engine::Object&, engine::Object&) {}, {1, 0, 0}},
        {"the parent moved",
         [](engine::Object& r, engine::Object&) {
             r.SetPosition({0, 2, 0});
         },
         {1, 2, 0}},
        {"then at rest again", [](engine::Object&, engine::Object&) {}, {1, 2, 0}},
        {"the parent turned",
         [](engine::Object& r, engine::Object&) {
             r.SetEulerAngles({0, 90, 0});
         },
         {0, 2, -1}},
        {"the object itself moved",
         [](engine::Object&, engine::Object& a) {
             a.SetLocalPosition({2, 0, 0});
         },
         {0, 2, -2}},
        {"moved to another parent",
         [](engine::Object&, engine::Object& a) { a.SetParent(nullptr, false); },
         {2, 0, 0}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.What);
        step.Move(rig, arm);
        Frame();
        ASSERT_NE(DrawOf(*hand), nullptr);
        const Vec3 at = Translation(DrawOf(*hand)->World);
        EXPECT_NEAR(at.x, step.Hand.x, 1e-5);
        EXPECT_NEAR(at.y, step.Hand.y, 1e-5);
        EXPECT_NEAR(at.z, step.Hand.z, 1e-5);
        // The rock never moves during these steps, so a world matrix kept from an earlier frame
        // must still be right, and must not be mixed up with the arm's.
        EXPECT_EQ(Translation(DrawOf(rock)->World), Vec3(-3, 0, 0));
    }
    // A bigger mesh on an object that stays put is culled by its own bounds, not the old mesh's.
    rock.Owner().SetPosition(
        {-22.5f, 0, 0});  // past the view's edge at -20.5: a cube is out, a 10-wide plane in
    Frame();
    EXPECT_EQ(DrawOf(rock), nullptr);
    // Nothing but the mesh changes between the two frames. The plane reaches from -27.5 to -17.5
    // and so crosses the edge at -20.5; bounds worked out again just on movement would miss it.
    rock.Mesh = "Plane";
    Frame();
    EXPECT_NE(DrawOf(rock), nullptr);
}

TEST_F(RenderSceneTest, WhatNoCameraCanSeeIsLeftOut) {
    engine::Camera& camera = AddCamera("Camera", {0, 0, -10});
    // Measured from the camera at z -10, this puts the far plane at z 90, so the cube at 95 is
    // beyond it.
    camera.Far = 100;
    struct Case {
        const char* Name;
        Vec3 Position;
        bool Drawn;
    };
    // The two borderline cases rule out culling by an object's centre: at x -10.6 the centre is
    // 0.34 outside the view's edge, and at z -9.9 it is just 0.1 in front of the camera, yet both
    // cubes must be drawn.
    const Case cases[] = {
        {"ahead", {0, 0, 0}, true},
        {"behind", {0, 0, -20}, false},
        {"beyond the far plane", {0, 0, 95}, false},
        {"far off to the side", {60, 0, 0}, false},
        {"half in at the left edge", {-10.6f, 0, 0}, true},  // the view's half width 10 ahead is 10.26
        {"straddling the near plane", {0, 0, -9.9f}, true},
    };
    for (const Case& c : cases) AddMesh(c.Name, "Cube", c.Position);
    // A mesh whose loader left its bounds empty is never culled.
    auto unbounded = std::make_shared<host::MeshData>(*engine::BuiltinMesh("Cube"));
    // The mesh was copied from the built-in one, so changing its name and bounds does not affect
    // the cubes that share the original.
    unbounded->Name = "Unbounded";
    unbounded->BoundsMin = unbounded->BoundsMax = {};
    // The mesh name is left empty because the data is handed over directly on the next line. The
    // position is 40 units behind the camera, where a cube with real bounds would be culled.
    engine::MeshRenderer& behindButUnbounded = AddMesh("BehindButUnbounded", "", {0, 0, -50});
    behindButUnbounded.SetMeshData(unbounded);
    Frame();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const engine::Object* o = engine.Find(c.Name);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(DrawOf(*o->GetComponent<engine::MeshRenderer>()) != nullptr, c.Drawn);
    }
    EXPECT_NE(DrawOf(behindButUnbounded), nullptr);
}

// Two joints, the second a child of the first; three vertices, skinned to the root, the child, and half each.
std::shared_ptr<host::MeshData> TwoBoneMesh() {
    // Each call builds a new mesh, so two renderers given its result do not share data.
    auto mesh = std::make_shared<host::MeshData>();
    mesh->Name = "TwoBone";
    mesh->Positions = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
    mesh->Normals = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    mesh->Joints = {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}};
    // The weights of a vertex add up to 1. The second vertex follows joint 1 alone, and the third
    // takes half from joint 0 and half from joint 1.
    mesh->Weights = {{1, 0, 0, 0}, {1, 0, 0, 0}, {0.5f, 0.5f, 0, 0}};
    mesh->Indices = {0, 1, 2};
    mesh->Primitives = {{0, 3, -1}};
    mesh->InverseBindMatrices.resize(2);
    // The child joint rests at y 1, so its inverse bind matrix moves a vertex down by 1 into the
    // joint's own space.
    mesh->InverseBindMatrices[1].M[13] = -1;
    // Each entry is the index of that joint's parent, with -1 for the root; the parent comes
    // before its child.
    mesh->JointParents = {-1, 0};
    // These bounds enclose the three vertices. They must not be left empty, because a mesh with
    // empty bounds is never culled and the check behind the camera would then prove nothing about
    // poses.
    mesh->BoundsMin = {0, 0, 0};
    mesh->BoundsMax = {1, 1, 0};
    return mesh;
}

TEST_F(RenderSceneTest, ASkinnedMeshIsDrawnInThePoseItsAnimatorWrote) {
    AddCamera("Camera");
    engine::MeshRenderer& hero = AddMesh("Hero", "", {0, 0, 0});
    hero.SetMeshData(TwoBoneMesh());
    // Giving a renderer its data directly also sets its mesh name to that of the data.
    EXPECT_EQ(hero.Mesh, "TwoBone");
    engine::MeshRenderer& statue = AddMesh("Statue", "", {3, 0, 0});
    statue.SetMeshData(TwoBoneMesh());
    Frame();
    ASSERT_NE(DrawOf(hero), nullptr);
    EXPECT_EQ(DrawOf(hero)->Pose.Count, 0u);  // nothing written yet: the bind pose

    // One matrix per joint: a pose is used when its length matches the mesh's two joints, and the
    // statue's single matrix below does not.
    hero.Pose().resize(2);
    hero.Pose()[1].M[12] = 0.5f;  // the child joint moved half a unit along x
    statue.Pose().resize(1);      // of the wrong length: drawn in its bind pose rather than misread
    Frame();
    const host::MeshDraw* draw = DrawOf(hero);
    ASSERT_NE(draw, nullptr);
    const auto pose = Drawn().PoseOf(*draw);
    ASSERT_EQ(pose.size(), 2u);
    EXPECT_EQ(pose[0], host::Mat4{});
    EXPECT_EQ(pose[1].M[12], 0.5f);
    EXPECT_EQ(DrawOf(statue)->Pose.Count, 0u);

    // Posed meshes are never culled by their bind-pose bounds.
    hero.Owner().SetPosition({0, 0, -30});
    Frame();
    // The hero is now 20 units behind the camera. A pose can move vertices well outside the
    // bind-pose bounds, so those bounds cannot prove that a posed mesh is out of view.
    EXPECT_NE(DrawOf(hero), nullptr);
}

TEST_F(RenderSceneTest, PlayingParticleSystemsAreDrawnWithTheTimeTheyHavePlayed) {
    AddCamera("Camera");
    engine::Object& o = engine.CreateObject("Sparks");
    o.SetPosition({1, 1, 1});
    auto* sparks = o.AddComponent<engine::ParticleSystem>();
    sparks->Duration = 1;
    Run(0.5);
    const host::CameraPass& pass = Drawn().Cameras.at(0);
    ASSERT_EQ(Drawn().ParticlesOf(pass).size(), 1u);
    const host::ParticleDraw& draw = Drawn().ParticlesOf(pass)[0];
    EXPECT_EQ(draw.Source, sparks);
    EXPECT_FLOAT_EQ(draw.Time, 0.5f);  // playing since it was enabled, before the first frame
    EXPECT_EQ(Translation(draw.World), Vec3(1, 1, 1));
    Run(1);  // a one-second effect that does not loop is over
    // 1.5 seconds have now been played against a duration of 1, so the system has stopped and adds
    // no draw, although its object still exists.
    EXPECT_TRUE(Drawn().Particles.empty());
}

TEST_F(RenderSceneTest, TheGlobalVolumeGradesEveryCameraPass) {
    AddCamera("Camera");
    AddCamera("Overlay", {0, 0, -10}, 1);
    engine::Object& local = engine.CreateObject("LocalVolume");
    auto* localVolume = local.AddComponent<engine::PostProcessVolume>();
    // A volume counts as global unless told otherwise, as the second volume below relies on. This
    // one must leave the passes ungraded although its saturation is set.
    localVolume->IsGlobal = false;
    localVolume->Profile().ColorGrading().Saturation = 50;
    Frame();
    EXPECT_FALSE(Drawn().Cameras[0].Grade.Enabled);  // no global volume: neutral

    engine::Object& o = engine.CreateObject("PostProcessing");
    auto* volume = o.AddComponent<engine::PostProcessVolume>();
    volume->Profile().ColorGrading().Saturation = -40;
    Frame();
    for (const host::CameraPass& pass : Drawn().Cameras) {
        EXPECT_TRUE(pass.Grade.Enabled);
        // -40 rather than 50 or a blend of the two: the local volume adds nothing to the global
        // one's grade.
        EXPECT_EQ(pass.Grade.Saturation, -40);
    }
    volume->Profile().ColorGrading().Enabled = false;
    Frame();
    // The volume itself is still enabled and global; switching off its colour grading alone is
    // enough to make the pass neutral again.
    EXPECT_FALSE(Drawn().Cameras[0].Grade.Enabled);
}

TEST_F(RenderSceneTest, AMeshThatCannotBeDrawnIsReportedOnceAndLeftOut) {
    AddCamera("Camera");
    engine::MeshRenderer& broken = AddMesh("Broken", "models/missing.glb", {0, 0, 0});
    engine::MeshRenderer& box = AddMesh("Box", "Cube", {1, 0, 0});
    // Several frames are run on purpose: the missing mesh is met again in each of them, and the
    // single log entry below shows that the report is not repeated.
    Run(1);
    EXPECT_EQ(DrawOf(broken), nullptr);
    EXPECT_NE(DrawOf(box), nullptr);
    EXPECT_EQ(host.Log.Count(host::LogLevel::Error, "models/missing.glb"), 1u);
    // The message names the component and its object as well as the file, so the faulty renderer
    // can be found in a scene.
    EXPECT_TRUE(Logged("MeshRenderer of Broken"));

    // The failure belongs to the mesh name, not to the renderer, so setting a name that loads is
    // enough to recover.
    broken.Mesh = "Cube";  // mended: drawn from the next frame on
    Frame();
    EXPECT_NE(DrawOf(broken), nullptr);
}

TEST_F(RenderSceneTest, TheRendererGetsOneListPerFrameBuiltAfterTheFrameIsDone) {
    AddCamera("Camera");
    engine::MeshRenderer& box = AddMesh("Box", "Cube", {0, 0, 0});
    Run(1);
    // A frame lasts an eighth of a second here, so one second gives 8 frames and 8 lists; a frame
    // drawn twice or skipped would change the count.
    EXPECT_EQ(host.Renderer.FramesDrawn(), 8);
    // The list carries the number of the frame just finished, which shows that it is not one frame
    // behind.
    EXPECT_EQ(Drawn().Frame, engine.GetTime().FrameCount);
    // Destroyed during a frame: gone from that frame's picture, since the list is built after destruction.
    engine.Destroy(box.Owner());
    Frame();
    EXPECT_TRUE(Drawn().Meshes.empty());
}

}  // namespace
