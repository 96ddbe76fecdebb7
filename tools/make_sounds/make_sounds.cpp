// Writes the game's music and sound effects from code into the content folder given: three short composed
// loops (menu, level selection, gameplay) as Ogg Vorbis in sounds/*.ogg, and every effect as 16-bit mono
// WAVE in sounds/*.wav. Everything is synthesised here: additive voices, plucked basses, noise drums and
// filtered noise for the effects. The same bytes every run (fixed noise seeds, a fixed Ogg serial number),
// so the committed files can be checked against fresh ones.
//
// Usage: make_sounds <content folder>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <vorbis/vorbisenc.h>

namespace {

namespace fs = std::filesystem;

constexpr double kPi = 3.14159265358979323846;
// The two rates also set how bright a voice can get: Additive drops harmonics from 0.45 of the
// rate, so effects stop at 9922 Hz and music at 14400 Hz. The rate used to build a Track must also
// be the one given to the writer, or pitch and speed shift.
constexpr int kEffectRate = 22050;
constexpr int kMusicRate = 32000;

// ---- building blocks -----------------------------------------------------------------------------------

// A fixed-seed noise source, the same numbers on every machine.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : state_(seed) {}
    double Next() {  // -1..1
        // A linear congruential step; the unsigned product wraps modulo 2^32 by definition, which
        // keeps the sequence the same everywhere.
        state_ = state_ * 1664525u + 1013904223u;
        // Dropping the low 8 bits, the least random ones in such a generator, leaves 0..2^24-1.
        // Dividing by 2^23 and taking 1 away gives -1 up to just under 1.
        return static_cast<double>(state_ >> 8) / static_cast<double>(1u << 23) - 1.0;
    }

private:
    std::uint32_t state_;
};

// A sound being built: samples at a rate, mixed into by the voices below.
struct Track {
    int Rate;
    std::vector<double> S;
    // The length is fixed here and rounded down to whole samples; Add doesn't grow it.
    Track(int rate, double seconds) : Rate(rate), S(static_cast<std::size_t>(seconds * rate), 0.0) {}
    double Seconds() const { return static_cast<double>(S.size()) / Rate; }
    // Adds at time t; with `wrap` a loop's tail comes round to its start.
    void Add(double t, double v, bool wrap = false) {
        auto i = static_cast<long long>(std::floor(t * Rate));
        const auto n = static_cast<long long>(S.size());
        // The second modulo brings a negative index into range: with n = 100, -3 becomes 97. An
        // empty track must not be wrapped, since n would be 0.
        if (wrap) i = ((i % n) + n) % n;
        // Without wrap, whatever falls outside the clip is dropped, so voices may ring past the
        // end without a check of their own.
        if (i >= 0 && i < n) S[static_cast<std::size_t>(i)] += v;
    }
};

