/*
 * Writes a played session as a JSON recording, reads such a recording back, and judges whether a
 * replay came out the same. While the game runs, SessionRecorder gathers steps, noting for a frame
 * just what changed since the one before, and TranscriptDigest folds the log and sound lines into
 * a running hash; Finish joins both with the end state in a single file. On the way back
 * ReadRecording, ParseRecording and RecordingReader check the file, its JSON and its parts in turn
 * and fill a Recording. CompareReplay then holds a replay's digest and end state against the
 * recorded ones. Writer and reader share key names, pointer kinds, hash text and canvas scaling,
 * so a change on one side needs the same on the other.
 */
#include "session.hpp"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/components/canvas.hpp"
#include "engine/ui/canvas_layout.hpp"
#include "game_app.hpp"
#include "state/game_manager.hpp"

namespace runner {

namespace {

// The 64-bit FNV prime. Together with the start value 14695981039346656037 used further down it
// fixes the hashes a recording holds, so changing either makes existing recordings fail to match.
constexpr std::uint64_t kFnvPrime = 1099511628211ull;

// FNV-1a: xor a byte in, then multiply, with the product wrapping at 64 bits. It works byte by
// byte, so mixing "ab" gives the same hash as mixing "a" and then "b"; the digest and the file
// reading below rely on that to hash in pieces.
void Mix(std::uint64_t& hash, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * kFnvPrime;
}

// Zero padding keeps the text at 16 digits, the length FromHex insists on: 255 becomes
// 00000000000000ff. The 17th byte is for the terminator.
std::string Hex(std::uint64_t v) {
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, v);
    return text;
}

// Accepts just the form Hex writes: exactly 16 digits, lower case, so "FF" or a shortened hash is
// refused. After a bad digit `out` holds the part read so far and must not be used.
bool FromHex(const Json& v, std::uint64_t& out) {
    if (!v.is_string() || v.get_ref<const std::string&>().size() != 16) return false;
    const std::string& text = v.get_ref<const std::string&>();
    out = 0;
    for (const char c : text) {
        int d = -1;
        if (c >= '0' && c <= '9') d = c - '0';
        if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        if (d < 0) return false;
        // Earlier digits move up four bits to make room: "1f" gives 1, then 16 | 15 = 31. Sixteen
        // digits fill the 64 bits exactly, so nothing is shifted out.
        out = out << 4 | static_cast<std::uint64_t>(d);
    }
    return true;
}

std::int64_t Nanoseconds(std::chrono::system_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

// Where the system clock ticks more coarsely than a nanosecond, the cast cuts the rest off. A time
// written by Nanoseconds is a whole number of ticks, so it comes back unchanged.
std::chrono::system_clock::time_point FromNanoseconds(std::int64_t ns) {
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::nanoseconds(ns)));
}

// Indexed by host::PointerKind when writing, and the index is cast back to that type when reading,
// so the order here must follow the enum's values.
constexpr const char* kPointerKinds[] = {"down", "move", "up"};

// Both directions, CanvasPoint and ScreenPoint, take their scaling from here; if one used another
// scaling, recorded points would come back at different pixels.
engine::ui::CanvasScaling DefaultScaling(host::ScreenSize screen) {
    const engine::Canvas defaults;  // the reference resolution and scaling of a canvas left as it is
    return engine::ui::ScalingOf(defaults, screen);
}

// Reads the parts of a recording, each fault naming where it is.
class RecordingReader {
public:
    // Holds references to the caller's recording and error text, so both must outlive the reader.
    // Parts are stored as they are read: after a failure the recording is half filled and just the
    // error text counts.
    RecordingReader(Recording& out, std::string& error) : out_(out), error_(error) {}

    bool Read(const Json& doc) {
        if (!doc.is_object() || !doc.contains("recording"))
            return Fail("", "a recording is an object with \"recording\"");
        for (const auto& [key, value] : doc.items()) {
            if (key != "recording") return Fail("", "unknown key \"" + key + "\" beside \"recording\"");
        }
        const Json& r = doc["recording"];
        if (!r.is_object()) return Fail("", "\"recording\" must be an object");
        // "online" is the one optional part; the other four are demanded below. Unknown keys are
        // refused, so a misspelt one is reported instead of being silently ignored.
        static const char* const kKeys[] = {"format", "start", "steps", "end", "online"};
        for (const auto& [key, value] : r.items()) {
            if (std::find_if(std::begin(kKeys), std::end(kKeys), [&](const char* k) { return key == k; }) ==
                std::end(kKeys))
                return Fail("", "unknown key \"" + key + "\"");
        }
        // The format is compared before the missing parts are looked for, so a recording in
        // another format is reported as that and not as lacking some key.
        if (!r.contains("format") || !r["format"].is_number_integer())
            return Fail("", "\"format\" must be the format's number");
        if (r["format"].get<std::int64_t>() != kRecordingFormat) {
            return Fail("", "it is in format " + r["format"].dump() + "; this build plays format " +
                                std::to_string(kRecordingFormat));
        }
        for (const char* key : {"format", "start", "steps", "end"}) {
            if (!r.contains(key)) return Fail("", std::string("needs \"") + key + "\"");
        }
        if (r.contains("online")) out_.Online = r["online"];  // read by the replay's online services
        // The && stops at the first fault, so the error text is that of the earliest bad part and
        // no later part overwrites it.
        return Start(r["start"]) && Steps(r["steps"]) && End(r["end"]);
    }

private:
    // Returns false so that a check can end with "return Fail(...)". With `where` as "step 3" the
    // text reads "step 3: ..."; with an empty one it stands alone.
    bool Fail(const std::string& where, const std::string& text) {
        error_ = where.empty() ? text : where + ": " + text;
        return false;
    }

