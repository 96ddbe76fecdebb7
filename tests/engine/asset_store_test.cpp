/*
 * Exercises the asset store's background loading. LoadInBackground hands a request to a worker,
 * and a later Get for the same name takes the result or reports the fault the worker met.
 * BackgroundPending counts requests whose result no Get has collected, so it stays up after the
 * worker is done and falls as results are taken. Most tests drive a store directly over the
 * fixture files; the last goes through a whole engine and counts the frames of an asynchronous
 * scene load.
 */
#include "engine/assets.hpp"

#include <gtest/gtest.h>

#include <string>

#include "engine/animation/animator.hpp"
#include "engine/assets/font_asset.hpp"
#include "engine/assets/model_asset.hpp"
#include "engine/assets/texture_asset.hpp"
#include "engine/engine.hpp"
#include "support/engine_fixture.hpp"

namespace {

const std::filesystem::path kFixtures = std::filesystem::path(GAME_BINARY_DIR) / "fixtures";

TEST(AssetStoreBackground, HandsTheWorkersResultToTheNextGetAndSharesIt) {
    engine::AssetStore store(kFixtures);
    store.LoadInBackground<engine::Model>("models/cube.glb");
    store.LoadInBackground<engine::Model>("models/cube.glb");  // asked twice, loaded once
    store.LoadInBackground<engine::Texture>("textures/none.png");
    store.WaitForBackground();
    // The two cube requests merge into one and the missing texture counts as well: 1 + 1 = 2. A
    // load that failed is finished too, and it stays pending so that its error can still be
    // delivered.
    EXPECT_EQ(store.BackgroundPending(), 2u);
    EXPECT_EQ(store.BackgroundFinished(), 2u);

    std::string error;
    const auto model = store.Get<engine::Model>("models/cube.glb", error);
    ASSERT_TRUE(model) << error;
    EXPECT_EQ(store.Get<engine::Model>("models/cube.glb", error).get(), model.get());
    // A fault found in the background is reported by the Get that takes it, as a load there would.
    EXPECT_FALSE(store.Get<engine::Texture>("textures/none.png", error));
    EXPECT_NE(error.find("texture \"textures/none.png\": "), std::string::npos) << error;
    EXPECT_EQ(store.BackgroundPending(), 0u);
    // Loaded already: nothing more to do.
    store.LoadInBackground<engine::Model>("models/cube.glb");
    EXPECT_EQ(store.BackgroundPending(), 0u);
}

TEST(AssetStoreBackground, AGetWaitsForALoadStillUnderWay) {
    engine::AssetStore store(kFixtures);
    store.LoadInBackground<engine::Font>("fonts/DejaVuSans.ttf");
    store.LoadInBackground<engine::Model>("models/two_bone.glb");
    std::string error;
    // Whether the worker has finished or not, the answer is the same.
    const auto model = store.Get<engine::Model>("models/two_bone.glb", error);
    ASSERT_TRUE(model) << error;
    EXPECT_EQ(model->Skeleton.Count(), 2u);
    EXPECT_TRUE(store.Get<engine::Font>("fonts/DejaVuSans.ttf", error)) << error;
}

TEST(AssetStoreBackground, StartsTheHeavyAssetsALayoutNames) {
    engine::AssetStore store(kFixtures);
    // The mesh name carries a "#Cube" part and the font a "@32" size. The model is fetched below
    // by its file alone, while the font keeps its size, because that is part of the name it is
    // stored under.
    const engine::Json layout = engine::Json::parse(R"({
        "objects": [{"name": "Crate", "components": [{"type": "MeshRenderer", "Mesh": "models/cube.glb#Cube",
                                                      "Material": {"Texture": "textures/checker.png"}}]},
                    {"name": "Label", "components": [{"type": "Text", "Font": "fonts/DejaVuSans.ttf@32"}]},
                    {"name": "Other", "components": [{"type": "AudioSource", "Clip": "sounds/coin.wav"},
                                                     {"type": "Image", "Sprite": "../outside.png"}]}]})");
    engine::LoadLayoutAssetsInBackground(store, layout);
    store.WaitForBackground();
    EXPECT_EQ(store.BackgroundPending(),
              3u);  // the model, the texture and the font; no sound, no outside file
    std::string error;
    EXPECT_TRUE(store.Get<engine::Model>("models/cube.glb", error)) << error;
    EXPECT_TRUE(store.Get<engine::Texture>("textures/checker.png", error)) << error;
    EXPECT_TRUE(store.Get<engine::Font>("fonts/DejaVuSans.ttf@32", error)) << error;
    // Reaching zero shows that the three names asked for above are the ones the layout's loads
    // were stored under.
    EXPECT_EQ(store.BackgroundPending(), 0u);
}

class AsyncSceneAssets : public testing_support::ContentFixture {};

TEST_F(AsyncSceneAssets, TheAsynchronousLoadStartsTheScenesModelsAFrameBeforeItBuildsIt) {
    // The engine reads from the fixture's own content directory, not from kFixtures, and copy_file
    // does not create missing parent directories.
    std::filesystem::create_directories(content.Dir() / "models");
    std::filesystem::copy_file(kFixtures / "models/cube.glb", content.Dir() / "models/cube.glb");
    content.Scene("Yard", R"({"objects": [{"name": "Crate", "components": [{"type": "Animator",
                                            "fields": {"Model": "models/cube.glb"}}]}]})");
    const auto op = engine.LoadSceneAsync("Yard");
    Frame();  // the first stage: the model goes to the worker
    EXPECT_EQ(engine.Assets().BackgroundPending(), 1u);
    EXPECT_FALSE(op->IsDone());
    // The limit of five more frames turns a load that never ends into a failed assertion below
    // instead of a hang.
    for (int i = 0; i < 5 && !op->IsDone(); ++i) Frame();
    ASSERT_TRUE(op->IsDone());
    EXPECT_FALSE(op->Failed());
    // The build took the worker's model: the animator holds the one instance the store shares.
    EXPECT_EQ(engine.Assets().BackgroundPending(), 0u);
    std::string error;
    const auto model = engine.Assets().Get<engine::Model>("models/cube.glb", error);
    ASSERT_TRUE(model) << error;
    EXPECT_EQ(engine.Find("Crate")->GetComponent<engine::Animator>()->GetModel().get(), model.get());
}

}  // namespace