// Equal temperament from note 69 at 440 Hz, doubling every 12 notes: 81 gives 880 Hz and 60 about
// 261.6 Hz.
double NoteHz(int midi) {
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

// Attack, then an exponential fall to `sustain` with time constant `decay`, released after `length`.
double Envelope(double t, double length, double attack, double decay, double sustain, double release) {
    if (t < 0) return 0;
    double level;
    if (t < attack)
        level = t / attack;
    else
        level = sustain + (1 - sustain) * std::exp(-(t - attack) / decay);
    if (t > length) level *= std::exp(-(t - length) / release);
    return level;
}

// A sum of harmonics, each weighted and kept under the Nyquist frequency.
template <class Weight>
double Additive(double phase, double hz, int rate, int most, Weight weight) {
    double v = 0;
    for (int n = 1; n <= most; ++n) {
        // Anything above half the rate would fold back as a false lower tone. E6 at 1318.5 Hz in a
        // 22050 Hz effect keeps 7 harmonics, because the 8th at 10548 Hz passes the 9922.5 Hz
        // limit. Frequencies rise with n, so the loop can end here.
        if (hz * n >= rate * 0.45) break;
        v += weight(n) * std::sin(phase * n);
    }
    return v;
}

// One-pole filters, for darkening and thinning noise.
struct LowPass {
    double A, Y = 0;
    // A is the share of the remaining gap closed per sample, between 0 and 1. For 2600 Hz at 32000
    // it is about 0.40, and a lower cutoff gives a smaller share and a duller sound.
    LowPass(double hz, int rate) : A(1 - std::exp(-2 * kPi * hz / rate)) {}
    // Y carries over from call to call, so a filter serves one sound and must see its samples in
    // order.
    double Step(double x) { return Y += A * (x - Y); }
};
struct HighPass {
    LowPass Low;
    HighPass(double hz, int rate) : Low(hz, rate) {}
    // What the low-pass lets through is taken away, leaving the part above the cutoff.
    double Step(double x) { return x - Low.Step(x); }
};
// A resonant band-pass (the usual biquad), for the ring of wood and metal.
struct BandPass {
    // Coefficients are already divided by a0. The middle input coefficient is zero in this
    // band-pass form, so there is no B1. X1, X2 and Y1, Y2 are the last two inputs and outputs.
    double B0, B2, A1, A2, X1 = 0, X2 = 0, Y1 = 0, Y2 = 0;
    // `hz` must lie between 0 and half the rate so that alpha is positive and the ring dies away.
    // A higher q narrows the band and makes it ring longer.
    BandPass(double hz, double q, int rate) {
        const double w = 2 * kPi * hz / rate, alpha = std::sin(w) / (2 * q), a0 = 1 + alpha;
        B0 = alpha / a0;
        B2 = -alpha / a0;
        A1 = -2 * std::cos(w) / a0;
        A2 = (1 - alpha) / a0;
    }
    double Step(double x) {
        const double y = B0 * x + B2 * X2 - A1 * Y1 - A2 * Y2;
        // The older value moves first; the other order would copy the newest sample into both
        // places.
        X2 = X1;
        X1 = x;
        Y2 = Y1;
        Y1 = y;
        return y;
    }
};

// ---- voices --------------------------------------------------------------------------------------------

enum class Voice { Lead, Bell, Bass, Pad, Brass };

// One note of a voice, `length` seconds held, mixed into the track at `start`.
void PlayNote(Track& track, Voice voice, double start, double length, int midi, double velocity,
              bool wrap = true) {
    const double hz = NoteHz(midi);
    const int rate = track.Rate;
    // Time computed beyond `length` so the release can die down before the note stops. For Lead,
    // 0.3 s against a release of 0.06 s leaves under 1% of the level. Bell doesn't use the
    // envelope, so for it `length` only adds to how long the ring is computed.
    double tail = 0.3;
    if (voice == Voice::Bell) tail = 1.2;
    if (voice == Voice::Pad) tail = 0.4;
    const auto count = static_cast<int>((length + tail) * rate);
    // Voices whose pitch wavers add up their phase step by step. Working it out as frequency times
    // t would make the phase jump whenever the frequency changed.
    double phase = 0;
    // Made once per note, because it keeps state between samples. Pad gets the 2600 Hz cutoff and
    // Brass 1800 Hz; the other voices don't run through it.
    LowPass warm(voice == Voice::Brass ? 1800 : 2600, rate);
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / rate;
        double v = 0;
        switch (voice) {
            case Voice::Lead: {  // a bright square-ish voice, vibrato after the attack, harmonics fading
                                 // first
                const double vib =
                    1 + 0.004 * std::sin(2 * kPi * 5.5 * t) * std::min(1.0, std::max(0.0, t - 0.12) * 6);
                phase += 2 * kPi * hz * vib / rate;
                v = Additive(
                        phase, hz, rate, 9,
                        [&](int n) { return (n % 2 == 1 ? 1.0 : 0.35) / n * std::exp(-t * (n - 1) * 1.2); }) *
                    Envelope(t, length, 0.006, 0.12, 0.55, 0.06);
                break;
            }
            case Voice::Bell: {  // a struck bar: inharmonic partials, long ring
                // Each pair is a ratio to the note's frequency and a strength. The ratios aren't
                // whole numbers, so Additive can't be used and the limit is checked per partial
                // below.
                const double partials[4][2] = {{1, 1}, {2.76, 0.45}, {5.4, 0.25}, {8.93, 0.12}};
                for (const auto& p : partials) {
                    if (hz * p[0] >= rate * 0.45) continue;
                    // Higher partials die sooner: the first falls at 2.7 per second and the last
                    // at about 9.8.
                    v += p[1] * std::sin(2 * kPi * hz * p[0] * t) * std::exp(-t * (1.8 + p[0] * 0.9));
                }
                // With no Envelope here, this 2 ms ramp is the attack; the steep decay above takes
                // care of the end.
                v *= std::min(1.0, t / 0.002);
                break;
            }
            case Voice::Bass: {  // a plucked bass: triangle-like, a short bright attack
                phase += 2 * kPi * hz / rate;
                v = Additive(phase, hz, rate, 7, [&](int n) {
                    // The factor (n > 1) counts as 0 or 1, so only overtones get the pluck: up to
                    // three times their strength at the start, fading with a 40 ms time constant.
                    return (n % 2 == 1 ? 1.0 / (n * n) : 0.2 / n) * (1 + 2 * std::exp(-t * 25) * (n > 1));
                });
                v *= Envelope(t, length, 0.004, 0.18, 0.5, 0.05);
                break;
            }
            case Voice::Pad: {  // soft chords: two detuned saws, darkened
                // Both pitches are constant, so the phase can come straight from t. The 0.6%
                // detune makes the pair beat slowly, about 2.6 times a second at 440 Hz. The
                // second saw is limited by the undetuned `hz`, which still keeps it below 0.453 of
                // the rate.
                const double a = 2 * kPi * hz * t, b = 2 * kPi * hz * 1.006 * t;
                v = Additive(a, hz, rate, 6, [](int n) { return 1.0 / n; }) +
                    Additive(b, hz, rate, 6, [](int n) { return 1.0 / n; });
                v = warm.Step(v * 0.5) * Envelope(t, length, 0.03, 0.3, 0.7, 0.12);
                break;
            }
            case Voice::Brass: {  // a round horn for fanfares and sad slides
                phase += 2 * kPi * hz * (1 + 0.006 * std::sin(2 * kPi * 5 * t)) / rate;
                // The tone opens over 60 ms. Harmonic n is scaled by `open` to the power n - 1, so
                // the fundamental is present at once while the 5th starts at 0.35^4, about 1.5% of
                // its final share.
                const double open = 0.35 + 0.65 * std::min(1.0, t / 0.06);
                v = Additive(phase, hz, rate, 10, [&](int n) { return std::pow(open, n - 1) / n; });
                v = warm.Step(v) * Envelope(t, length, 0.02, 0.2, 0.8, 0.08);
                break;
            }
        }
        track.Add(start + t, v * velocity, wrap);
    }
}

enum class Drum { Kick, Snare, Hat, OpenHat, Crash };

// Each sample of a drum takes one number from the shared `noise`, so adding, removing or
// reordering hits changes the noise of every later one. Hits wrap, which suits loops only.
void Hit(Track& track, Drum drum, double start, double velocity, Noise& noise) {
    const int rate = track.Rate;
    // Kick and Snare keep 0.3 s; the lengths below follow how quickly each sound decays in the
    // switch.
    double length = 0.3;
    if (drum == Drum::Hat) length = 0.06;
    if (drum == Drum::OpenHat) length = 0.25;
    if (drum == Drum::Crash) length = 1.6;
    const auto count = static_cast<int>(length * rate);
    HighPass airy(drum == Drum::Snare ? 1200 : 6000, rate);
    double phase = 0;
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / rate;
        double v = 0;
        switch (drum) {
            case Drum::Kick: {
                // The pitch drops from 158 Hz towards 48 Hz with a time constant of about 33 ms,
                // which gives the punch. The noise term is a click gone after a few milliseconds.
                const double hz = 48 + 110 * std::exp(-t * 30);
                phase += 2 * kPi * hz / rate;
                v = std::sin(phase) * std::exp(-t * 9) * 1.2 + noise.Next() * 0.15 * std::exp(-t * 200);
                break;
            }
            case Drum::Snare:
                // A 190 Hz tone under the noise gives the drum its body, and it fades faster than
                // the noise.
                phase += 2 * kPi * 190 / rate;
                v = airy.Step(noise.Next()) * std::exp(-t * 22) * 0.8 +
                    std::sin(phase) * std::exp(-t * 35) * 0.5;
                break;
            case Drum::Hat:
                v = airy.Step(noise.Next()) * std::exp(-t * 90) * 0.5;
                break;
            case Drum::OpenHat:
                v = airy.Step(noise.Next()) * std::exp(-t * 14) * 0.4;
                break;
            case Drum::Crash:
                v = airy.Step(noise.Next()) * std::exp(-t * 3) * 0.45;
                break;
        }
        track.Add(start + t, v * velocity, true);
    }
}