    // Callers make sure `o` is an object first. On false, `unknown` names the first key that is
    // not in the list, for the caller's message.
    static bool Known(const Json& o, std::initializer_list<const char*> keys, std::string& unknown) {
        for (const auto& [key, value] : o.items()) {
            bool known = false;
            for (const char* k : keys) known = known || key == k;
            if (!known) {
                unknown = key;
                return false;
            }
        }
        return true;
    }

    // A missing key and a value that is not text both give false and leave `out` as it was, so an
    // optional text needs a contains() check before the call, as "device" does.
    static bool Text(const Json& o, const char* key, std::string& out) {
        const auto it = o.find(key);
        if (it == o.end() || !it->is_string()) return false;
        out = it->get<std::string>();
        return true;
    }

    static bool Screen(const Json& v, host::ScreenSize& out) {
        if (!v.is_array() || v.size() != 2 || !v[0].is_number_integer() || !v[1].is_number_integer())
            return false;
        out = {v[0].get<int>(), v[1].get<int>()};
        return out.Width >= 16 && out.Width <= 16384 && out.Height >= 16 && out.Height <= 16384;
    }

    // A list of pairs, unlike a JSON object, keeps the order and can hold a name twice. Pairs are
    // appended, so those before a bad one stay in `out`.
    static bool Pairs(const Json& v, std::vector<std::pair<std::string, std::string>>& out) {
        if (!v.is_array()) return false;
        for (const Json& p : v) {
            if (!p.is_array() || p.size() != 2 || !p[0].is_string() || !p[1].is_string()) return false;
            out.emplace_back(p[0].get<std::string>(), p[1].get<std::string>());
        }
        return true;
    }

    bool Start(const Json& s) {
        const std::string where = "start";
        std::string unknown;
        if (!s.is_object()) return Fail(where, "must be an object");
        if (!Known(s,
                   {"scene", "screen", "settings", "prefs", "clock", "utc", "device", "ad-viewer", "content",
                    "mission"},
                   unknown))
            return Fail(where, "unknown key \"" + unknown + "\"");
        SessionStart& start = out_.Start;
        // A scene's name, never a path: the recording comes from outside.
        if (!Text(s, "scene", start.Scene) || start.Scene.empty() || start.Scene.size() > 128 ||
            start.Scene.front() == '.' || !std::all_of(start.Scene.begin(), start.Scene.end(), [](char c) {
                // Spaces and control characters are refused, and so are bytes outside ASCII: they
                // are negative where char is signed and above 0x7f where it is not.
                return c > ' ' && c < 0x7f && c != '/' && c != '\\';
            }))
            return Fail(where, "\"scene\" must name the scene it started in");
        if (!s.contains("screen") || !Screen(s["screen"], start.Screen))
            return Fail(where, "\"screen\" must be [width, height] in pixels, each 16 to 16384");
        if (!s.contains("settings") || !Pairs(s["settings"], start.Settings))
            return Fail(where, "\"settings\" must be a list of [name, value] texts");
        if (!s.contains("prefs") || !Pairs(s["prefs"], start.Prefs))
            return Fail(where, "\"prefs\" must be a list of [key, value] texts");
        // Optional: the recorder leaves it out when the session's Mission is negative, and the
        // field then keeps its default. The range is checked on 64 bits before the narrowing to
        // int, so 4294967297 is refused rather than read as 1.
        if (s.contains("mission")) {
            if (!s["mission"].is_number_integer() || s["mission"].get<std::int64_t>() < 0 ||
                s["mission"].get<std::int64_t>() > 1000)
                return Fail(where, "\"mission\" must be a level number from 0 to 1000");
            start.Mission = s["mission"].get<int>();
        }
        // This number is what counts. The "utc" text the recorder writes beside it is an accepted
        // key that is not read, there for people looking into the file.
        if (!s.contains("clock") || !s["clock"].is_number_integer())
            return Fail(where, "\"clock\" must be the UTC clock in nanoseconds since 1970");
        start.Clock = FromNanoseconds(s["clock"].get<std::int64_t>());
        // "device" may be missing, as may either of its texts; an empty object stands in for it,
        // so the same checks serve both cases.
        const Json device = s.value("device", Json::object());
        if (!device.is_object() || !Known(device, {"model", "system"}, unknown) ||
            (device.contains("model") && !Text(device, "model", start.DeviceModel)) ||
            (device.contains("system") && !Text(device, "system", start.DeviceSystem)))
            return Fail(where, "\"device\" must be {\"model\": text, \"system\": text}");
        if (!Text(s, "ad-viewer", start.AdViewer) ||
            (start.AdViewer != "watch" && start.AdViewer != "person"))
            return Fail(where, "\"ad-viewer\" must be \"watch\" or \"person\"");
        const auto content = s.find("content");
        if (content == s.end() || !content->is_object())
            return Fail(where, "\"content\" must map each content file to its hash");
        for (const auto& [file, hash] : content->items()) {
            if (!hash.is_string()) return Fail(where, "\"content\": the hash of " + file + " must be text");
            start.Content.emplace(file, hash.get<std::string>());
        }
        return true;
    }

    // Steps are numbered from 0 in messages, and "app" and "track" steps count too, so "step 12"
    // need not be the twelfth frame.
    bool Steps(const Json& steps) {
        if (!steps.is_array()) return Fail("steps", "must be a list");
        std::size_t index = 0;
        for (const Json& s : steps) {
            RecordedStep step;
            if (!Step(s, "step " + std::to_string(index++), step)) return false;
            out_.Steps.push_back(std::move(step));
        }
        return true;
    }

