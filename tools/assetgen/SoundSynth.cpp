// Sound styles: tones, pops, chords, note sequences, sweeps, noise bursts, speech, a looping tune
// and mixes of these. All arithmetic is plain and seeded, so every build gives the same samples.
#include "SoundSynth.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>

namespace assetgen {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRate = SoundSynth::kRate;

std::size_t samplesFor(double seconds) { return static_cast<std::size_t>(std::max(0.0, seconds) * kRate); }

enum class Wave { Sine, Triangle, Square, Saw, Bell, Organ };

Wave waveNamed(Params& p, const std::string& kind) {
    if (kind == "sine") return Wave::Sine;
    if (kind == "triangle") return Wave::Triangle;
    if (kind == "square") return Wave::Square;
    if (kind == "saw") return Wave::Saw;
    if (kind == "bell") return Wave::Bell;
    if (kind == "organ") return Wave::Organ;
    p.fail("unknown wave \"" + kind + "\" (sine, triangle, square, saw, bell or organ)");
}

// One period of a wave at phase `ph` (in cycles). Square and saw are built from a few harmonics
// so that they stay soft and free of aliasing.
double wave(Wave kind, double ph) {
    const double x = 2 * kPi * ph;
    switch (kind) {
        case Wave::Sine: return std::sin(x);
        case Wave::Triangle: {
            double f = ph - std::floor(ph);
            return f < 0.5 ? 4 * f - 1 : 3 - 4 * f;
        }
        case Wave::Square: {
            double s = 0;
            for (int n = 1; n <= 9; n += 2) s += std::sin(n * x) / n;
            return s * 1.1;
        }
        case Wave::Saw: {
            double s = 0;
            for (int n = 1; n <= 8; ++n) s += std::sin(n * x) / n;
            return s * 0.6;
        }
        case Wave::Bell: return std::sin(x) + 0.35 * std::sin(2.76 * x) + 0.18 * std::sin(5.4 * x);
        case Wave::Organ: return std::sin(x) + 0.5 * std::sin(2 * x) + 0.25 * std::sin(3 * x);
    }
    return 0;
}

struct Voice {
    Wave wave = Wave::Sine;
    double attack = 0.005;   // seconds to full level
    double decay = 0.25;     // time constant of the exponential fade, seconds
    double vibratoRate = 0;  // hertz
    double vibratoDepth = 0; // semitones
};

// Adds a note of frequency f (gliding exponentially to f2) at sample `start` for `dur` seconds;
// with `wrap` the note continues at the start of the buffer (for seamless loops).
void addNote(std::vector<float>& buf, std::size_t start, double f, double f2, double dur, double gain, const Voice& v,
             bool wrap = false) {
    const std::size_t n = samplesFor(dur);
    const std::size_t len = buf.size();
    if (n == 0 || len == 0) return;
    const double release = std::min(0.012, dur * 0.3);
    const double glide = std::pow(f2 / f, 1.0 / static_cast<double>(n));
    const double fade = std::exp(-1.0 / (std::max(1e-4, v.decay) * kRate));
    double freq = f, level = 1, phase = 0;
    for (std::size_t i = 0; i < n; ++i, freq *= glide, level *= fade) {
        std::size_t at = start + i;
        if (at >= len) {
            if (!wrap) break;
            at %= len;
        }
        const double t = static_cast<double>(i) / kRate;
        double fr = freq;
        if (v.vibratoDepth > 0) fr *= std::exp2(v.vibratoDepth / 12 * std::sin(2 * kPi * v.vibratoRate * t));
        phase += fr / kRate;
        if (phase >= 1) phase -= std::floor(phase);
        double env = (v.attack > 0 && t < v.attack ? t / v.attack : 1.0) * level;
        const double tail = dur - t;
        if (tail < release) env *= std::max(0.0, tail / release);
        buf[at] += static_cast<float>(gain * env * wave(v.wave, phase));
    }
}

Voice voiceFrom(Params& p, const Voice& def) {
    Voice v = def;
    if (p.has("wave")) v.wave = waveNamed(p, p.text("wave", ""));
    v.attack = p.number("attack", def.attack);
    v.decay = p.number("decay", def.decay);
    auto vib = p.numbers("vibrato", {});
    if (!vib.empty()) {
        if (vib.size() != 2) p.fail("\"vibrato\" is [rate in hertz, depth in semitones]");
        v.vibratoRate = vib[0];
        v.vibratoDepth = vib[1];
    }
    return v;
}

// One-pole filters, run in place.
void lowpass(std::vector<float>& buf, double cutoff) {
    if (cutoff <= 0 || cutoff >= kRate / 2) return;
    double a = 1 - std::exp(-2 * kPi * cutoff / kRate), y = 0;
    for (auto& s : buf) s = static_cast<float>(y += a * (s - y));
}
void highpass(std::vector<float>& buf, double cutoff) {
    if (cutoff <= 0) return;
    double a = 1 - std::exp(-2 * kPi * cutoff / kRate), y = 0;
    for (auto& s : buf) {
        y += a * (s - y);
        s = static_cast<float>(s - y);
    }
}

void normalise(std::vector<float>& buf, double peak) {
    float m = 0;
    for (float s : buf) m = std::max(m, std::fabs(s));
    if (m <= 0) return;
    const float k = static_cast<float>(peak / m);
    for (auto& s : buf) s *= k;
}

// Short fades at both ends so that no sound starts or stops with a click.
void declick(std::vector<float>& buf) {
    std::size_t n = std::min<std::size_t>(buf.size() / 2, samplesFor(0.003));
    for (std::size_t i = 0; i < n; ++i) {
        float k = static_cast<float>(i) / static_cast<float>(n);
        buf[i] *= k;
        buf[buf.size() - 1 - i] *= k;
    }
}

int semitoneOf(char letter) {
    switch (letter) {
        case 'C': return -9;
        case 'D': return -7;
        case 'E': return -5;
        case 'F': return -4;
        case 'G': return -2;
        case 'A': return 0;
        case 'B': return 2;
        default: return 99;
    }
}

// Chord symbols for the music: "C", "Am", "G7", "Fmaj7", "Dm7" (root without octave).
struct Chord {
    int root = 0;  // semitones above C
    std::vector<int> intervals;
};

Chord parseChord(const std::string& name, const Params& p) {
    if (name.empty() || semitoneOf(static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])))) == 99)
        p.fail("bad chord \"" + name + "\"");
    Chord c;
    c.root = semitoneOf(static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])))) + 9;
    std::size_t at = 1;
    if (at < name.size() && name[at] == '#') ++c.root, ++at;
    else if (at < name.size() && name[at] == 'b') --c.root, ++at;
    c.root = (c.root + 12) % 12;
    std::string rest = name.substr(at);
    if (rest == "" ) c.intervals = {0, 4, 7};
    else if (rest == "m") c.intervals = {0, 3, 7};
    else if (rest == "7") c.intervals = {0, 4, 7, 10};
    else if (rest == "maj7") c.intervals = {0, 4, 7, 11};
    else if (rest == "m7") c.intervals = {0, 3, 7, 10};
    else if (rest == "sus4") c.intervals = {0, 5, 7};
    else if (rest == "add9") c.intervals = {0, 4, 7, 14};
    else p.fail("bad chord \"" + name + "\" (major, m, 7, maj7, m7, sus4 or add9)");
    return c;
}