// ---- the loops ------------------------------------------------------------------------------------------

// A note on the sixteenth-step grid: bar, step in the bar, length in steps, MIDI note.
struct Step {
    // Bar and At count from 0, and a bar has 16 steps, so At runs 0 to 15. A Length that crosses
    // the bar line is allowed, as the track is addressed by time.
    int Bar, At, Length, Note;
};

constexpr int C4 = 60;
// Semitones above C, with only sharps named, so B flat is written As.
enum : int { C = 0, Cs = 1, D = 2, Ds = 3, E = 4, F = 5, Fs = 6, G = 7, Gs = 8, A = 9, As = 10, B = 11 };
// Octave 4 begins at C4: N(A, 4) is 60 + 9 = 69, and N(C, 2) is 60 - 24 = 36.
constexpr int N(int name, int octave) {
    return C4 + name + (octave - 4) * 12;
}

struct Song {
    double Bpm;
    int Bars;
    std::vector<Step> Melody;
    // Needs at least Bars entries, each with a root and one further note or more: Render indexes
    // by bar and takes a remainder by the size less one.
    std::vector<std::vector<int>> Chords;  // one per bar: the root first, then the chord's notes
    bool Driving;                          // eighth-note bass and a sixteenth arpeggio, for gameplay
};

// Lays melody, bass, chords and drums into one track exactly as long as its bars, so that what
// rings over the end wraps to the start and the loop has no gap. `seed` affects the drums only.
Track Render(const Song& song, std::uint32_t seed) {
    // Seconds per sixteenth, a quarter of a beat. At 150 BPM it is 0.1 s, and 8 bars last 12.8 s.
    const double step = 60.0 / song.Bpm / 4;
    Track track(kMusicRate, step * 16 * song.Bars);
    Noise noise(seed);
    const auto at = [&](int bar, int s) { return (bar * 16 + s) * step; };
    for (const Step& n : song.Melody)
        PlayNote(track, Voice::Lead, at(n.Bar, n.At), n.Length * step * 0.92, n.Note, 0.42);
    // The melody again an octave up on the bell, quietly, for sparkle.
    for (const Step& n : song.Melody)
        if (n.Length >= 4) PlayNote(track, Voice::Bell, at(n.Bar, n.At), 0.1, n.Note + 12, 0.07);
    for (int bar = 0; bar < song.Bars; ++bar) {
        const std::vector<int>& chord = song.Chords[static_cast<std::size_t>(bar)];
        const int root = chord[0];
        if (song.Driving) {
            for (int s = 0; s < 16; s += 2) {
                // The bass jumps an octave on beats two and four, where the snare falls.
                const int note = (s == 4 || s == 12) ? root + 12 : root;
                PlayNote(track, Voice::Bass, at(bar, s), step * 1.6, note, 0.36);
            }
            for (int s = 0; s < 16; ++s) {
                const int note =
                    chord[1 + static_cast<std::size_t>(s) % (chord.size() - 1)] + (s / 4 % 2) * 12;
                PlayNote(track, Voice::Lead, at(bar, s), step * 0.5, note, s % 4 == 0 ? 0.09 : 0.06);
            }
            for (std::size_t k = 1; k < chord.size(); ++k)
                PlayNote(track, Voice::Pad, at(bar, 0), step * 15, chord[k], 0.05);
        } else {
            // Start step, length in steps and semitones above the root: root, octave, fifth,
            // played twice a bar. On C at 36 that is 36, 48, 43.
            const int pattern[6][3] = {{0, 3, 0}, {4, 2, 12}, {6, 2, 7}, {8, 3, 0}, {12, 2, 12}, {14, 2, 7}};
            for (const auto& p : pattern)
                PlayNote(track, Voice::Bass, at(bar, p[0]), p[1] * step, root + p[2], 0.36);
            for (int s : {4, 12}) {  // off-beat chord stabs
                for (std::size_t k = 1; k < chord.size(); ++k)
                    PlayNote(track, Voice::Pad, at(bar, s), step * 2.5, chord[k], 0.09);
            }
        }
        // The closing bar carries a short snare fill that leads back to the start.
        const bool last = bar == song.Bars - 1;
        for (int s = 0; s < 16; ++s) {
            // Driving songs add kicks on steps 6 and 14, but step 14 of the last bar is left to
            // the fill.
            if (s == 0 || s == 8 || (song.Driving && (s == 6 || (s == 14 && !last))))
                Hit(track, Drum::Kick, at(bar, s), 0.7, noise);
            if (s == 4 || s == 12) Hit(track, Drum::Snare, at(bar, s), 0.7, noise);
            // The fill grows over steps 13, 14 and 15 at 0.35, 0.45 and 0.55.
            if (last && s >= 13) Hit(track, Drum::Snare, at(bar, s), 0.35 + 0.1 * (s - 13), noise);
            if (song.Driving ? true : s % 2 == 0)
                Hit(track, Drum::Hat, at(bar, s), s % 4 == 2 ? 0.8 : 0.45, noise);
            if (!song.Driving && s == 14 && bar % 2 == 1) Hit(track, Drum::OpenHat, at(bar, s), 0.5, noise);
        }
        // One crash marks the top of the loop, so it sounds again at each repeat.
        if (bar == 0) Hit(track, Drum::Crash, at(bar, 0), song.Driving ? 0.6 : 0.4, noise);
    }
    return track;
}