    // Serves both the bare number and "dt". The messages of its callers spell the limit out as
    // 86400, so they have to change along with kMaxTrackSeconds.
    static bool Seconds(const Json& v, double& out) {
        if (!v.is_number()) return false;
        out = v.get<double>();
        return std::isfinite(out) && out >= 0 && out <= kMaxTrackSeconds;
    }

    // A step has one of four shapes: a bare number, an "app" event, a "track" event, or an object
    // with "dt" and whatever changed in that frame. Step.Type is set for "app" and "track" alone;
    // a frame keeps the struct's default.
    bool Step(const Json& s, const std::string& where, RecordedStep& step) {
        if (s.is_number()) {  // a frame that read nothing new
            if (!Seconds(s, step.Seconds)) return Fail(where, "a frame's time must be 0 to 86400 seconds");
            return true;
        }
        if (!s.is_object()) return Fail(where, "must be a frame's seconds or an object");
        std::string unknown;
        if (s.contains("app")) {
            if (s.size() != 1) return Fail(where, "an \"app\" step has nothing else");
            // No type check is needed: a JSON value that is not text is unequal to all three words
            // and ends in the refusal, which prints it.
            const Json& what = s["app"];
            if (what == "background")
                step.Type = RecordedStep::Kind::Background;
            else if (what == "foreground")
                step.Type = RecordedStep::Kind::Foreground;
            else if (what == "quit")
                step.Type = RecordedStep::Kind::Quit;
            else
                return Fail(where, "\"app\" is " + what.dump() + ", not background, foreground or quit");
            return true;
        }
        if (s.contains("track")) {
            if (s.size() != 1) return Fail(where, "a \"track\" step has nothing else");
            step.Type = RecordedStep::Kind::Track;
            std::string error;
            // ParseTrackEvent takes text, so the parsed value is turned back into text for it. Its
            // own error is passed on with the step's number in front.
            if (!ParseTrackEvent(s["track"].dump(), step.Event, error)) return Fail(where, error);
            return true;
        }
        // Of these keys "dt" alone is required. The recorder leaves the others out when there is
        // nothing to tell, so a missing key is not a fault.
        if (!Known(s, {"dt", "axes", "held", "down", "pointers", "clock", "screen", "ad"}, unknown))
            return Fail(where, "unknown key \"" + unknown + "\"");
        if (!s.contains("dt") || !Seconds(s["dt"], step.Seconds))
            return Fail(where, "\"dt\" must be the frame's time, 0 to 86400 seconds");
        if (const auto axes = s.find("axes"); axes != s.end()) {
            if (!axes->is_object()) return Fail(where, "\"axes\" must map axis names to values");
            for (const auto& [name, value] : axes->items()) {
                const bool printable =
                    !name.empty() && name.size() <= 64 &&
                    std::all_of(name.begin(), name.end(), [](char c) { return c >= ' ' && c < 0x7f; });
                if (!printable) return Fail(where, "\"axes\": " + Json(name).dump() + " is no axis name");
                // Written as a negated <= so that a NaN, which compares false with everything,
                // would be refused as well.
                if (!value.is_number() || !(std::fabs(value.get<double>()) <= 1e6))
                    return Fail(where, "\"axes\": the value of \"" + name + "\" must be a number");
                step.Axes.emplace_back(name, value.get<float>());
            }
        }
        // A missing "held" and an empty list differ: missing means the keys are as they were,
        // while [] means that the last one was let go. That is why Held is assigned just when the
        // key is there, after a local mask has been filled.
        if (s.contains("held")) {
            std::uint32_t held = 0;
            if (!Keys(s["held"], where, "held", held)) return false;
            step.Held = held;
        }
        if (s.contains("down") && !Keys(s["down"], where, "down", step.Down)) return false;
        if (const auto pointers = s.find("pointers"); pointers != s.end()) {
            if (!pointers->is_array()) return Fail(where, "\"pointers\" must be a list");
            for (const Json& p : *pointers) {
                RecordedStep::Pointer pointer;
                if (!Pointer(p, pointer))
                    return Fail(where,
                                "\"pointers\": " + p.dump() +
                                    " is not [id, \"down\"|\"move\"|\"up\", x, y] (and the pixels x, y)");
                step.Pointers.push_back(pointer);
            }
        }
        // Like "screen" below, this is written when the value differs from the one before, so an
        // unset Clock means the clock still stands where it last did.
        if (const auto clock = s.find("clock"); clock != s.end()) {
            if (!clock->is_number_integer())
                return Fail(where, "\"clock\" must be the UTC clock in nanoseconds since 1970");
            step.Clock = FromNanoseconds(clock->get<std::int64_t>());
        }
        if (const auto screen = s.find("screen"); screen != s.end()) {
            host::ScreenSize size;
            if (!Screen(*screen, size))
                return Fail(where, "\"screen\" must be [width, height], each 16 to 16384");
            step.Screen = size;
        }
        // Hands are kept in the order they were made, and a hand may appear more than once.
        if (const auto hands = s.find("ad"); hands != s.end()) {
            if (!hands->is_array()) return Fail(where, "\"ad\" must be a list of hands");
            for (const Json& h : *hands) {
                if (!h.is_string() ||
                    std::find(kAdHands.begin(), kAdHands.end(), h.get<std::string>()) == kAdHands.end())
                    return Fail(where, "\"ad\": " + h.dump() + " is not close, skip or click");
                step.Hands.push_back(h.get<std::string>());
            }
        }
        return true;
    }

