// Music from note patterns: a step sequencer over the synthesiser's voices.
//
// A piece is text: "steps N" (the steps of the whole piece, spread evenly over its length), "loop yes|no", then
// voices, each "voice <name> key=value..." followed by lines of steps. A step is a note ("C4", "F#3"), a chord
// ("A3+C4+E4"), "x" (a hit at the voice's pitch), "-" (the note before goes on) or "." (silence). A voice whose
// steps run out starts again from its first. A '#' at the start of a word starts a comment.
#include <algorithm>
#include <cmath>
#include <sstream>

#include "gamebuild/synth/synth.h"

namespace {


// Turns the text of a piece into two channels of samples in two passes. The first reads the text
// line by line into voice specs, each with its settings and raw step words, and checks every note
// name, so that rendering has no errors to report. The second walks the steps voice by voice,
// joins held steps into one length and adds each note's samples to the piece. Voices with echoes
// go through a shared mono buffer first, which is cleared for each of them. One running seed gives
// each note its own noise.
struct VoiceSpec {
    std::string name;
    SynthWave wave = WAVE_SINE;
    bool kick = false;
    // A `cutoff`, `vibrato` or `echo` of 0 switches that stage off.
    double gain = 0.3, pan = 0, duty = 0.5, cutoff = 0, vibrato = 0, echo = 0, feedback = 0.3;
    SynthEnvelope env{0.01, 0.1, 0.7, 0.2};
    std::string pitch = "C4";
    std::vector<std::string> steps;
};

// Sets one field of the voice, or returns false with a message that has no line number; the caller
// puts that in front.
bool SetKey(VoiceSpec& v, const std::string& key, const std::string& value, std::string& error)
{
    if (key == "wave") {
        static const std::pair<const char*, SynthWave> waves[] = {{"sine", WAVE_SINE}, {"square", WAVE_SQUARE},
            {"saw", WAVE_SAW}, {"triangle", WAVE_TRIANGLE}, {"noise", WAVE_NOISE}, {"kick", WAVE_SINE}};
        for (const auto& [name, wave] : waves)
            if (value == name) {
                v.wave = wave;
                // A kick shares WAVE_SINE with the sine, so this flag alone tells them apart; it's
                // set on every wave key so that a later one clears it.
                v.kick = value == "kick";
                return true;
            }
        error = "unknown wave \"" + value + "\"";
        return false;
    }
    if (key == "pitch") {
        v.pitch = value;
        // Checked here because rendering uses the pitch of an "x" step without a test.
        if (Synth_NoteFrequency(value) > 0)
            return true;
        error = "pitch: no note \"" + value + "\"";
        return false;
    }
    char* end = nullptr;
    const double n = std::strtod(value.c_str(), &end);
    // The whole value must be a number, so "0.5s" and an empty value are refused. One range serves
    // every key: -1 is there for `pan`, 20000 for `cutoff`.
    if (end == value.c_str() || *end != '\0' || !std::isfinite(n) || n < -1 || n > 20000) {
        error = key + ": not a number in range: \"" + value + "\"";
        return false;
    }
    // Runs parallel to `keys` below: a new key needs an entry at the same place in both.
    double* targets[] = {&v.gain, &v.pan, &v.duty, &v.cutoff, &v.vibrato, &v.echo, &v.feedback, &v.env.attack,
        &v.env.decay, &v.env.sustain, &v.env.release};
    const char* keys[] = {"gain", "pan", "duty", "cutoff", "vibrato", "echo", "feedback", "attack", "decay", "sustain",
        "release"};
    for (size_t i = 0; i < std::size(keys); i++)
        if (key == keys[i]) {
            *targets[i] = n;
            return true;
        }
    error = "unknown key \"" + key + "\"";
    return false;
}

// Adds one note (or hit) from frame `start`, held for `held` frames: to `left` at gain `gl` and, when given,
// to `right` at `gr`.
void Note(const VoiceSpec& v, double frequency, size_t start, size_t held, bool wrap, uint32_t seed,
    std::vector<double>& left, double gl, std::vector<double>* right, double gr)
{
    SynthOscillator osc;
    osc.wave = v.wave;
    osc.duty = v.duty;
    osc.noise = SynthNoise(seed);
    SynthLowPass filter;
    const double heldSeconds = double(held) / SYNTH_RATE;
    // The length includes the release, so a note sounds on past its held steps and overlaps what
    // follows.
    const size_t length = size_t(v.env.Length(heldSeconds) * SYNTH_RATE) + 1;
    const size_t n = left.size();
    for (size_t i = 0; i < length; i++) {
        const size_t at = start + i;
        if (!wrap && at >= n)
            break;
        const double t = double(i) / SYNTH_RATE;
        double s;
        // The phase is the integral of 40 + 110 * exp(-30t) Hz: the pitch starts at 150 Hz and
        // falls quickly to 40. `frequency` plays no part.
        if (v.kick)
            s = std::sin(SYNTH_TAU * 40 * t + SYNTH_TAU * 110 * (1 - std::exp(-t * 30)) / 30) * std::exp(-t * 9);
        else {
            // Vibrato moves the pitch by 0.4 percent either way, about 1.8 Hz at 440.
            const double f = frequency * (1 + (v.vibrato > 0 ? 0.004 * std::sin(SYNTH_TAU * v.vibrato * t) : 0));
            s = osc.Next(f);
        }
        if (v.cutoff > 0)
            s = filter.Next(s, v.cutoff);
        const double value = v.gain * v.env.At(t, heldSeconds) * s;
        // In a loop the tail lands at the start; the modulo also covers a tail that goes round
        // more than once.
        const size_t to = at < n ? at : at % n;
        left[to] += gl * value;
        if (right)
            (*right)[to] += gr * value;
    }
}

} // namespace