// In C major. Every bar's lengths add up to 16, so the tune has no rests, and the closing G, B, D
// climb to the E that opens the loop again.
Song MenuSong() {
    Song s{112, 8, {}, {}, false};
    s.Melody = {
        {0, 0, 4, N(E, 5)},  {0, 4, 2, N(G, 5)}, {0, 6, 2, N(E, 5)}, {0, 8, 4, N(C, 5)},  {0, 12, 2, N(D, 5)},
        {0, 14, 2, N(E, 5)}, {1, 0, 4, N(C, 5)}, {1, 4, 4, N(A, 4)}, {1, 8, 6, N(E, 5)},  {1, 14, 2, N(D, 5)},
        {2, 0, 2, N(C, 5)},  {2, 2, 2, N(D, 5)}, {2, 4, 4, N(F, 5)}, {2, 8, 4, N(A, 5)},  {2, 12, 4, N(G, 5)},
        {3, 0, 6, N(G, 5)},  {3, 6, 2, N(F, 5)}, {3, 8, 4, N(E, 5)}, {3, 12, 4, N(D, 5)}, {4, 0, 4, N(E, 5)},
        {4, 4, 2, N(G, 5)},  {4, 6, 2, N(C, 6)}, {4, 8, 2, N(B, 5)}, {4, 10, 2, N(G, 5)}, {4, 12, 4, N(E, 5)},
        {5, 0, 4, N(A, 5)},  {5, 4, 2, N(G, 5)}, {5, 6, 2, N(E, 5)}, {5, 8, 4, N(C, 5)},  {5, 12, 4, N(E, 5)},
        {6, 0, 2, N(F, 5)},  {6, 2, 2, N(E, 5)}, {6, 4, 4, N(D, 5)}, {6, 8, 2, N(G, 5)},  {6, 10, 2, N(F, 5)},
        {6, 12, 4, N(D, 5)}, {7, 0, 8, N(C, 5)}, {7, 8, 2, N(G, 4)}, {7, 10, 2, N(B, 4)}, {7, 12, 4, N(D, 5)},
    };
    const std::vector<int> c = {N(C, 2), N(C, 4), N(E, 4), N(G, 4)},
                           am = {N(A, 2), N(A, 3), N(C, 4), N(E, 4)},
                           f = {N(F, 2), N(F, 3), N(A, 3), N(C, 4)}, g = {N(G, 2), N(G, 3), N(B, 3), N(D, 4)};
    s.Chords = {c, am, f, g, c, am, f, c};
    return s;
}

// Slower and in F major, with longer notes. The last note stops after 12 steps, leaving a beat of
// rest before the repeat; 8 bars at 96 BPM take 20 s.
Song LevelSelectionSong() {
    Song s{96, 8, {}, {}, false};
    s.Melody = {
        {0, 0, 6, N(A, 4)},  {0, 6, 2, N(C, 5)},  {0, 8, 8, N(F, 5)}, {1, 0, 4, N(E, 5)},
        {1, 4, 4, N(D, 5)},  {1, 8, 8, N(A, 4)},  {2, 0, 4, N(D, 5)}, {2, 4, 4, N(F, 5)},
        {2, 8, 6, N(As, 5)}, {2, 14, 2, N(A, 5)}, {3, 0, 8, N(G, 5)}, {3, 8, 4, N(E, 5)},
        {3, 12, 4, N(C, 5)}, {4, 0, 6, N(A, 4)},  {4, 6, 2, N(C, 5)}, {4, 8, 6, N(F, 5)},
        {4, 14, 2, N(G, 5)}, {5, 0, 4, N(A, 5)},  {5, 4, 4, N(F, 5)}, {5, 8, 8, N(D, 5)},
        {6, 0, 4, N(D, 5)},  {6, 4, 4, N(F, 5)},  {6, 8, 4, N(A, 5)}, {6, 12, 4, N(G, 5)},
        {7, 0, 12, N(F, 5)},
    };
    const std::vector<int> f = {N(F, 2), N(F, 3), N(A, 3), N(C, 4)},
                           dm = {N(D, 2), N(D, 3), N(F, 3), N(A, 3)},
                           bb = {N(As, 1), N(As, 3), N(D, 4), N(F, 4)},
                           c = {N(C, 2), N(C, 4), N(E, 4), N(G, 4)};
    s.Chords = {f, dm, bb, c, f, dm, bb, f};
    return s;
}

// In A minor. The chord notes sit around octaves 4 and 5, higher than in the other songs, because
// the arpeggio plays them, while the roots go down to octave 1 for the driving bass.
Song GameplaySong() {
    Song s{150, 8, {}, {}, true};
    s.Melody = {
        {0, 0, 2, N(A, 4)},  {0, 2, 2, N(C, 5)},  {0, 4, 2, N(E, 5)},  {0, 6, 4, N(A, 5)},
        {0, 10, 2, N(G, 5)}, {0, 12, 4, N(E, 5)}, {1, 0, 2, N(F, 5)},  {1, 2, 2, N(E, 5)},
        {1, 4, 2, N(C, 5)},  {1, 6, 4, N(A, 4)},  {1, 10, 2, N(C, 5)}, {1, 12, 4, N(F, 5)},
        {2, 0, 2, N(G, 5)},  {2, 2, 2, N(E, 5)},  {2, 4, 2, N(C, 5)},  {2, 6, 2, N(E, 5)},
        {2, 8, 4, N(G, 5)},  {2, 12, 4, N(C, 6)}, {3, 0, 4, N(B, 5)},  {3, 4, 2, N(A, 5)},
        {3, 6, 2, N(G, 5)},  {3, 8, 4, N(D, 5)},  {3, 12, 4, N(B, 4)}, {4, 0, 2, N(A, 5)},
        {4, 2, 2, N(A, 5)},  {4, 4, 2, N(G, 5)},  {4, 6, 2, N(A, 5)},  {4, 8, 4, N(C, 6)},
        {4, 12, 2, N(B, 5)}, {4, 14, 2, N(A, 5)}, {5, 0, 2, N(A, 5)},  {5, 2, 2, N(G, 5)},
        {5, 4, 2, N(F, 5)},  {5, 6, 2, N(E, 5)},  {5, 8, 4, N(F, 5)},  {5, 12, 4, N(C, 5)},
        {6, 0, 2, N(D, 5)},  {6, 2, 2, N(E, 5)},  {6, 4, 4, N(G, 5)},  {6, 8, 4, N(B, 5)},
        {6, 12, 4, N(D, 6)}, {7, 0, 4, N(B, 5)},  {7, 4, 4, N(Gs, 5)}, {7, 8, 4, N(E, 5)},
        {7, 12, 4, N(B, 4)},
    };
    const std::vector<int> am = {N(A, 1), N(A, 4), N(C, 5), N(E, 5)},
                           f = {N(F, 1), N(F, 4), N(A, 4), N(C, 5)}, c = {N(C, 2), N(G, 4), N(C, 5), N(E, 5)},
                           g = {N(G, 1), N(G, 4), N(B, 4), N(D, 5)},
                           e = {N(E, 1), N(Gs, 4), N(B, 4), N(E, 5)};
    s.Chords = {am, f, c, g, am, f, g, e};
    return s;
}