double midiToHz(double midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12); }

}  // namespace

double SoundSynth::frequency(const nlohmann::json& value, const Params& p) {
    if (value.is_number()) {
        double f = value.get<double>();
        if (f <= 0 || f > 20000) p.fail("a frequency must be 0 to 20000 hertz");
        return f;
    }
    if (!value.is_string()) p.fail("a note must be a name like \"C5\" or a number of hertz");
    std::string n = value.get<std::string>();
    if (n.size() < 2) p.fail("bad note \"" + n + "\"");
    int semi = semitoneOf(static_cast<char>(std::toupper(static_cast<unsigned char>(n[0]))));
    if (semi == 99) p.fail("bad note \"" + n + "\"");
    std::size_t at = 1;
    if (n[at] == '#') ++semi, ++at;
    else if (n[at] == 'b') --semi, ++at;
    if (at >= n.size() || !std::isdigit(static_cast<unsigned char>(n[at])) || at + 1 != n.size())
        p.fail("bad note \"" + n + "\" (like \"A4\", \"C#5\", \"Bb3\")");
    int octave = n[at] - '0';
    return 440.0 * std::pow(2.0, (semi + 12 * (octave - 4)) / 12.0);
}

std::vector<float> SoundSynth::render(const std::string& style, Params& p, SeededRandom& rng, bool top) const {
    std::vector<float> buf;
    const double volume = top ? p.number("volume", 0.8) : 1.0;
    if (style == "tone") {
        double dur = p.number("duration", 0.3);
        double f = frequency(p.raw("freq") ? *p.raw("freq") : nlohmann::json(440), p);
        double f2 = p.raw("to") ? frequency(*p.raw("to"), p) : f;
        Voice v = voiceFrom(p, Voice{Wave::Sine, 0.005, dur / 3, 0, 0});
        buf.assign(samplesFor(dur), 0.f);
        addNote(buf, 0, f, f2, dur, 1.0, v);
        for (std::size_t i = 0; const double h : p.numbers("harmonics", {})) {
            addNote(buf, 0, f * static_cast<double>(i + 2), f2 * static_cast<double>(i + 2), dur, h, v);
            ++i;
        }
    } else if (style == "pop") {
        // A bubble: a quick upward glide into the note, a bright overtone and a tiny click.
        double dur = p.number("duration", 0.22);
        const nlohmann::json* pitch = p.raw("pitch");
        if (!pitch) p.fail("\"pitch\" is required");
        double f = frequency(*pitch, p);
        buf.assign(samplesFor(dur), 0.f);
        Voice body{Wave::Sine, 0.002, p.number("decay", 0.06), 0, 0};
        addNote(buf, 0, f * 0.6, f * 1.05, 0.03, 0.9, Voice{Wave::Sine, 0.001, 0.03, 0, 0});
        addNote(buf, samplesFor(0.012), f, f, dur - 0.012, 1.0, body);
        addNote(buf, samplesFor(0.012), f * 2, f * 2, dur - 0.012, 0.3, Voice{Wave::Sine, 0.002, body.decay * 0.5, 0, 0});
        for (std::size_t i = 0; i < samplesFor(0.004) && i < buf.size(); ++i)
            buf[i] += static_cast<float>(rng.range(-0.25, 0.25) * (1 - i / (0.004 * kRate)));
    } else if (style == "chord") {
        double dur = p.number("duration", 0.8);
        double strum = p.number("strum", 0);
        Voice v = voiceFrom(p, Voice{Wave::Bell, 0.005, dur / 2.5, 0, 0});
        const nlohmann::json* notes = p.raw("notes");
        if (!notes || !notes->is_array() || notes->empty()) p.fail("\"notes\" (an array of notes) is required");
        buf.assign(samplesFor(dur + strum * static_cast<double>(notes->size())), 0.f);
        for (std::size_t i = 0; i < notes->size(); ++i) {
            double f = frequency((*notes)[i], p);
            addNote(buf, samplesFor(strum * static_cast<double>(i)), f, f, dur, 1.0 / std::sqrt(notes->size()), v);
        }
    } else if (style == "sequence") {
        // Notes one after another: ["C5", "E5", null (a rest), ...] every "step" seconds, or
        // [["C5", 0.1], ...] with their own lengths.
        double step = p.number("step", 0.1);
        double hold = p.number("hold", 1.6);  // how long a note rings, in steps
        Voice v = voiceFrom(p, Voice{Wave::Triangle, 0.004, step * 1.2, 0, 0});
        const nlohmann::json* notes = p.raw("notes");
        if (!notes || !notes->is_array() || notes->empty()) p.fail("\"notes\" (an array) is required");
        struct N { double at, f, len; };
        std::vector<N> list;
        double t = 0;
        for (const auto& item : *notes) {
            double len = step;
            const nlohmann::json* note = &item;
            if (item.is_array()) {
                if (item.size() != 2 || !item[1].is_number()) p.fail("a note with a length is [note, seconds]");
                note = &item[0];
                len = item[1].get<double>();
            }
            if (!note->is_null()) list.push_back({t, frequency(*note, p), len});
            t += len;
        }
        double tail = v.decay * 4;
        buf.assign(samplesFor(t + tail), 0.f);
        for (const auto& n : list) addNote(buf, samplesFor(n.at), n.f, n.f, n.len * hold + tail * 0.5, 1.0, v);
    } else if (style == "sweep") {
        double dur = p.number("duration", 0.4);
        double from = frequency(p.raw("from") ? *p.raw("from") : nlohmann::json(300), p);
        double to = frequency(p.raw("to") ? *p.raw("to") : nlohmann::json(900), p);
        Voice v = voiceFrom(p, Voice{Wave::Sine, 0.02, dur * 2, 0, 0});
        buf.assign(samplesFor(dur), 0.f);
        addNote(buf, 0, from, to, dur, 1.0, v);
        double noise = p.number("noise", 0);
        if (noise > 0) {
            // A whoosh: noise through a low-pass filter whose cutoff follows the sweep.
            double y = 0;
            for (std::size_t i = 0; i < buf.size(); ++i) {
                double t = i / kRate;
                double cutoff = from * std::pow(to / from, t / dur) * 2;
                double a = 1 - std::exp(-2 * kPi * cutoff / kRate);
                y += a * (rng.range(-1, 1) - y);
                double env = std::sin(kPi * t / dur);
                buf[i] += static_cast<float>(noise * 2.5 * y * env);
            }
        }
    } else if (style == "noise") {
        double dur = p.number("duration", 0.3);
        double attack = p.number("attack", 0.002);
        double decay = p.number("decay", dur / 4);
        buf.assign(samplesFor(dur), 0.f);
        double crackle = p.number("crackle", 0);
        for (std::size_t i = 0; i < buf.size(); ++i) {
            double t = i / kRate;
            double env = std::min(1.0, t / std::max(1e-4, attack)) * std::exp(-t / std::max(1e-4, decay));
            double s = rng.range(-1, 1);
            if (crackle > 0 && rng.uniform() < crackle * 0.01) s *= 6;
            buf[i] = static_cast<float>(s * env);
        }
        lowpass(buf, p.number("lowpass", 4000));
        lowpass(buf, p.number("lowpass", 4000));
        highpass(buf, p.number("highpass", 0));
        normalise(buf, 1.0);
        double thump = p.number("thump", 0);
        if (thump > 0) {
            double td = p.number("thump_decay", 0.08);
            addNote(buf, 0, thump * 1.6, thump * 0.7, std::min(dur, td * 5), p.number("thump_gain", 1.2),
                    Voice{Wave::Sine, 0.001, td, 0, 0});
        }
    } else if (style == "speech") {
        buf = speech(p);
    } else if (style == "music") {
        buf = music(p, rng);
    } else if (style == "mix") {
        buf = mix(p, rng);
    } else {
        p.fail("style \"" + style + "\" is not a sound style");
    }
    if (buf.empty()) p.fail("the sound is empty");
    if (top) {
        normalise(buf, std::clamp(volume, 0.05, 0.98));
        if (style != "music") declick(buf);
    } else {
        normalise(buf, 1.0);
    }
    return buf;
}

