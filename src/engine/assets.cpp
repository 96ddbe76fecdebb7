#include "engine/assets.hpp"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>

namespace engine {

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

std::uint32_t ReadLe32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::uint16_t ReadLe16(const unsigned char* p) { return std::uint16_t(p[0] | p[1] << 8); }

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
            in.seekg(size - 16 + (size & 1), std::ios::cur);
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (byteRate == 0) return false;
            seconds = static_cast<float>(size) / static_cast<float>(byteRate);
            return true;
        } else {
            in.seekg(size + (size & 1), std::ios::cur);
        }
    }
    return false;
}

}  // namespace

std::shared_ptr<AudioClip> AudioClip::LoadAsset(AssetStore& store, const std::string& name, std::string& error) {
    const auto path = store.ContentDir() / name;
    float length = 0;
    if (!WavLength(path, length)) {
        error = "audio clip \"" + name + "\": " + path.string() + " is not a readable WAVE file";
        return nullptr;
    }
    auto clip = std::make_shared<AudioClip>();
    clip->Name = name;
    clip->Path = path.string();
    clip->Length = length;
    return clip;
}

std::shared_ptr<Sprite> Sprite::LoadAsset(AssetStore& store, const std::string& name, std::string& error) {
    const auto path = store.ContentDir() / name;
    if (!std::filesystem::is_regular_file(path)) {
        error = "sprite \"" + name + "\": no file " + path.string();
        return nullptr;
    }
    auto sprite = std::make_shared<Sprite>();
    sprite->Name = name;
    sprite->Path = path.string();
    return sprite;
}

namespace detail {

Object* RecordFileContext::ResolveObject(const Json&) {
    Error("a data file cannot refer to scene objects");
    return nullptr;
}

void RecordFileContext::Error(std::string_view message) {
    std::string field;
    for (const std::string& f : fields_) field += (field.empty() || f[0] == '[') ? f : "." + f;
    if (!errors_.empty()) errors_ += "\n";
    errors_ += file_ + ": " + (field.empty() ? "" : field + ": ") + std::string(message);
}

void RecordFileContext::PushField(std::string_view name) { fields_.emplace_back(name); }
void RecordFileContext::PopField() { fields_.pop_back(); }

}  // namespace detail

}  // namespace engine