// ---- effects --------------------------------------------------------------------------------------------

// A glide from hz0 to hz1 over `length`, `harmonics` deep, falling away over `decay` seconds when given.
void Glide(Track& t, double start, double length, double hz0, double hz1, double gain, int harmonics,
           double decay = 0) {
    double phase = 0;
    const auto count = static_cast<int>(length * t.Rate);
    for (int i = 0; i < count; ++i) {
        const double u = static_cast<double>(i) / count, time = static_cast<double>(i) / t.Rate;
        // The pitch moves by equal ratios, which the ear hears as an even slide: 220 to 660 Hz
        // passes 381 Hz halfway, not 440. Both ends must be above zero; equal ends give a steady
        // tone.
        const double hz = hz0 * std::pow(hz1 / hz0, u);
        phase += 2 * kPi * hz / t.Rate;
        const double v =
            Additive(phase, hz, t.Rate, harmonics, [](int n) { return n % 2 == 1 ? 1.0 / n : 0.3 / n; });
        // A 4 ms rise and a 10 ms fall at the end prevent clicks. A `decay` of 0 switches the fade
        // off instead of dividing by it.
        const double env = std::min(1.0, time / 0.004) * std::min(1.0, (count - i) / (0.01 * t.Rate)) *
                           (decay > 0 ? std::exp(-time / decay) : 1.0);
        t.Add(start + time, v * env * gain);
    }
}

// Filtered noise between two band centres, for whooshes, sizzles and crunches.
void NoiseBurst(Track& t, double start, double length, double hz0, double hz1, double q, double gain,
                double attack, double decay, Noise& noise) {
    const auto count = static_cast<int>(length * t.Rate);
    // The band moves, so the filter is rebuilt every few samples keeping its state.
    BandPass band(hz0, q, t.Rate);
    for (int i = 0; i < count; ++i) {
        const double u = static_cast<double>(i) / count, time = static_cast<double>(i) / t.Rate;
        // 32 samples are about 1.5 ms at the effect rate, short enough for the sweep to sound
        // smooth without a pow, sin and cos for every sample.
        if (i % 32 == 0) {
            BandPass moved(hz0 * std::pow(hz1 / hz0, u), q, t.Rate);
            // Starting with an empty history would break the output at each rebuild and add a
            // buzz.
            moved.X1 = band.X1;
            moved.X2 = band.X2;
            moved.Y1 = band.Y1;
            moved.Y2 = band.Y2;
            band = moved;
        }
        const double env = std::min(1.0, time / attack) * std::exp(-time / decay) *
                           std::min(1.0, (count - i) / (0.01 * t.Rate));
        t.Add(start + time, band.Step(noise.Next()) * env * gain);
    }
}

// A knock of wood or a thump: a decaying resonance struck by a click of noise.
void Knock(Track& t, double start, double hz, double q, double gain, Noise& noise, double length = 0.18) {
    BandPass body(hz, q, t.Rate);
    const auto count = static_cast<int>(length * t.Rate);
    for (int i = 0; i < count; ++i) {
        const double time = static_cast<double>(i) / t.Rate;
        // Noise feeds the filter for the first 4 ms only; after that it gets silence and what is
        // heard is its own ringing. The ring's time constant is q / (pi * hz), about 7 ms for 420
        // Hz with q 9.
        const double strike = i < 0.004 * t.Rate ? noise.Next() : 0;
        t.Add(start + time, body.Step(strike) * gain * std::min(1.0, (count - i) / (0.01 * t.Rate)));
    }
}

// A sine whose pitch falls from hz0 towards hz1 within a few hundredths of a second. The loudness
// time constant is 0.3 of `length`, so about 4% is left when it stops.
void Thump(Track& t, double start, double hz0, double hz1, double length, double gain) {
    double phase = 0;
    const auto count = static_cast<int>(length * t.Rate);
    for (int i = 0; i < count; ++i) {
        const double time = static_cast<double>(i) / t.Rate;
        phase += 2 * kPi * (hz1 + (hz0 - hz1) * std::exp(-time * 35)) / t.Rate;
        t.Add(start + time,
              std::sin(phase) * std::exp(-time / (length * 0.3)) * gain * std::min(1.0, time / 0.002));
    }
}

// A note in an effect. Wrapping is off because these clips don't loop: the coin's bell would ring
// to 1.36 s, and the part past 0.45 s must be lost, not land on the start.
void Tone(Track& t, Voice v, double start, double length, int midi, double gain) {
    PlayNote(t, v, start, length, midi, gain, false);
}

struct Effect {
    // Name becomes the file name without its extension, and Seconds is the full clip length,
    // beyond which sound is cut. Make is a plain function pointer, so its lambda can't capture
    // anything.
    const char* Name;
    double Seconds;
    void (*Make)(Track&, Noise&);
};

