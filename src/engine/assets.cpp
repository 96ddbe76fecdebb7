/*
 * Loads audio clips, sprites and JSON files by content name, and runs background loads on one
 * worker thread. Enqueue files a job and wakes the worker, Run loads it and marks it Done, and
 * TakeBackground hands the outcome to Get and erases the job. The worker's mutex guards the jobs,
 * the queue and the running count, but is released while a load runs. Loaders report a fault by
 * returning null with the reason in `error`.
 */
#include "engine/assets.hpp"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include <vorbis/vorbisfile.h>

#include "engine/assets/font_asset.hpp"
#include "engine/assets/model_asset.hpp"
#include "engine/assets/texture_asset.hpp"

namespace engine {

// Checks the name part by part: "sounds/coin.wav" passes "sounds", then "coin.wav", where no slash
// is left. "a//b" and "a/" both fail on an empty part. A backslash is refused because Windows
// takes it as a separator too.
bool IsContentName(std::string_view name) {
    if (name.empty() || name.front() == '/') return false;
    if (name.find('\\') != std::string_view::npos || name.find('\0') != std::string_view::npos) return false;
    while (true) {
        const std::size_t slash = name.find('/');
        const std::string_view part = name.substr(0, slash);
        if (part.empty() || part == "." || part == "..") return false;
        if (slash == std::string_view::npos) return true;
        name.remove_prefix(slash + 1);
    }
}

bool ReadJsonFile(const std::filesystem::path& file, Json& out, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file.string() + ": cannot be read";
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    // Comments in the file are accepted. With exceptions off, a fault gives a discarded value, so
    // `out` holds no usable JSON when this function returns false.
    out = Json::parse(text.str(), nullptr, /*allow_exceptions=*/false, /*ignore_comments=*/true);
    if (out.is_discarded()) {
        // Parse again for the position of the fault; the exception never leaves this function.
        try {
            const Json again = Json::parse(text.str(), nullptr, true, true);
            (void)again;
        } catch (const Json::exception& e) {  // a parse error, or a number too large for a double
            error = file.string() + ": not valid JSON (" + e.what() + ")";
            return false;
        }
        error = file.string() + ": not valid JSON";
        return false;
    }
    return true;
}

namespace {

// Built byte by byte, so the host's byte order and the pointer's alignment do not matter: 10 27 00
// 00 (hex) gives 0x2710, 10000.
std::uint32_t ReadLe32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
std::uint16_t ReadLe16(const unsigned char* p) {
    return std::uint16_t(p[0] | p[1] << 8);
}

// Length in seconds of a RIFF/WAVE file, from its fmt and data chunks.
bool WavLength(const std::filesystem::path& file, float& seconds) {
    std::ifstream in(file, std::ios::binary);
    unsigned char header[12];
    if (!in.read(reinterpret_cast<char*>(header), 12)) return false;
    if (std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0) return false;
    std::uint32_t byteRate = 0;
    unsigned char chunk[8];
    while (in.read(reinterpret_cast<char*>(chunk), 8)) {
        const std::uint32_t size = ReadLe32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            unsigned char fmt[16];
            if (size < 16 || !in.read(reinterpret_cast<char*>(fmt), 16)) return false;
            byteRate = ReadLe32(fmt + 8);
            (void)ReadLe16(fmt);
            // Chunks are padded to an even length that `size` does not count. Sixteen bytes are
            // already read, so a fmt chunk of 18 skips 2 more.
            in.seekg(size - 16 + (size & 1), std::ios::cur);
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // The rate comes from the fmt chunk, so a data chunk that precedes it cannot be timed.
            if (byteRate == 0) return false;
            // 88200 bytes at 44100 bytes per second are 2 seconds.
            seconds = static_cast<float>(size) / static_cast<float>(byteRate);
            return true;
        } else {
            in.seekg(size + (size & 1), std::ios::cur);
        }
    }
    return false;
}

// Length in seconds of an Ogg Vorbis file: its headers are read and checked, the samples are not decoded.
bool OggLength(const std::filesystem::path& file, float& seconds) {
    OggVorbis_File vorbis;
    if (ov_fopen(file.string().c_str(), &vorbis) != 0) return false;
    // -1 asks for the whole file's length. A failure comes back as a negative code, which the test
    // below refuses; ov_clear runs first so that both returns close the file.
    const double total = ov_time_total(&vorbis, -1);
    ov_clear(&vorbis);
    if (!(total > 0) || !std::isfinite(total)) return false;
    seconds = static_cast<float>(total);
    return true;
}

}  // namespace

