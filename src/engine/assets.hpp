#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>

#include "engine/field_codec.hpp"
#include "host/render_data.hpp"

namespace engine {

// A name of a file under the content folder ("sounds/coin.wav"): relative, '/' between parts, none of them
// empty, "." or "..". Layouts and settings name content; no name may reach outside it.
bool IsContentName(std::string_view name);

// Shared assets by name, loaded once per run: every field naming the same asset holds the same instance.
// An asset type A provides
//   static std::shared_ptr<A> LoadAsset(AssetStore& store, const std::string& name, std::string& error);
// and, when that reads nothing but its own file (no other asset, no engine state), may declare
//   static constexpr bool kLoadsInBackground = true;
// to be loaded on the store's worker thread ahead of need (the asynchronous scene load does so). The store
// itself is used from the main loop only; the worker hands its results over under a lock.
class AssetStore {
public:
    explicit AssetStore(std::filesystem::path contentDir);
    ~AssetStore();
    AssetStore(const AssetStore&) = delete;
    AssetStore& operator=(const AssetStore&) = delete;

    const std::filesystem::path& ContentDir() const { return contentDir_; }

    template <class A>
    std::shared_ptr<A> Get(const std::string& name, std::string& error) {
        auto key = std::make_pair(std::type_index(typeid(A)), name);
        if (auto it = cache_.find(key); it != cache_.end()) return std::static_pointer_cast<A>(it->second);
        if (!IsContentName(name)) {
            error = "\"" + name + "\" is not a file name under the content folder";
            return nullptr;
        }
        std::shared_ptr<void> loaded;
        if (TakeBackground(key, loaded, error)) {  // started earlier: its result, waited for if need be
            if (loaded) cache_[key] = loaded;
            return std::static_pointer_cast<A>(loaded);
        }
        std::shared_ptr<A> asset = A::LoadAsset(*this, name, error);
        if (asset) cache_[key] = asset;
        return asset;
    }
    // Puts an asset in place by hand (tests, generated assets).
    template <class A>
    void Put(const std::string& name, std::shared_ptr<A> asset) {
        cache_[std::make_pair(std::type_index(typeid(A)), name)] = std::move(asset);
    }

    // Starts loading that asset on the worker thread, unless it is loaded or on its way; a later Get takes
    // the result (a fault is reported by that Get, as if it had loaded the asset itself). Names that are
    // not content names are left for Get to refuse.
    template <class A>
    void LoadInBackground(const std::string& name) {
        static_assert(A::kLoadsInBackground,
                      "this asset type reads other assets and loads on the main loop only");
        auto key = std::make_pair(std::type_index(typeid(A)), name);
        if (cache_.count(key) || !IsContentName(name)) return;
        Enqueue(key, [this, name](std::string& error) -> std::shared_ptr<void> {
            return A::LoadAsset(*this, name, error);
        });
    }
    // Background loads asked for and not yet taken by Get, and how many of them are finished.
    std::size_t BackgroundPending() const;
    std::size_t BackgroundFinished() const;
    // Blocks until the worker has nothing left to do.
    void WaitForBackground();

private:
    using Key = std::pair<std::type_index, std::string>;
    struct Worker;
    void Enqueue(const Key& key, std::function<std::shared_ptr<void>(std::string&)> load);
    // True when `key` was loaded in the background: `asset` and `error` are its outcome.
    bool TakeBackground(const Key& key, std::shared_ptr<void>& asset, std::string& error);