// The position in this table sets the noise seed in main: 100 for the first entry, 101 for the
// next. Inserting or moving an entry changes the noise, and so the bytes, of the noisy effects
// after it; append to leave them as they are.
const Effect kEffects[] = {
    {"coin", 0.45,
     [](Track& t, Noise&) {
         Tone(t, Voice::Lead, 0, 0.05, N(B, 5), 0.5);
         Tone(t, Voice::Lead, 0.06, 0.12, N(E, 6), 0.5);
         Tone(t, Voice::Bell, 0.06, 0.1, N(E, 7), 0.15);
     }},
    {"coin_count", 0.12, [](Track& t, Noise&) { Tone(t, Voice::Lead, 0, 0.03, N(A, 6), 0.45); }},
    {"play_button", 0.6,
     [](Track& t, Noise& n) {
         Knock(t, 0, 1400, 6, 3, n, 0.06);
         Tone(t, Voice::Bell, 0.02, 0.1, N(C, 6), 0.45);
         Tone(t, Voice::Bell, 0.1, 0.1, N(G, 6), 0.45);
     }},
    {"close_button", 0.16,
     [](Track& t, Noise& n) {
         Thump(t, 0, 1300, 500, 0.08, 0.6);
         Knock(t, 0, 2400, 8, 1.5, n, 0.05);
     }},
    {"generic_button", 0.12,
     [](Track& t, Noise& n) {
         Knock(t, 0, 1100, 14, 6, n, 0.1);
         Thump(t, 0, 900, 700, 0.05, 0.3);
     }},
    {"level_success", 2.0,
     [](Track& t, Noise& n) {
         const int notes[] = {N(C, 5), N(E, 5), N(G, 5), N(C, 6)};
         for (int i = 0; i < 4; ++i) Tone(t, Voice::Brass, i * 0.11, 0.1, notes[i], 0.35);
         // All four notes together, each quieter than in the run-up because they add up.
         for (int note : {N(C, 5), N(E, 5), N(G, 5), N(C, 6)}) Tone(t, Voice::Brass, 0.46, 0.9, note, 0.2);
         Tone(t, Voice::Bell, 0.46, 0.1, N(C, 7), 0.2);
         NoiseBurst(t, 0.46, 1.4, 7000, 9000, 0.7, 0.25, 0.005, 0.5, n);
     }},
    {"level_failed", 1.8,
     [](Track& t, Noise&) {
         const int notes[] = {N(G, 4), N(Fs, 4), N(F, 4)};
         for (int i = 0; i < 3; ++i) Tone(t, Voice::Brass, i * 0.3, 0.26, notes[i], 0.45);
         Tone(t, Voice::Brass, 0.9, 0.7, N(E, 4), 0.45);
     }},
    {"skin_burning", 0.9,
     [](Track& t, Noise& n) {
         NoiseBurst(t, 0, 0.9, 5000, 3000, 0.8, 0.9, 0.02, 0.45, n);
         for (int i = 0; i < 14; ++i) {  // crackles
             // Next() * 0.5 + 0.5 maps the noise to 0..1, so crackles start between 0.02 and 0.82
             // s. The time is drawn before the pitch, and that order is part of the fixed result.
             const double at = 0.02 + 0.8 * (n.Next() * 0.5 + 0.5);
             Knock(t, at, 2500 + 2000 * (n.Next() * 0.5 + 0.5), 4, 1.4, n, 0.03);
         }
         Glide(t, 0, 0.35, 500, 260, 0.12, 6, 0.2);
     }},
    {"die", 0.9,
     [](Track& t, Noise& n) {
         Knock(t, 0, 320, 4, 2.5, n, 0.12);
         Glide(t, 0.05, 0.8, 700, 140, 0.3, 8, 0.4);
     }},
    {"final_death", 1.6,
     [](Track& t, Noise&) {
         Thump(t, 0, 160, 40, 0.8, 0.8);
         const int notes[] = {N(E, 4), N(Ds, 4), N(D, 4)};
         for (int i = 0; i < 3; ++i) Tone(t, Voice::Brass, 0.1 + i * 0.3, 0.26, notes[i], 0.4);
         Tone(t, Voice::Brass, 1.0, 0.4, N(Cs, 4), 0.4);
     }},
    {"bats", 0.9,
     [](Track& t, Noise& n) {
         // Bursts of 40 ms every 50 ms leave small gaps, heard as 20 wing beats a second.
         for (int i = 0; i < 16; ++i) NoiseBurst(t, i * 0.05, 0.04, 900, 1400, 1.2, 0.6, 0.005, 0.02, n);
         for (int i = 0; i < 3; ++i) Glide(t, 0.1 + i * 0.25, 0.06, 4200, 3000, 0.12, 2);
     }},
    {"eat", 0.35,
     [](Track& t, Noise& n) {
         for (int i = 0; i < 2; ++i) {
             NoiseBurst(t, i * 0.15, 0.1, 900, 500, 1.5, 0.9, 0.005, 0.04, n);
             Thump(t, i * 0.15, 300, 150, 0.1, 0.4);
         }
     }},
    {"break_plank", 0.45,
     [](Track& t, Noise& n) {
         NoiseBurst(t, 0, 0.08, 3000, 1500, 1, 1.0, 0.001, 0.03, n);
         Knock(t, 0, 420, 9, 3, n, 0.3);
         Knock(t, 0.05, 690, 9, 2, n, 0.25);
     }},
    {"box_open", 0.6,
     [](Track& t, Noise& n) {
         Glide(t, 0, 0.4, 180, 320, 0.15, 12, 0);
         // The knock comes just after the creak has ended at 0.4 s.
         Knock(t, 0.42, 240, 6, 3, n, 0.15);
     }},
    {"door_open", 0.9,
     [](Track& t, Noise& n) {
         Glide(t, 0, 0.7, 140, 260, 0.12, 14, 0);
         Glide(t, 0.1, 0.5, 300, 420, 0.05, 10, 0);
         Thump(t, 0.72, 120, 60, 0.18, 0.7);
         Knock(t, 0.72, 200, 5, 2, n, 0.12);
     }},
    {"chase", 1.6,
     [](Track& t, Noise& n) {
         const int notes[] = {N(A, 4), N(C, 5), N(E, 5), N(A, 5)};
         for (int i = 0; i < 12; ++i)
             Tone(t, Voice::Lead, i * 0.11, 0.07, notes[i % 4] + (i >= 8 ? 1 : 0), 0.3);
         for (int i = 0; i < 6; ++i) Thump(t, i * 0.22, 150, 55, 0.2, 0.6);
         NoiseBurst(t, 1.3, 0.3, 5000, 7000, 0.7, 0.2, 0.005, 0.15, n);
     }},
    {"msg", 0.9,
     [](Track& t, Noise&) {
         Tone(t, Voice::Bell, 0, 0.1, N(E, 6), 0.5);
         Tone(t, Voice::Bell, 0.14, 0.1, N(C, 6), 0.5);
     }},
    {"open_panel", 0.35,
     [](Track& t, Noise& n) {
         NoiseBurst(t, 0, 0.3, 600, 3000, 1.5, 0.5, 0.12, 0.5, n);
         Thump(t, 0.2, 500, 300, 0.1, 0.3);
     }},
    {"angry", 0.7,
     [](Track& t, Noise& n) {
         // Written out by hand because Glide can't waver: the pitch swings between 80 and 110 Hz
         // three times a second, while a 22 Hz tremolo moves the loudness between 0.2 and 1 as a
         // growl.
         double phase = 0;
         for (int i = 0; i < static_cast<int>(0.6 * t.Rate); ++i) {
             const double time = static_cast<double>(i) / t.Rate;
             const double hz = 95 + 15 * std::sin(2 * kPi * 3 * time);
             phase += 2 * kPi * hz / t.Rate;
             const double v = Additive(phase, hz, t.Rate, 20, [](int k) { return 1.0 / k; }) *
                                  (0.6 + 0.4 * std::sin(2 * kPi * 22 * time)) +
                              0.3 * n.Next();
             // Rises over 50 ms and falls over the last 100 ms, reaching zero at 0.6 s where the
             // loop stops.
             t.Add(time, v * 0.3 * std::min(1.0, time / 0.05) * std::min(1.0, (0.6 - time) / 0.1));
         }
     }},
    {"typewriter", 0.08,
     [](Track& t, Noise& n) {
         Knock(t, 0, 2200, 5, 2.5, n, 0.04);
         Knock(t, 0.01, 900, 8, 1.5, n, 0.05);
     }},
    {"spin", 0.55,
     [](Track& t, Noise& n) {
         // A whoosh that swirls: the band sweeps up and down as the blade goes round.
         NoiseBurst(t, 0, 0.2, 500, 2500, 2, 0.9, 0.04, 0.3, n);
         NoiseBurst(t, 0.18, 0.2, 600, 3000, 2, 0.9, 0.04, 0.3, n);
         NoiseBurst(t, 0.36, 0.18, 700, 2000, 2, 0.7, 0.03, 0.2, n);
     }},
    {"box_break", 0.6,
     [](Track& t, Noise& n) {
         NoiseBurst(t, 0, 0.15, 2500, 900, 0.8, 1.0, 0.001, 0.05, n);
         Thump(t, 0, 180, 70, 0.25, 0.6);
         const double hz[] = {310, 470, 720, 380, 560};
         for (int i = 0; i < 5; ++i)
             Knock(t, 0.02 + i * 0.06 + 0.02 * n.Next(), hz[i], 10, 2.4 - i * 0.3, n, 0.22);
     }},
    {"slider", 0.05, [](Track& t, Noise& n) { Knock(t, 0, 1800, 10, 2.5, n, 0.04); }},
    {"reward", 1.2,
     [](Track& t, Noise& n) {
         const int notes[] = {N(C, 6), N(E, 6), N(G, 6), N(C, 7)};
         for (int i = 0; i < 4; ++i) Tone(t, Voice::Bell, i * 0.08, 0.1, notes[i], 0.35);
         NoiseBurst(t, 0.3, 0.8, 8000, 10000, 0.8, 0.2, 0.05, 0.3, n);
     }},
    {"reward_collected", 0.9,
     [](Track& t, Noise&) {
         const int notes[] = {N(E, 6), N(G, 6), N(B, 6), N(E, 7), N(G, 6), N(B, 6)};
         for (int i = 0; i < 6; ++i) {
             // The lead doubles the bell an octave lower.
             Tone(t, Voice::Lead, i * 0.07, 0.04, notes[i] - 12, 0.3);
             Tone(t, Voice::Bell, i * 0.07, 0.05, notes[i], 0.2);
         }
     }},
    {"ui_transition", 0.5,
     [](Track& t, Noise& n) {
         NoiseBurst(t, 0, 0.25, 400, 2500, 1.8, 0.7, 0.12, 0.4, n);
         NoiseBurst(t, 0.22, 0.25, 2500, 500, 1.8, 0.5, 0.01, 0.12, n);
     }},
    {"error", 0.35,
     [](Track& t, Noise&) {
         // Equal start and end pitches make two flat buzzes, the second a semitone lower.
         Glide(t, 0, 0.12, NoteHz(N(E, 3)), NoteHz(N(E, 3)), 0.35, 15);
         Glide(t, 0.16, 0.16, NoteHz(N(Ds, 3)), NoteHz(N(Ds, 3)), 0.35, 15);
     }},
    {"jump", 0.3,
     [](Track& t, Noise& n) {
         Glide(t, 0, 0.22, 220, 660, 0.35, 6, 0.15);
         NoiseBurst(t, 0, 0.08, 800, 2000, 1, 0.3, 0.005, 0.04, n);
     }},
    {"footstep", 0.12,
     [](Track& t, Noise& n) {
         Thump(t, 0, 130, 70, 0.1, 0.6);
         NoiseBurst(t, 0, 0.06, 1200, 700, 1.2, 0.5, 0.002, 0.02, n);
     }},
    {"punch", 0.3,
     [](Track& t, Noise& n) {
         NoiseBurst(t, 0, 0.1, 700, 1800, 1.5, 0.6, 0.02, 0.08, n);
         // The impact comes at 0.08 s, as the whoosh before it is ending.
         Thump(t, 0.08, 170, 60, 0.18, 0.9);
         Knock(t, 0.08, 900, 3, 2, n, 0.06);
     }},
    {"hit", 0.35,
     [](Track& t, Noise& n) {
         Thump(t, 0, 220, 80, 0.2, 0.9);
         NoiseBurst(t, 0, 0.12, 2200, 800, 0.9, 0.9, 0.001, 0.04, n);
         Glide(t, 0.02, 0.2, 800, 400, 0.08, 5, 0.08);
     }},
    {"star", 1.0,
     [](Track& t, Noise& n) {
         Tone(t, Voice::Bell, 0, 0.1, N(G, 6), 0.45);
         Tone(t, Voice::Bell, 0.06, 0.1, N(D, 7), 0.3);
         NoiseBurst(t, 0, 0.6, 9000, 7000, 0.8, 0.15, 0.01, 0.2, n);
     }},
};