std::vector<float> SoundSynth::speech(Params& p) const {
    std::string text = p.requiredText("text");
    std::string voice = p.text("voice", "en-us+f3");
    int speed = p.integer("speed", 150);
    int pitch = p.integer("pitch", 60);
    const nlohmann::json* fallback = p.raw("fallback");
    if (auto said = speech_.say(text, voice, speed, pitch, SoundSynth::kRate)) return *said;
    // No speech synthesizer on this machine: one bell note per syllable of the words.
    std::vector<double> notes;
    if (fallback) {
        if (!fallback->is_array() || fallback->empty()) p.fail("\"fallback\" must be an array of notes");
        for (const auto& n : *fallback) notes.push_back(frequency(n, p));
    } else {
        int syllables = 0;
        bool inVowel = false;
        for (char c : text) {
            bool v = std::string("aeiouyAEIOUY").find(c) != std::string::npos;
            if (v && !inVowel) ++syllables;
            inVowel = v;
        }
        for (int i = 0; i < std::max(1, syllables); ++i) notes.push_back(midiToHz(72 + 2 * i));
    }
    const double step = 0.13;
    std::vector<float> buf(samplesFor(step * static_cast<double>(notes.size()) + 0.4), 0.f);
    for (std::size_t i = 0; i < notes.size(); ++i)
        addNote(buf, samplesFor(step * static_cast<double>(i)), notes[i], notes[i] * 1.02, 0.4, 1.0,
                Voice{Wave::Bell, 0.004, 0.12, 6, 0.2});
    return buf;
}