    // Turns key names into a mask with the bit of each key's code set: the code 3 sets the value
    // 8. The names are ORed in, so a repeated one changes nothing. The shift needs codes below 32.
    // The `keys` lambda in SessionRecorder::Frame is the inverse.
    bool Keys(const Json& v, const std::string& where, const char* key, std::uint32_t& out) {
        if (!v.is_array()) return Fail(where, std::string("\"") + key + "\" must be a list of key names");
        for (const Json& k : v) {
            host::KeyCode code{};
            if (!k.is_string() || !host::ParseKeyCode(k.get<std::string>(), code))
                return Fail(where,
                            std::string("\"") + key + "\": " + k.dump() + " is no key this build reads");
            out |= 1u << static_cast<unsigned>(code);
        }
        return true;
    }

    // Four elements are id, kind and a canvas point; six add the screen pixels, which the recorder
    // appends when the canvas point alone would not convert back to them.
    static bool Pointer(const Json& p, RecordedStep::Pointer& out) {
        if (!p.is_array() || (p.size() != 4 && p.size() != 6) || !p[0].is_number_integer() ||
            !p[1].is_string())
            return false;
        const std::int64_t id = p[0].get<std::int64_t>();
        if (id < 0 || id > kMaxPointerId) return false;
        out.Id = static_cast<int>(id);
        const std::string kind = p[1].get<std::string>();
        // An unknown kind is reported at the very end, when `out` has already been filled in part;
        // the caller drops the pointer on false.
        bool known = false;
        for (int k = 0; k < 3; ++k) {
            if (kind == kPointerKinds[k]) {
                out.Kind = static_cast<host::PointerKind>(k);
                known = true;
            }
        }
        for (std::size_t i = 2; i < p.size(); ++i) {
            // Starting at 2 covers x and y and, where present, both pixels, all under one limit.
            // It has to come before the reads below, which take the elements to be numbers.
            if (!p[i].is_number() || !(std::fabs(p[i].get<double>()) <= kMaxCanvasUnits * 16)) return false;
        }
        out.X = p[2].get<float>();
        out.Y = p[3].get<float>();
        if (p.size() == 6) {
            out.ScreenX = p[4].get<float>();
            out.ScreenY = p[5].get<float>();
        }
        return known;
    }

    // The end state goes into a RunEnd, while line count, hash and checkpoints go into the
    // Recording itself, since CompareReplay gets the replay's counterparts from a
    // TranscriptDigest.
    bool End(const Json& e) {
        const std::string where = "end";
        std::string unknown;
        if (!e.is_object()) return Fail(where, "must be an object");
        if (!Known(e, {"frames", "scene", "quit", "lines", "hash", "checkpoints", "progress", "preferences"},
                   unknown))
            return Fail(where, "unknown key \"" + unknown + "\"");
        RunEnd& end = out_.End;
        if (!e.contains("frames") || !e["frames"].is_number_integer())
            return Fail(where, "\"frames\" must be the number of frames played");
        end.Frames = e["frames"].get<std::int64_t>();
        if (!Text(e, "scene", end.Scene)) return Fail(where, "\"scene\" must name the scene it ended in");
        if (!e.contains("quit") || !e["quit"].is_boolean())
            return Fail(where, "\"quit\" must be true or false");
        end.Quit = e["quit"].get<bool>();
        // The parser keeps whole numbers from 0 up as unsigned, so this test refuses negative and
        // fractional counts in one go.
        if (!e.contains("lines") || !e["lines"].is_number_unsigned())
            return Fail(where, "\"lines\" must count the transcript's lines");
        out_.Lines = e["lines"].get<std::uint64_t>();
        if (!e.contains("hash") || !FromHex(e["hash"], out_.Hash))
            return Fail(where, "\"hash\" must be the transcript's hash (16 hexadecimal digits)");
        const auto checkpoints = e.find("checkpoints");
        if (checkpoints == e.end() || !checkpoints->is_array())
            return Fail(where, "\"checkpoints\" must be a list of [frame, lines, hash]");
        // The order is kept as written, because CompareReplay sets the recorded and the replayed
        // checkpoints side by side by index.
        for (const Json& c : *checkpoints) {
            TranscriptDigest::Checkpoint point;
            if (!c.is_array() || c.size() != 3 || !c[0].is_number_integer() || !c[1].is_number_unsigned() ||
                !FromHex(c[2], point.Hash))
                return Fail(where, "\"checkpoints\": " + c.dump() + " is not [frame, lines, hash]");
            point.Frame = c[0].get<std::int64_t>();
            point.Lines = c[1].get<std::uint64_t>();
            out_.Checkpoints.push_back(point);
        }
        if (!Text(e, "progress", end.Progress))
            return Fail(where, "\"progress\" must be the progress record");
        const auto prefs = e.find("preferences");
        if (prefs == e.end() || !prefs->is_array())
            return Fail(where, "\"preferences\" must be a list of lines");
        for (const Json& line : *prefs) {
            if (!line.is_string()) return Fail(where, "\"preferences\" must be a list of lines");
            end.Preferences.push_back(line.get<std::string>());
        }
        return true;
    }

    Recording& out_;
    std::string& error_;
};

}  // namespace

// This text is hashed as part of a transcript line, so its wording is part of the recording
// format. Times count to the millisecond: 1.2341 and 1.2344 both read 1.234 and hash alike.
std::string Stamp(std::int64_t frame, double time, double realTime) {
    char stamp[96];
    std::snprintf(stamp, sizeof stamp, "[frame %" PRId64 " | t=%.3f | real=%.3f]", frame, time, realTime);
    return stamp;
}

// DigestAudio hashes this text, so a change of wording breaks the match with existing recordings.
// A looped clip reads: play "wind" on Ambient (loop) volume 0.5.
std::string SoundLine(std::string_view source, std::string_view clip, bool loop, float volume) {
    std::ostringstream s;
    s << "play \"" << clip << "\" on " << source << (loop ? " (loop)" : "") << " volume " << volume;
    return s.str();
}