// ---- files ----------------------------------------------------------------------------------------------

// Scales to a common loudness, softly limited, as 16-bit samples. Effects fade out over their last few
// milliseconds so a tail cut at the clip's end does not click; loops join their start instead.
std::vector<std::int16_t> Finish(const Track& t, double peak, bool fadeOut) {
    // The tiny floor keeps a silent track from dividing by zero; it comes out as zeros.
    double most = 1e-9;
    for (double v : t.S) most = std::max(most, std::fabs(v));
    std::vector<std::int16_t> out(t.S.size());
    const double fade = 0.008 * t.Rate;
    for (std::size_t i = 0; i < t.S.size(); ++i) {
        // Counts down to 0 at the last sample, so a faded clip ends on exact silence.
        const double left = static_cast<double>(t.S.size() - 1 - i);
        const double gain = fadeOut ? std::min(1.0, left / fade) : 1.0;
        // The loudest sample maps to tanh(1.2 * peak) / tanh(1.2): about 0.92 for peak 0.85 and
        // 0.89 for 0.8. Quieter samples are squeezed less, so one at half the maximum comes out at
        // 0.56 instead of 0.46, which raises the overall loudness.
        const double v = gain * std::tanh(t.S[i] / most * peak * 1.2) / std::tanh(1.2);
        // Scaling by 32767 on both sides keeps the result within 16 bits; the clamp matters only
        // for a `peak` above 1.
        out[i] = static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32767));
    }
    return out;
}