    std::filesystem::path contentDir_;
    std::map<Key, std::shared_ptr<void>> cache_;
    std::unique_ptr<Worker> worker_;  // started by the first background load
};

// Starts background loads for the heavy assets a layout file names: models (".glb", also as
// "file.glb#mesh"), textures (".png") and fonts (".ttf", also "file.ttf@size"), found as text values
// anywhere in it. The asynchronous scene load calls it a frame before it builds the scene.
void LoadLayoutAssetsInBackground(AssetStore& store, const Json& layout);

// Reads content/<file> as JSON; false and `error` set when unreadable.
bool ReadJsonFile(const std::filesystem::path& file, Json& out, std::string& error);

// Loads a described record from content/data/<name>.json (e.g. the progress record).
template <class R>
std::shared_ptr<R> LoadRecordAsset(AssetStore& store, const std::string& name, std::string& error);

// A sound, named by its file under content/ ("sounds/coin.wav", "sounds/menu.ogg"): RIFF/WAVE or Ogg
// Vorbis, told apart by the file's first bytes. Its length is read from the file's headers.
struct AudioClip {
    std::string Name;
    std::string Path;  // absolute
    float Length = 0;  // seconds
    static constexpr bool kLoadsInBackground = true;
    static std::shared_ptr<AudioClip> LoadAsset(AssetStore& store, const std::string& name,
                                                std::string& error);
};

// A picture for UI images: a rectangle of a texture, with 9-slice borders for panels (the corners keep
// their size, the edges stretch one way, the middle both). Named by a PNG under content/
// ("sprites/star.png": the whole picture, no borders) or by a sprite file ("sprites/panel.json":
// {"texture": "sprites/ui.png", "rect": [x, y, width, height], "border": [left, top, right, bottom]},
// in pixels of the texture from its top-left corner; "rect" defaults to the whole texture, "border" to
// none).
struct Sprite {
    std::string Name;
    std::string Path;  // of the texture file, absolute
    std::shared_ptr<const host::TextureData> Texture;
    host::Float4 Rect{0, 0, 0, 0};    // x, y, width, height in texture pixels
    host::Float4 Border{0, 0, 0, 0};  // left, top, right, bottom in texture pixels

    // The rectangle in texture coordinates: u0, v0 (top-left), u1, v1 (bottom-right), as host::UiQuad::Uv.
    host::Float4 Uv() const;
    static std::shared_ptr<Sprite> LoadAsset(AssetStore& store, const std::string& name, std::string& error);
};

template <class A>
void FieldCodec<std::shared_ptr<A>>::Load(std::shared_ptr<A>& out, const Json& v, LoadContext& c) {
    out = nullptr;
    if (v.is_null()) return;
    if (!v.is_string()) {
        detail::ExpectError(c, "an asset name", v);
        return;
    }
    std::string error;
    out = c.Assets().Get<A>(v.get<std::string>(), error);
    if (out) return;
    // A name that reaches outside the content folder is a fault of the layout itself; a file that is
    // missing or unreadable is an asset the layout does without.
    if (IsContentName(v.get<std::string>()))
        c.MissingAsset(error);
    else
        c.Error(error);
}

namespace detail {
// A LoadContext for a standalone record file: no object references, errors collected as text.
class RecordFileContext final : public LoadContext {
public:
    RecordFileContext(AssetStore& store, std::string file) : store_(store), file_(std::move(file)) {}
    Object* ResolveObject(const Json& reference) override;
    AssetStore& Assets() override { return store_; }
    void Error(std::string_view message) override;
    void PushField(std::string_view name) override;
    void PopField() override;
    const std::string& Errors() const { return errors_; }

private:
    AssetStore& store_;
    std::string file_;
    std::vector<std::string> fields_;
    std::string errors_;
};
}  // namespace detail

template <class R>
std::shared_ptr<R> LoadRecordAsset(AssetStore& store, const std::string& name, std::string& error) {
    const auto file = store.ContentDir() / "data" / (name + ".json");
    Json j;
    if (!ReadJsonFile(file, j, error)) return nullptr;
    auto record = std::make_shared<R>();
    detail::RecordFileContext context(store, file.string());
    detail::LoadRecord(RecordOf<R>(), record.get(), j, context);
    if (!context.Errors().empty()) {
        error = context.Errors();
        return nullptr;
    }
    return record;
}

}  // namespace engine