// Hashes the line "stamp kind: text" with its line break, piece by piece, without building it. A
// text with line breaks inside still counts as one line.
void TranscriptDigest::Add(std::int64_t frame, double time, double realTime, std::string_view kind,
                           std::string_view text) {
    const std::string stamp = Stamp(frame, time, realTime);
    Mix(hash_, stamp.data(), stamp.size());
    Mix(hash_, " ", 1);
    Mix(hash_, kind.data(), kind.size());
    Mix(hash_, ": ", 2);
    Mix(hash_, text.data(), text.size());
    Mix(hash_, "\n", 1);
    ++lines_;
}

void TranscriptDigest::Add(const host::LogRecord& record) {
    Add(record.Frame, record.Time, record.RealTime, host::LogLevelName(record.Level), record.Message);
}

// Notes the hash so far, so it must be called after the frame's last line was added. Frame 0 gets
// no checkpoint, and a second call for the same frame adds none, which keeps the lists of
// recording and replay in step.
void TranscriptDigest::EndFrame(std::int64_t frame) {
    if (frame > 0 && frame % kCheckpointFrames == 0 &&
        (checkpoints_.empty() || checkpoints_.back().Frame != frame))
        checkpoints_.push_back({frame, lines_, hash_});
}

// The line is hashed before the sound is passed on, and the inner player's voice id is handed back
// unchanged, so callers can't tell the digest is there.
DigestAudio::VoiceId DigestAudio::Play(std::string_view source, std::string_view clip, std::string_view path,
                                       bool loop, float volume) {
    const engine::Engine* engine = engine_ ? engine_() : nullptr;
    // Without an engine the line is stamped with a default Time. The conditional yields a
    // temporary, and binding it to the const reference keeps it alive to the end of the method.
    const engine::Time& t = engine ? engine->GetTime() : engine::Time{};
    digest_.Add(t.FrameCount, t.Time, t.UnscaledTime, "Audio", SoundLine(source, clip, loop, volume));
    return inner_.Play(source, clip, path, loop, volume);
}

// Takes the source's time once and keeps it in now_ until the next call. With a resolution it is
// cut down to a multiple: at 1 ms, 1234567890 ns becomes 1234000000 ns. A resolution of zero or
// less takes the time as it is, which also avoids a remainder by zero.
void LatchedClock::Latch() {
    const auto now = source_.Now();
    if (resolution_.count() <= 0) {
        now_ = now;
        return;
    }
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch());
    now_ = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(ns - ns % resolution_));
}

// Maps the files below the folder to the hash of their bytes. If the folder can't be opened, the
// loop does not start and the map is empty.
std::map<std::string, std::string> ContentFiles(const std::filesystem::path& contentDir) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> files;
    std::error_code ec;
    fs::recursive_directory_iterator it(contentDir, fs::directory_options::follow_directory_symlink, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::path relative = it->path().lexically_relative(contentDir);
        const std::string top = relative.begin() == relative.end() ? "" : relative.begin()->string();
        // The depth test limits this to the top level: "shaders" itself is skipped, while
        // "levels/shaders" is walked like any other folder. The recursion must be disabled before
        // the loop's increment, which would otherwise step inside.
        if (it.depth() == 0 && it->is_directory(ec) && (top == "tracks" || top == "shaders")) {
            it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file(ec)) continue;
        std::ifstream in(it->path(), std::ios::binary);
        std::uint64_t hash = 14695981039346656037ull;
        char buffer[1 << 14];
        // The last read usually falls short and fails, yet its bytes count, hence the gcount()
        // test. A file of 20000 bytes gives 16384, then 3616 with a failed read, then 0, which
        // ends the loop.
        while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
            Mix(hash, buffer, static_cast<std::size_t>(in.gcount()));
        // generic_string() writes forward slashes on every platform, so the names compare equal
        // wherever the recording was made.
        files.emplace(relative.generic_string(), Hex(hash));
    }
    return files;
}

// The map is sorted by name, so the result does not depend on the order in which the folder was
// walked.
std::string Fingerprint(const std::map<std::string, std::string>& files) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const auto& [file, h] : files) {
        // The extra byte is the string's terminating zero. It marks where the name ends and the
        // hash begins, so characters can't move between the two unnoticed.
        Mix(hash, file.data(), file.size() + 1);
        Mix(hash, h.data(), h.size());
    }
    return Hex(hash);
}

// Lists files gone or changed first, then new ones, each group sorted by name. An empty text means
// that both sets are the same.
std::string ContentChanges(const std::map<std::string, std::string>& recorded,
                           const std::map<std::string, std::string>& now) {
    std::vector<std::string> changes;
    for (const auto& [file, hash] : recorded) {
        const auto it = now.find(file);
        if (it == now.end())
            changes.push_back(file + " is gone");
        else if (it->second != hash)
            changes.push_back(file + " changed");
    }
    for (const auto& [file, hash] : now) {
        if (!recorded.contains(file)) changes.push_back(file + " is new");
    }
    constexpr std::size_t kNamed = 6;
    std::string text;
    for (std::size_t i = 0; i < changes.size() && i < kNamed; ++i) text += (i ? ", " : "") + changes[i];
    // With nine changes the first six are named and " and 3 more" follows.
    if (changes.size() > kNamed) text += " and " + std::to_string(changes.size() - kNamed) + " more";
    return text;
}

// Covers the keys listed by PreferenceKeys that the store has; absent ones are left out rather
// than given a default. Numbers are turned into text, so the int 5 and the text "5" look the same
// here, unlike in EndOf.
std::vector<std::pair<std::string, std::string>> PreferencesIn(const host::Preferences& prefs) {
    std::vector<std::pair<std::string, std::string>> out;
    const std::string notText = "\x01";  // a store keeps one value per key: an int reads as no text
    for (const app::PreferenceKey& k : app::PreferenceKeys()) {
        if (!prefs.HasKey(k.Name)) continue;
        const std::string text = prefs.GetString(k.Name, notText);
        out.emplace_back(k.Name, text == notText ? std::to_string(prefs.GetInt(k.Name)) : text);
    }
    return out;
}