std::vector<float> SoundSynth::mix(Params& p, SeededRandom& rng) const {
    const nlohmann::json* layers = p.raw("layers");
    if (!layers || !layers->is_array() || layers->empty()) p.fail("\"layers\" (an array of sounds) is required");
    std::vector<float> out;
    for (std::size_t i = 0; i < layers->size(); ++i) {
        const auto& layer = (*layers)[i];
        if (!layer.is_object() || !layer.contains("style") || !layer["style"].is_string())
            p.fail("layer " + std::to_string(i) + " needs a \"style\"");
        std::string style = layer["style"].get<std::string>();
        if (style == "music" || style == "mix") p.fail("layer " + std::to_string(i) + ": a mix layer cannot be " + style);
        Params lp(layer, p.where() + ", layer " + std::to_string(i));
        double at = lp.number("at", 0);
        double gain = lp.number("gain", 1.0);
        auto samples = render(style, lp, rng, false);
        lp.checkAllRead({"style", "comment"});
        std::size_t start = samplesFor(at);
        if (out.size() < start + samples.size()) out.resize(start + samples.size(), 0.f);
        for (std::size_t k = 0; k < samples.size(); ++k) out[start + k] += static_cast<float>(gain) * samples[k];
    }
    return out;
}

std::vector<float> SoundSynth::music(Params& p, SeededRandom& rng) const {
    const double tempo = p.number("tempo", 112);
    const int beatsPerChord = p.integer("beats_per_chord", 4);
    if (tempo < 40 || tempo > 240) p.fail("\"tempo\" must be 40 to 240 beats a minute");
    if (beatsPerChord < 1 || beatsPerChord > 16) p.fail("\"beats_per_chord\" must be 1 to 16");
    const nlohmann::json* chordList = p.raw("chords");
    if (!chordList || !chordList->is_array() || chordList->empty()) p.fail("\"chords\" (an array) is required");
    std::vector<Chord> chords;
    for (const auto& c : *chordList) {
        if (!c.is_string()) p.fail("every chord is a name like \"Am\"");
        chords.push_back(parseChord(c.get<std::string>(), p));
    }
    const double beat = 60.0 / tempo;
    const std::size_t beatSamples = samplesFor(beat);
    const std::size_t length = beatSamples * beatsPerChord * chords.size();
    std::vector<float> buf(length, 0.f);
    const double melodyGain = p.number("melody", 0.32);
    const double drums = p.number("drums", 0.5);
    auto at = [&](double beats) { return static_cast<std::size_t>(std::llround(beats * beat * kRate)); };

    // The melody follows a small set of rhythm motifs so that phrases repeat and answer each other.
    static const std::vector<std::vector<double>> motifs = {
        {0, 1, 1.5, 2, 3}, {0, 0.5, 1, 2, 2.5, 3}, {0, 1.5, 2, 3.5}, {0, 2, 2.5, 3}};
    const int scale[] = {0, 2, 4, 7, 9};  // major pentatonic
    int melodyStep = 7;                     // index into two octaves of the scale
    SeededRandom melodyRng(rng.next());

    for (std::size_t ci = 0; ci < chords.size(); ++ci) {
        const Chord& c = chords[ci];
        const double b0 = static_cast<double>(ci * static_cast<std::size_t>(beatsPerChord));
        // Bass: root on the strong beats, fifth in between.
        for (int b = 0; b < beatsPerChord; b += 2) {
            addNote(buf, at(b0 + b), midiToHz(36 + c.root), midiToHz(36 + c.root), beat * 1.6, 0.34,
                    Voice{Wave::Triangle, 0.004, beat * 0.7, 0, 0}, true);
            if (b + 1 < beatsPerChord)
                addNote(buf, at(b0 + b + 1.5), midiToHz(43 + c.root), midiToHz(43 + c.root), beat * 0.6, 0.2,
                        Voice{Wave::Triangle, 0.004, beat * 0.4, 0, 0}, true);
        }
        // Pad: the chord held softly under everything.
        for (int iv : c.intervals)
            addNote(buf, at(b0), midiToHz(60 + ((c.root + iv) % 12)), midiToHz(60 + ((c.root + iv) % 12)),
                    beat * beatsPerChord + 0.05, 0.05, Voice{Wave::Sine, beat * 0.8, beat * beatsPerChord, 4.5, 0.06}, true);
        // Arpeggio in eighths.
        static const int pattern[] = {0, 1, 2, 1, 3, 2, 1, 2};
        for (int e = 0; e < beatsPerChord * 2; ++e) {
            int iv = c.intervals[static_cast<std::size_t>(pattern[e % 8]) % c.intervals.size()];
            double f = midiToHz(72 + c.root + iv - (c.root + iv >= 8 ? 12 : 0));
            addNote(buf, at(b0 + e * 0.5), f, f, beat * 0.9, e % 2 == 0 ? 0.09 : 0.065,
                    Voice{Wave::Bell, 0.003, beat * 0.35, 0, 0}, true);
        }
        // Melody: land on a chord tone at the start of each chord, walk the scale in between.
        const auto& motif = motifs[(ci / 2 + (ci % 2) * 2) % motifs.size()];
        for (std::size_t k = 0; k < motif.size() && motif[k] < beatsPerChord; ++k) {
            if (k == 0) {
                // Nearest scale step that is a chord tone.
                int best = melodyStep, bestDist = 99;
                for (int s = 3; s < 12; ++s) {
                    int semis = scale[s % 5] + 12 * (s / 5);
                    for (int iv : c.intervals) {
                        if ((semis - c.root - iv) % 12 == 0 && std::abs(s - melodyStep) < bestDist) {
                            best = s;
                            bestDist = std::abs(s - melodyStep);
                        }
                    }
                }
                melodyStep = best;
            } else {
                int move = melodyRng.below(5) - 2;
                melodyStep = std::clamp(melodyStep + (move == 0 ? 1 : move), 3, 11);
            }
            double next = k + 1 < motif.size() ? motif[k + 1] : beatsPerChord;
            double len = (std::min<double>(next, beatsPerChord) - motif[k]) * beat;
            double f = midiToHz(72 + scale[melodyStep % 5] + 12 * (melodyStep / 5 - 1));
            addNote(buf, at(b0 + motif[k]), f, f, len * 1.3 + 0.05, melodyGain,
                    Voice{Wave::Sine, 0.01, std::max(0.18, len * 0.9), 5.0, 0.08}, true);
            addNote(buf, at(b0 + motif[k]), f * 2, f * 2, len + 0.05, melodyGain * 0.18,
                    Voice{Wave::Sine, 0.01, std::max(0.1, len * 0.5), 0, 0}, true);
        }
        // Soft drums: kick on one and three, a shaker on the off-beats.
        if (drums > 0) {
            for (int b = 0; b < beatsPerChord; ++b) {
                if (b % 2 == 0)
                    addNote(buf, at(b0 + b), 110, 45, 0.18, 0.55 * drums, Voice{Wave::Sine, 0.001, 0.07, 0, 0}, true);
                std::size_t s0 = at(b0 + b + 0.5);
                double y = 0;
                for (std::size_t i = 0; i < samplesFor(0.05); ++i) {
                    double t = i / kRate;
                    double x = melodyRng.range(-1, 1);
                    y += 0.6 * (x - y);
                    buf[(s0 + i) % length] += static_cast<float>((x - y) * 0.12 * drums * std::exp(-t / 0.015));
                }
            }
        }
    }
    // A gentle echo, wrapped around so that the loop joins seamlessly.
    const std::size_t delay = at(0.75);
    for (std::size_t i = 0; i < length; ++i) buf[i] += 0.22f * buf[(i + length - delay) % length];
    // Soft limiting keeps the peaks round.
    normalise(buf, 1.2);
    for (auto& s : buf) s = static_cast<float>(std::tanh(s));
    return buf;
}

}  // namespace assetgen