bool Synth_Music(const std::string& text, double seconds, SynthPiece& out, SynthWork& work, std::string& error)
{
    // `out` may come from an earlier piece, so the default is set again.
    out.loop = true;
    std::istringstream in(text);
    std::vector<VoiceSpec> voices;
    size_t steps = 0;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        number++;
        for (size_t c = 0; c < line.size(); c++)
            if (line[c] == '#' && (c == 0 || line[c - 1] == ' ' || line[c - 1] == '\t')) {
                line.resize(c);
                break;
            }
        std::istringstream words(line);
        std::string first;
        if (!(words >> first))
            continue;
        const std::string at = "line " + std::to_string(number) + ": ";
        if (first == "steps") {
            // A negative count wraps to a huge unsigned value and so fails the upper limit too.
            if (!(words >> steps) || steps == 0 || steps > 4096) {
                error = at + "steps must be 1 to 4096";
                return false;
            }
        } else if (first == "loop") {
            std::string v;
            words >> v;
            if (v != "yes" && v != "no") {
                error = at + "loop is yes or no";
                return false;
            }
            out.loop = v == "yes";
        } else if (first == "voice") {
            VoiceSpec v;
            words >> v.name;
            for (std::string kv; words >> kv;) {
                const size_t eq = kv.find('=');
                if (eq == std::string::npos || !SetKey(v, kv.substr(0, eq), kv.substr(eq + 1), error)) {
                    // SetKey fills `error` when it fails, so an empty one here means the word had
                    // no '='.
                    error = at + (error.empty() ? "want key=value, not \"" + kv + "\"" : error);
                    return false;
                }
            }
            voices.push_back(v);
        } else {
            if (voices.empty()) {
                error = at + "steps before any voice";
                return false;
            }
            // Reads the line afresh, since `words` has already used up the first step.
            std::istringstream tokens(line);
            for (std::string step; tokens >> step;) {
                if (step != "-" && step != "." && step != "x") {
                    std::istringstream chord(step);
                    for (std::string note; std::getline(chord, note, '+');)
                        if (Synth_NoteFrequency(note) <= 0) {
                            error = at + "no note \"" + note + "\"";
                            return false;
                        }
                }
                voices.back().steps.push_back(step);
            }
        }
    }
    // Tested after the whole text, so "steps" may stand after the voices.
    if (steps == 0 || voices.empty()) {
        error = "a piece needs its steps and at least one voice";
        return false;
    }
    const size_t frames = size_t(std::lround(seconds * SYNTH_RATE));
    // Each step's frame is worked out from the start of the piece, so rounding doesn't add up: 7
    // steps in 48000 frames begin at 0, 6857, 13714 and so on, and step 7 is exactly 48000.
    auto frameOf = [&](size_t step) { return size_t(std::llround(double(step) * double(frames) / double(steps))); };
    out.left.assign(frames, 0);
    out.right.assign(frames, 0);
    // Seeds count up through all voices in order, so an added note shifts the noise of every note
    // after it.
    uint32_t seed = 7;
    std::vector<double>& mono = work.mono;
    for (const VoiceSpec& v : voices) {
        if (v.steps.empty())
            continue;
        // Equal-power panning. A voice with echoes is made alone, echoed, then panned; the others go straight
        // into the piece.
        const double angle = (std::clamp(v.pan, -1.0, 1.0) + 1) * 0.25 * 3.141592653589793;
        // Pan -1 gives 1 and 0, the centre 0.707 each; the squares sum to 1.
        const double l = std::cos(angle), r = std::sin(angle);
        const bool echoes = v.echo > 0;
        if (echoes)
            mono.assign(frames, 0.0);
        std::vector<double>& first = echoes ? mono : out.left;
        std::vector<double>* second = echoes ? nullptr : &out.right;
        // A voice with echoes is made at full gain here; its pan gains come after the delay.
        const double gl = echoes ? 1.0 : l, gr = echoes ? 0.0 : r;
        for (size_t s = 0; s < steps; s++) {
            const std::string& step = v.steps[s % v.steps.size()];
            // A "-" met here was already counted into the note before it, or follows silence and
            // stays silent.
            if (step == "-" || step == ".")
                continue;
            size_t end = s + 1;
            // "C4 - - E4" holds C4 for 3 steps. A hold runs on into the pattern's repeat, but
            // stops at the end of the piece, even in a loop.
            while (end < steps && v.steps[end % v.steps.size()] == "-")
                end++;
            const size_t start = frameOf(s), held = frameOf(end) - start;
            if (step == "x")
                Note(v, Synth_NoteFrequency(v.pitch), start, held, out.loop, seed++, first, gl, second, gr);
            else {
                std::istringstream chord(step);
                for (std::string note; std::getline(chord, note, '+');)
                    Note(v, Synth_NoteFrequency(note), start, held, out.loop, seed++, first, gl, second, gr);
            }
        }
        if (echoes) {
            Synth_Delay(mono, v.echo, v.feedback, work.scratch, out.loop);
            for (size_t i = 0; i < frames; i++) {
                out.left[i] += l * mono[i];
                out.right[i] += r * mono[i];
            }
        }
    }
    return true;
}