RunEnd EndOf(engine::Engine& engine, const host::Preferences& prefs, bool quit) {
    RunEnd end;
    end.Frames = engine.GetTime().FrameCount;
    end.Scene = engine.ActiveSceneName();
    end.Quit = quit;
    // The manager or its data may be missing at the end; a fixed text then takes the record's
    // place, so that two such runs still compare equal.
    game::GameManager* manager = game::GameManager::instance.Get();
    // The record as the save document writes it: members in their declared order.
    end.Progress = manager && manager->GData ? manager->GData->ToDocument() : "(no game manager)";
    // Works as in PreferencesIn, except that texts are put in quotes and numbers are not, so a
    // preference that changed from 5 to "5" shows up as a difference.
    const std::string notText = "\x01";
    for (const app::PreferenceKey& k : app::PreferenceKeys()) {
        if (!prefs.HasKey(k.Name)) continue;
        const std::string text = prefs.GetString(k.Name, notText);
        end.Preferences.push_back(
            std::string(k.Name) + " = " +
            (text == notText ? std::to_string(prefs.GetInt(k.Name)) : "\"" + text + "\""));
    }
    return end;
}

// A null `out` means that no summary is wanted. The frame count and times come from `t`, the rest
// from `end`.
void PrintEnd(std::FILE* out, const RunEnd& end, const engine::Time& t) {
    if (!out) return;
    std::fprintf(out, "--- end: %" PRId64 " frames, %.3f s real, %.3f s scaled, scene \"%s\"%s ---\n",
                 t.FrameCount, t.UnscaledTime, t.Time, end.Scene.c_str(), end.Quit ? ", quit" : "");
    std::fprintf(out, "--- progress ---\n%s\n", end.Progress.c_str());
    std::fprintf(out, "--- preferences ---\n");
    for (const std::string& line : end.Preferences) std::fprintf(out, "%s\n", line.c_str());
    std::fflush(out);
}