std::shared_ptr<AudioClip> AudioClip::LoadAsset(AssetStore& store, const std::string& name,
                                                std::string& error) {
    const auto path = store.ContentDir() / name;
    // Told apart by their first bytes, not by the name's ending.
    char magic[4] = {};
    // A missing or very short file leaves zeros in `magic`, so it goes on to WavLength, which
    // fails and produces the error.
    std::ifstream(path, std::ios::binary).read(magic, 4);
    const bool ogg = std::memcmp(magic, "OggS", 4) == 0;
    float length = 0;
    if (ogg ? !OggLength(path, length) : !WavLength(path, length)) {
        error = "audio clip \"" + name + "\": " + path.string() +
                (ogg ? " is not a readable Ogg Vorbis file" : " is not a readable WAVE or Ogg Vorbis file");
        return nullptr;
    }
    auto clip = std::make_shared<AudioClip>();
    clip->Name = name;
    clip->Path = path.string();
    clip->Length = length;
    return clip;
}

// ---- the store and its worker ------------------------------------------------------------------------

struct AssetStore::Worker {
    // Enqueue sets Load, Run moves it out and later fills Result or Error together with Done, and
    // TakeBackground erases the job.
    struct Job {
        std::function<std::shared_ptr<void>(std::string&)> Load;
        bool Done = false;
        std::shared_ptr<void> Result;
        std::string Error;
    };
    std::mutex Mutex;
    // Serves both directions: new work or Stopping wakes the worker, a finished job wakes the
    // waiters. Hence notify_all, and a predicate on each wait.
    std::condition_variable Changed;
    std::map<Key, Job> Jobs;  // asked for and not yet taken by Get
    std::deque<Key> Queue;    // not yet started, in the order asked
    // Loads off the queue but not finished; without it an empty queue would look idle during the
    // last load.
    int Running = 0;
    bool Stopping = false;
    std::thread Thread;

    void Run() {
        std::unique_lock lock(Mutex);
        for (;;) {
            Changed.wait(lock, [&] { return Stopping || !Queue.empty(); });
            // Tested before the queue, so stopping drops the jobs not yet started; a load in
            // progress still runs to its end.
            if (Stopping) return;
            Job& job = Jobs.at(Queue.front());  // stays put: Get waits for Done before it erases
            Queue.pop_front();
            ++Running;
            // Moved out under the lock so that the load can run without it, and the main loop can
            // go on queueing meanwhile. `job` stays valid, since inserting into a map does not
            // move its other entries.
            auto load = std::move(job.Load);
            lock.unlock();
            std::string error;
            std::shared_ptr<void> result = load(error);
            lock.lock();
            job.Result = std::move(result);
            job.Error = std::move(error);
            job.Done = true;
            --Running;
            Changed.notify_all();
        }
    }
};

AssetStore::AssetStore(std::filesystem::path contentDir) : contentDir_(std::move(contentDir)) {}

AssetStore::~AssetStore() {
    if (!worker_) return;
    {
        // Set under the lock, or the worker could miss the wake-up between testing its condition
        // and going to sleep. The join must then finish before the members go, as a running load
        // still uses this store.
        std::lock_guard lock(worker_->Mutex);
        worker_->Stopping = true;
    }
    worker_->Changed.notify_all();
    worker_->Thread.join();
}

