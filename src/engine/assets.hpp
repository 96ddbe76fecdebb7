#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>

#include "engine/field_codec.hpp"

namespace engine {

// A name of a file under the content folder ("sounds/coin.wav"): relative, '/' between parts, none of them
// empty, "." or "..". Layouts and settings name content; no name may reach outside it.
bool IsContentName(std::string_view name);

// Shared assets by name, loaded once per run: every field naming the same asset holds the same instance.
// An asset type A provides
//   static std::shared_ptr<A> LoadAsset(AssetStore& store, const std::string& name, std::string& error);
class AssetStore {
public:
    explicit AssetStore(std::filesystem::path contentDir) : contentDir_(std::move(contentDir)) {}

    const std::filesystem::path& ContentDir() const { return contentDir_; }

    template <class A>
    std::shared_ptr<A> Get(const std::string& name, std::string& error) {
        auto key = std::make_pair(std::type_index(typeid(A)), name);
        if (auto it = cache_.find(key); it != cache_.end()) return std::static_pointer_cast<A>(it->second);
        if (!IsContentName(name)) {
            error = "\"" + name + "\" is not a file name under the content folder";
            return nullptr;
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

private:
    std::filesystem::path contentDir_;
    std::map<std::pair<std::type_index, std::string>, std::shared_ptr<void>> cache_;
};

// Reads content/<file> as JSON; false and `error` set when unreadable.
bool ReadJsonFile(const std::filesystem::path& file, Json& out, std::string& error);

// Loads a described record from content/data/<name>.json (e.g. the progress record).
template <class R>
std::shared_ptr<R> LoadRecordAsset(AssetStore& store, const std::string& name, std::string& error);

// A sound, named by its file under content/ ("sounds/coin.wav"); its length is read from the file.
struct AudioClip {
    std::string Name;
    std::string Path;  // absolute
    float Length = 0;  // seconds
    static std::shared_ptr<AudioClip> LoadAsset(AssetStore& store, const std::string& name, std::string& error);
};

// A picture for images, named by its file under content/ ("sprites/star.png").
struct Sprite {
    std::string Name;
    std::string Path;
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
    if (!out) c.Error(error);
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