// Builds all of the document that is known at the start. screen_ and clock_ begin with the start's
// values, so the first frame notes them just when they have already changed.
SessionRecorder::SessionRecorder(const SessionStart& start) : screen_(start.Screen), clock_(start.Clock) {
    // It has to be an array from the outset: there push_back({a, b}) appends the list [a, b],
    // while on an object the same call would add a member named a.
    Json settings = Json::array();
    for (const auto& [name, value] : start.Settings) settings.push_back({name, value});
    Json prefs = Json::array();
    for (const auto& [key, value] : start.Prefs) prefs.push_back({key, value});
    const std::time_t t = std::chrono::system_clock::to_time_t(start.Clock);
    std::tm utc{};
    ::gmtime_r(&t, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
    Json content = Json::object();
    for (const auto& [file, hash] : start.Content) content[file] = hash;
    doc_ = {{"format", kRecordingFormat},
            {"start",
             {{"scene", start.Scene},
              {"screen", {start.Screen.Width, start.Screen.Height}},
              {"settings", settings},
              {"prefs", prefs},
              {"clock", Nanoseconds(start.Clock)},
              {"utc", text},
              {"device", {{"model", start.DeviceModel}, {"system", start.DeviceSystem}}},
              {"ad-viewer", start.AdViewer},
              {"content", content}}}};
    if (start.Mission >= 0) doc_["start"]["mission"] = start.Mission;
    // The known axes begin at 0, so one at rest is not written on the first frame. An axis missing
    // from this list is written when first seen, whatever its value.
    for (std::string_view name : platform::FrameInput::kAxes) axes_.emplace(std::string(name), 0.0f);
}

// App and track events go into the same list as the frames, so their place alone tells between
// which frames they happened.
void SessionRecorder::App(std::string_view what) {
    steps_.push_back({{"app", what}});
}

// The event's source text is parsed again so that it is stored as JSON and not as a quoted text.
// Parsing does not throw here; a source that is not JSON adds no step.
void SessionRecorder::Track(const TrackEvent& e) {
    Json event = Json::parse(e.Source, nullptr, false);
    if (!event.is_discarded()) steps_.push_back({{"track", event}});
}

// Kept until the next call of Frame, which writes the hands gathered since the last one under "ad"
// and empties the list.
void SessionRecorder::AdHand(std::string_view hand) {
    hands_.push_back(hand);
}

// Adds one step, holding just the differences from the state remembered in axes_, held_, screen_
// and clock_. When `sampled` is false the input is not looked at and its remembered state stays,
// while screen, clock and ad hands are still noted.
void SessionRecorder::Frame(double seconds, bool sampled, const platform::FrameInput& input,
                            host::ScreenSize screen, std::chrono::system_clock::time_point clock) {
    Json step = Json::object();
    if (sampled) {
        Json axes = Json::object();
        for (const auto& [name, value] : input.Axes()) {
            const auto it = axes_.find(name);
            if (it != axes_.end() && it->second == value) continue;
            axes[name] = value;
            axes_[name] = value;
        }
        if (!axes.empty()) step["axes"] = axes;
        const auto keys = [](std::uint32_t bits) {
            Json names = Json::array();
            for (unsigned k = 0; k < static_cast<unsigned>(host::KeyCode::Count); ++k) {
                if ((bits >> k) & 1u) names.push_back(host::KeyCodeName(static_cast<host::KeyCode>(k)));
            }
            return names;
        };
        // Held keys last until they change, so they are compared with held_ and written in full,
        // as [] when the last is released. Keys going down belong to a single frame, so those
        // below are written whenever there are any.
        if (input.Held() != held_) {
            step["held"] = keys(input.Held());
            held_ = input.Held();
        }
        if (input.Down()) step["down"] = keys(input.Down());
        Json pointers = Json::array();
        for (const host::PointerEvent& p : input.Pointers()) {
            float cx = 0, cy = 0;
            // The point is converted with this frame's screen, not the remembered one; if the size
            // has just changed, the same step carries the new "screen". Pixels follow when the
            // canvas point can't be turned back into them exactly.
            const bool exact = CanvasPoint(p.X, p.Y, screen, cx, cy);
            Json point = {p.Id, kPointerKinds[static_cast<int>(p.Kind)], cx, cy};
            if (!exact) {
                point.push_back(p.X);
                point.push_back(p.Y);
            }
            pointers.push_back(std::move(point));
        }
        if (!pointers.empty()) step["pointers"] = pointers;
    }
    if (!(screen == screen_)) {
        step["screen"] = {screen.Width, screen.Height};
        screen_ = screen;
    }
    if (clock != clock_) {
        step["clock"] = Nanoseconds(clock);
        clock_ = clock;
    }
    if (!hands_.empty()) {
        step["ad"] = hands_;
        hands_ = Json::array();
    }
    // Has to stay last: "dt" is added after the test, as it would make the object non-empty. A
    // frame with no news is then a bare 0.016 in place of {"dt":0.016}, and the reader takes both.
    if (step.empty()) {
        steps_.push_back(seconds);
    } else {
        step["dt"] = seconds;
        steps_.push_back(std::move(step));
    }
}

// Works on a copy of the opening part, so the recorder's own state is left as it was. On failure
// the partial file is removed and `error` says why.
bool SessionRecorder::Finish(const RunEnd& end, const TranscriptDigest& digest,
                             const std::filesystem::path& file, std::string& error) {
    Json checkpoints = Json::array();
    for (const TranscriptDigest::Checkpoint& c : digest.Checkpoints())
        checkpoints.push_back({c.Frame, c.Lines, Hex(c.Hash)});
    Json doc = doc_;
    // Left out altogether for a session without online answers, which the reader allows.
    if (!online_.is_null()) doc["online"] = online_;
    doc["steps"] = steps_;
    doc["end"] = {{"frames", end.Frames},       {"scene", end.Scene},
                  {"quit", end.Quit},           {"lines", digest.Lines()},
                  {"hash", Hex(digest.Hash())}, {"checkpoints", checkpoints},
                  {"progress", end.Progress},   {"preferences", end.Preferences}};
    // Written beside and moved over, so a full disk never leaves half a recording under the name.
    const std::filesystem::path partial = file.string() + ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        // Writes the document on a single line. Bytes that are not valid UTF-8, say in a
        // preference, are replaced by U+FFFD; by default dump() would throw and the recording
        // would be lost.
        out << Json{{"recording", doc}}.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
        // Output is buffered, so a full disk may not show before the flush; the check has to come
        // after it. The block then closes the file before it is renamed.
        out.flush();
        if (!out) {
            error = "cannot be written (" + std::string(std::strerror(errno)) + ")";
            std::error_code ec;
            std::filesystem::remove(partial, ec);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(partial, file, ec);
    if (ec) {
        error = "cannot be written (" + ec.message() + ")";
        // This call overwrites ec, so the error text has to be put together before it.
        std::filesystem::remove(partial, ec);
        return false;
    }
    return true;
}

bool ParseRecording(const std::string& text, Recording& out, std::string& error) {
    const Json doc = Json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        error = "is not valid JSON";
        return false;
    }
    // Clears what an earlier read left, since the reader appends to lists. For text that is not
    // JSON the method has already returned, and `out` is untouched.
    out = Recording{};
    return RecordingReader(out, error).Read(doc);
}

bool ReadRecording(const std::filesystem::path& file, Recording& out, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
        error = fs::exists(file, ec) ? "is not a file" : "cannot be read (no such file)";
        return false;
    }
    // Checked before reading, because the file is loaded into memory as a whole and then parsed
    // into a second, larger form.
    if (fs::file_size(file, ec) > kMaxRecordingBytes) {
        error = "is larger than a recording can be (64 MiB)";
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) {
        error = "cannot be read";
        return false;
    }
    return ParseRecording(text.str(), out, error);
}