void AssetStore::Enqueue(const Key& key, std::function<std::shared_ptr<void>(std::string&)> load) {
    if (!worker_) {
        worker_ = std::make_unique<Worker>();
        worker_->Thread = std::thread([w = worker_.get()] { w->Run(); });
    }
    {
        std::lock_guard lock(worker_->Mutex);
        // A key must not be queued twice: once Get had erased the job, the second queue entry
        // would make Jobs.at throw on the worker.
        if (worker_->Jobs.count(key)) return;
        worker_->Jobs[key].Load = std::move(load);
        worker_->Queue.push_back(key);
    }
    worker_->Changed.notify_all();
}

// True means that a job existed, not that it succeeded: a failed load gives true with a null
// `asset` and its error, so Get does not load again in the same call. As the job is erased either
// way, a later Get after a failure tries afresh.
bool AssetStore::TakeBackground(const Key& key, std::shared_ptr<void>& asset, std::string& error) {
    if (!worker_) return false;
    std::unique_lock lock(worker_->Mutex);
    const auto it = worker_->Jobs.find(key);
    if (it == worker_->Jobs.end()) return false;
    // The worker goes in queue order, so this can also wait for jobs ahead of this one.
    worker_->Changed.wait(lock, [&] { return it->second.Done; });
    asset = std::move(it->second.Result);
    if (!asset) error = std::move(it->second.Error);
    worker_->Jobs.erase(it);
    return true;
}

std::size_t AssetStore::BackgroundPending() const {
    if (!worker_) return 0;
    std::lock_guard lock(worker_->Mutex);
    return worker_->Jobs.size();
}

std::size_t AssetStore::BackgroundFinished() const {
    if (!worker_) return 0;
    std::lock_guard lock(worker_->Mutex);
    std::size_t done = 0;
    for (const auto& [key, job] : worker_->Jobs) done += job.Done ? 1 : 0;
    return done;
}

void AssetStore::WaitForBackground() {
    if (!worker_) return;
    std::unique_lock lock(worker_->Mutex);
    // Finished results stay in Jobs until Get takes them.
    worker_->Changed.wait(lock, [&] { return worker_->Queue.empty() && worker_->Running == 0; });
}

namespace {

bool EndsWith(std::string_view s, std::string_view end) {
    return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

void StartLoadsOf(AssetStore& store, const Json& value, int depth) {
    if (depth > 64) return;  // layouts are checked for runaway nests where they are built
    if (value.is_object() || value.is_array()) {
        for (const Json& item : value) StartLoadsOf(store, item, depth + 1);
        return;
    }
    if (!value.is_string()) return;
    const std::string& text = value.get_ref<const std::string&>();
    const std::string file = text.substr(0, text.find('#'));
    if (EndsWith(file, ".glb")) {
        // The mesh part is cut off, so "hero.glb#Cap" and "hero.glb#Body" share one load of
        // "hero.glb".
        store.LoadInBackground<Model>(file);
    } else if (EndsWith(text, ".png")) {
        store.LoadInBackground<Texture>(text);
    } else if (EndsWith(text.substr(0, text.rfind('@')), ".ttf")) {
        // The ending is tested without the size, but the whole text is the asset's name:
        // "ui.ttf@32" and "ui.ttf@48" are separate loads.
        store.LoadInBackground<Font>(text);
    }
}

}  // namespace

void LoadLayoutAssetsInBackground(AssetStore& store, const Json& layout) {
    StartLoadsOf(store, layout, 0);
}

// ---- sprites ------------------------------------------------------------------------------------------

host::Float4 Sprite::Uv() const {
    // Falls back to the full range, which also avoids dividing by zero.
    if (!Texture || Texture->Width <= 0 || Texture->Height <= 0) return {0, 0, 1, 1};
    const float w = static_cast<float>(Texture->Width), h = static_cast<float>(Texture->Height);
    // A rect of 64, 0, 64, 32 on a 128x64 texture gives 0.5, 0, 1, 0.5.
    return {Rect.X / w, Rect.Y / h, (Rect.X + Rect.Z) / w, (Rect.Y + Rect.W) / h};
}

namespace {

// An absent key succeeds and leaves `out` as it was, so the caller sets the default beforehand.
bool ReadFour(const Json& sprite, const char* key, host::Float4& out, std::string& error) {
    if (!sprite.contains(key)) return true;
    const Json& v = sprite[key];
    if (!v.is_array() || v.size() != 4 || !std::all_of(v.begin(), v.end(), [](const Json& n) {
            return n.is_number() && n.get<double>() >= 0 && n.get<double>() <= kMaxTextureSide;
        })) {
        error = std::string("\"") + key + "\" must be four numbers of pixels, 0 to " +
                std::to_string(kMaxTextureSide);
        return false;
    }
    out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v[3].get<float>()};
    return true;
}

}  // namespace