// Writes the lowest byte first whatever the machine's own byte order, as WAVE requires. `bytes`
// may be at most 4.
void PutLe(std::string& s, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 255));
}

bool WriteWav(const fs::path& file, const std::vector<std::int16_t>& samples, int rate) {
    std::string s = "RIFF";
    const auto data = static_cast<std::uint32_t>(samples.size() * 2);
    // The RIFF size leaves out its own 8-byte tag and size field, hence 36 and not the full 44
    // header bytes. A 0.05 s effect has 1102 samples: data 2204, size 2240, file 2248 bytes.
    PutLe(s, 36 + data, 4);
    s += "WAVEfmt ";
    PutLe(s, 16, 4);
    PutLe(s, 1, 2);  // PCM
    PutLe(s, 1, 2);  // mono
    PutLe(s, static_cast<std::uint32_t>(rate), 4);
    // Bytes per second, followed by bytes per sample frame and bits per sample; all three follow
    // from 16-bit mono and must change together.
    PutLe(s, static_cast<std::uint32_t>(rate * 2), 4);
    PutLe(s, 2, 2);
    PutLe(s, 16, 2);
    s += "data";
    PutLe(s, data, 4);
    // Going through uint16_t keeps the two's complement bits: -1 is written as FF FF.
    for (std::int16_t v : samples) PutLe(s, static_cast<std::uint16_t>(v), 2);
    std::ofstream out(file, std::ios::binary);
    out << s;
    return static_cast<bool>(out);
}

// Encodes in memory and writes the file at the end, so a failed encoder setup leaves an existing
// file untouched.
bool WriteOgg(const fs::path& file, const std::vector<std::int16_t>& samples, int rate) {
    vorbis_info info;
    vorbis_info_init(&info);
    // One channel at variable bit rate, quality 0.3. On failure `info` still has to be cleared.
    if (vorbis_encode_init_vbr(&info, 1, rate, 0.3f) != 0) {
        vorbis_info_clear(&info);
        return false;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "TITLE", file.stem().string().c_str());
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x5a454d4b);  // fixed, so the bytes are the same every run
    std::string bytes;
    // A page points into memory owned by the stream, so it is copied before the next call on that
    // stream.
    const auto put = [&](const ogg_page& page) {
        bytes.append(reinterpret_cast<const char*>(page.header), static_cast<std::size_t>(page.header_len));
        bytes.append(reinterpret_cast<const char*>(page.body), static_cast<std::size_t>(page.body_len));
    };
    ogg_packet header, commentPacket, codebooks;
    // Vorbis needs these three header packets first and in this order. The flush below then closes
    // the page, because audio must begin on a new one.
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentPacket, &codebooks);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentPacket);
    ogg_stream_packetin(&stream, &codebooks);
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0) put(page);
    constexpr int kChunk = 4096;
    for (std::size_t at = 0;; at += kChunk) {
        const int n =
            static_cast<int>(std::min<std::size_t>(kChunk, samples.size() - std::min(at, samples.size())));
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, n);
            for (int i = 0; i < n; ++i) buffer[0][i] = samples[at + static_cast<std::size_t>(i)] / 32768.0f;
        }
        vorbis_analysis_wrote(&dsp, n);  // 0 marks the end
        // Each write may complete no block or several, so all that are ready are drained before
        // more input goes in. The pass with n = 0 must come through here too, since it releases
        // the final blocks.
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                // Only full pages are taken here, to keep overhead low; the flush after the loop
                // writes out the rest.
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) put(page);
            }
        }
        if (n == 0) break;
    }
    while (ogg_stream_flush(&stream, &page) != 0) put(page);
    // Released in reverse order of dependence: the block belongs to `dsp`, which in turn refers to
    // `info`, so `info` goes last.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    std::ofstream out(file, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    // Exit codes are 2 for wrong usage, 1 for a folder or file that can't be written and 0 for
    // success.
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sounds <content folder>\n");
        return 2;
    }
    const fs::path dir = fs::path(argv[1]) / "sounds";
    std::error_code ec;
    // The error_code form reports failure without throwing, and a folder that already exists is
    // not an error.
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir)) {
        std::fprintf(stderr, "make_sounds: cannot write into %s\n", argv[1]);
        return 1;
    }
    bool ok = true;
    // Because && stops at the first false, a failed write also skips rendering and writing the
    // remaining songs. Fade-out is off for music, as it would leave a dip at the loop point.
    ok = ok && WriteOgg(dir / "main_menu_music.ogg", Finish(Render(MenuSong(), 11), 0.85, false), kMusicRate);
    ok = ok && WriteOgg(dir / "level_selection_music.ogg",
                        Finish(Render(LevelSelectionSong(), 12), 0.85, false), kMusicRate);
    ok = ok &&
         WriteOgg(dir / "gameplay_music.ogg", Finish(Render(GameplaySong(), 13), 0.85, false), kMusicRate);
    std::uint32_t seed = 100;
    for (const Effect& effect : kEffects) {
        Track track(kEffectRate, effect.Seconds);
        // A new generator and track for each effect mean that changing one recipe doesn't disturb
        // the others. The seed advances even after a failed write.
        Noise noise(seed++);
        effect.Make(track, noise);
        ok = ok && WriteWav(dir / (std::string(effect.Name) + ".wav"), Finish(track, 0.8, true), kEffectRate);
    }
    if (!ok) {
        std::fprintf(stderr, "make_sounds: cannot write into %s\n", dir.string().c_str());
        return 1;
    }
    return 0;
}