// Compares from the most telling to the least: transcript, frame count, scene, progress,
// preferences. It returns a sentence about the first difference, and `matches` turns true just
// when there is none.
std::string CompareReplay(const Recording& recorded, const RunEnd& end, const TranscriptDigest& digest,
                          bool& matches) {
    matches = false;
    const auto& mine = digest.Checkpoints();
    std::int64_t sameUntil = 0;
    bool differs = false;
    for (std::size_t i = 0; i < recorded.Checkpoints.size(); ++i) {
        // A replay that ended early has fewer checkpoints; running out of them counts as a
        // difference.
        if (i >= mine.size() || !(mine[i] == recorded.Checkpoints[i])) {
            differs = true;
            break;
        }
        sameUntil = recorded.Checkpoints[i].Frame;
    }
    // The final count and hash cover what follows the last checkpoint, and a replay that went on
    // longer than the recording.
    if (!differs && (digest.Lines() != recorded.Lines || digest.Hash() != recorded.Hash)) differs = true;
    if (differs) {
        // Narrows the fault to the stretch after the last equal checkpoint. With checkpoints at
        // frames 600, 1200 and 1800 and the second one differing, the text says between 600 and
        // 1200; if all three agree, it says between 1800 and the recording's last frame.
        std::int64_t upTo = recorded.End.Frames;
        for (const auto& c : recorded.Checkpoints) {
            if (c.Frame > sameUntil) {
                upTo = c.Frame;
                break;
            }
        }
        return "the transcript first differs between frame " + std::to_string(sameUntil) + " and frame " +
               std::to_string(upTo) + " (the recording wrote " + std::to_string(recorded.Lines) +
               " lines of the game's, the replay " + std::to_string(digest.Lines()) + ")";
    }
    if (end.Frames != recorded.End.Frames)
        return "it played " + std::to_string(end.Frames) + " frames, the recording " +
               std::to_string(recorded.End.Frames);
    if (end.Scene != recorded.End.Scene)
        return "it ended in the scene \"" + end.Scene + "\", the recording in \"" + recorded.End.Scene + "\"";
    if (end.Progress != recorded.End.Progress)
        return "the progress differs: the recording ended with " + recorded.End.Progress +
               ", the replay with " + end.Progress;
    if (end.Preferences != recorded.End.Preferences) {
        const auto& a = recorded.End.Preferences;
        const auto& b = end.Preferences;
        // Finds the first line that differs. If one list is merely longer, i stops at the shorter
        // one's end, and that side is reported as "nothing more".
        std::size_t i = 0;
        while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
        return "the preferences differ: the recording ended with " + (i < a.size() ? a[i] : "nothing more") +
               ", the replay with " + (i < b.size() ? b[i] : "nothing more");
    }
    matches = true;
    return "replay matches the recording: " + std::to_string(end.Frames) + " frames, " +
           std::to_string(digest.Lines()) + " lines of the game's, the same progress and preferences";
}

// Converts pixels to canvas units and returns whether the result converts back to exactly the same
// pixels; Frame adds the pixels to the recording when it does not.
bool CanvasPoint(float x, float y, host::ScreenSize screen, float& cx, float& cy) {
    const engine::ui::CanvasScaling scaling = DefaultScaling(screen);
    const engine::Vec2 c = engine::ui::ScreenToCanvas({x, y}, scaling);
    cx = c.x;
    cy = c.y;
    // A division and a product round twice: look a few floats either side for the one that lands back.
    const auto search = [&](float& v, auto lands) {
        if (lands(v)) return true;
        float down = v, up = v;
        // Looks at up to eight neighbouring floats on each side, nearest first, so the value moves
        // no further than it must. If none lands, v keeps the plain conversion.
        for (int i = 0; i < 8; ++i) {
            down = std::nextafter(down, -INFINITY);
            up = std::nextafter(up, INFINITY);
            if (lands(down)) return (v = down), true;
            if (lands(up)) return (v = up), true;
        }
        return false;
    };
    const bool xs = search(cx, [&](float v) { return engine::ui::CanvasToScreen({v, cy}, scaling).x == x; });
    // Run as its own statement and not behind an &&, so that y is still adjusted when x found no
    // match.
    const bool ys = search(cy, [&](float v) { return engine::ui::CanvasToScreen({cx, v}, scaling).y == y; });
    return xs && ys;
}

// The way back from CanvasPoint, using the very conversion that its search tested against. The
// result holds for the screen size given, so a point recorded on one size lands elsewhere on
// another.
void ScreenPoint(float cx, float cy, host::ScreenSize screen, float& x, float& y) {
    const engine::Vec2 p = engine::ui::CanvasToScreen({cx, cy}, DefaultScaling(screen));
    x = p.x;
    y = p.y;
}

// Writes one hash per frame over the objects of the active and the persistent scene, so the output
// of two runs can be compared line by line. Does nothing without an output file.
void FrameHasher::After(engine::Engine& engine) {
    if (!out_) return;
    const std::int64_t frame = engine.GetTime().FrameCount;
    std::uint64_t total = 14695981039346656037ull;
    const auto hashScene = [&](const engine::Scene* scene) {
        if (!scene) return;
        for (const auto& o : scene->Objects()) {
            std::uint64_t own = 14695981039346656037ull;
            const engine::Vec3 p = o->LocalPosition();
            const engine::Quat r = o->LocalRotation();
            const float s = o->LocalScale();
            // The raw bytes of the floats are hashed, so the smallest deviation shows, even 0.0
            // against -0.0. Copying them into a plain float array keeps padding bytes out of the
            // hash.
            const float values[] = {p.x, p.y, p.z, r.x, r.y, r.z, r.w, s};
            const bool active = o->ActiveSelf();
            Mix(own, values, sizeof values);
            Mix(own, &active, sizeof active);
            path_.clear();
            // Goes from the object up to its root and puts each parent's name in front: "Hand",
            // then "Arm/Hand", then "Body/Arm/Hand".
            for (const engine::Object* at = o.get(); at; at = at->Parent()) {
                if (at != o.get()) path_.insert(0, "/");
                path_.insert(0, at->Name);
            }
            // The path goes in with its terminating zero and ahead of the object's own hash, so a
            // renamed, moved or reordered object changes the total even if its values stay the
            // same.
            Mix(total, path_.data(), path_.size() + 1);
            Mix(total, &own, sizeof own);
            // For the one chosen frame the objects are listed singly as well, which shows which of
            // them differs when two runs disagree there.
            if (frame == objectsAt_)
                std::fprintf(out_, "frame %" PRId64 " %s %s\n", frame, path_.c_str(), Hex(own).c_str());
        }
    };
    // The order is part of the total: active scene first, then the persistent one. A missing
    // active scene is passed over.
    hashScene(engine.ActiveScene());
    hashScene(&engine.PersistentScene());
    std::fprintf(out_, "frame %" PRId64 " %s\n", frame, Hex(total).c_str());
}

}  // namespace runner