std::shared_ptr<Sprite> Sprite::LoadAsset(AssetStore& store, const std::string& name, std::string& error) {
    const auto fail = [&](const std::string& what) {
        error = "sprite \"" + name + "\": " + what;
        return nullptr;
    };
    auto sprite = std::make_shared<Sprite>();
    sprite->Name = name;
    std::string textureName = name;
    Json file;
    const bool described = EndsWith(name, ".json");
    if (described) {
        std::string why;
        if (!ReadJsonFile(store.ContentDir() / name, file, why)) return fail(why);
        if (!file.is_object()) return fail("expected an object with \"texture\"");
        for (const auto& [key, value] : file.items()) {
            // Refusing other keys turns a misspelt "border" into an error instead of a panel
            // without borders.
            if (key != "texture" && key != "rect" && key != "border" && key != "notes") {
                return fail("unknown key \"" + key + "\" (expected \"texture\", \"rect\", \"border\")");
            }
        }
        if (!file.contains("texture") || !file["texture"].is_string()) {
            return fail("needs a \"texture\": the name of a PNG under the content folder");
        }
        textureName = file["texture"].get<std::string>();
    }
    std::string why;
    sprite->Texture = LoadTextureData(store, textureName, why);
    if (!sprite->Texture) return fail(why);
    sprite->Path = (store.ContentDir() / textureName).string();
    const float w = static_cast<float>(sprite->Texture->Width),
                h = static_cast<float>(sprite->Texture->Height);
    sprite->Rect = {0, 0, w, h};
    if (described) {
        if (!ReadFour(file, "rect", sprite->Rect, why) || !ReadFour(file, "border", sprite->Border, why))
            return fail(why);
        const host::Float4& r = sprite->Rect;
        // ReadFour has already refused negatives. On a texture 128 wide, x 100 with width 40 ends
        // at 140 and fails.
        if (!(r.Z > 0) || !(r.W > 0) || r.X + r.Z > w || r.Y + r.W > h) {
            return fail("\"rect\" must lie inside the " + std::to_string(sprite->Texture->Width) + "x" +
                        std::to_string(sprite->Texture->Height) + " texture and not be empty");
        }
        const host::Float4& b = sprite->Border;
        // Opposite borders may meet but not overlap: left 20 and right 20 need a rect at least 40
        // wide.
        if (b.X + b.Z > r.Z || b.Y + b.W > r.W) return fail("\"border\" is wider or taller than \"rect\"");
    }
    return sprite;
}

namespace detail {

Object* RecordFileContext::ResolveObject(const Json&) {
    Error("a data file cannot refer to scene objects");
    return nullptr;
}

// Joins the open fields into a path: "items", "[2]", "price" become "items[2].price". Messages
// pile up one per line, and LoadRecordAsset rejects the record if there are any.
void RecordFileContext::Error(std::string_view message) {
    std::string field;
    for (const std::string& f : fields_) field += (field.empty() || f[0] == '[') ? f : "." + f;
    if (!errors_.empty()) errors_ += "\n";
    errors_ += file_ + ": " + (field.empty() ? "" : field + ": ") + std::string(message);
}

// Each push needs its pop, or later errors would name the wrong field.
void RecordFileContext::PushField(std::string_view name) {
    fields_.emplace_back(name);
}
void RecordFileContext::PopField() {
    fields_.pop_back();
}

}  // namespace detail

}  // namespace engine
