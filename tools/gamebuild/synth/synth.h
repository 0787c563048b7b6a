// The builder's synthesiser: oscillators, seeded noise, envelopes, pitch and filter sweeps, filters, delay and a
// step sequencer. Everything is computed in doubles from fixed seeds, so every build makes the same samples.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t SYNTH_RATE = 48000;
constexpr double SYNTH_TAU = 6.283185307179586; // a whole turn, in radians

enum SynthWave { WAVE_SINE, WAVE_SQUARE, WAVE_SAW, WAVE_TRIANGLE, WAVE_NOISE };

// Repeatable white noise in [-1, 1].
struct SynthNoise {
    uint32_t state;
    explicit SynthNoise(uint32_t seed) : state(seed ? seed : 1) {}
    double Next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state / 2147483647.5 - 1.0;
    }
};

// An oscillator that keeps its phase while its frequency moves (for sweeps and vibrato).
struct SynthOscillator {
    SynthWave wave = WAVE_SINE;
    double phase = 0;       // 0..1
    double duty = 0.5;      // square waves
    SynthNoise noise{1};
    double Next(double frequency);
};

// Attack, decay to a sustain level, release after the note's end; times in seconds.
struct SynthEnvelope {
    double attack = 0.005, decay = 0.0, sustain = 1.0, release = 0.05;
    // The level at `t` seconds after the start of a note held for `held` seconds.
    double At(double t, double held) const;
    double Length(double held) const { return held + release; }
};

// A two-pole low-pass filter (state variable) whose cutoff may move every sample.
struct SynthLowPass {
    double low = 0, band = 0;
    double resonance = 0.7; // 0 (none) to under 2
    double lastCutoff = -1, coefficient = 0;
    double Next(double input, double cutoff);
};

// An exponential sweep from `from` to `to` over `seconds`, then held.
double Synth_Sweep(double from, double to, double seconds, double t);
// The frequency of a note name ("A4", "C#3", "Bb2"); 0 for no note.
double Synth_NoteFrequency(const std::string& name);

// Echoes of the signal `delay` seconds apart, each `feedback` of the last; with `wrap` the echoes run round
// the buffer as round a loop. `scratch` is working space, kept by the caller for the next call.
void Synth_Delay(std::vector<double>& samples, double delay, double feedback, std::vector<double>& scratch, bool wrap);
// Scales to the peak (linear, 1 = full scale) and fades the first and last `fade` seconds, so a sound starts and
// ends at silence.
void Synth_Normalise(std::vector<double>& samples, double peak);
void Synth_FadeEnds(std::vector<double>& samples, double fade);
std::vector<int16_t> Synth_ToPcm(const std::vector<double>& samples);

// Effects: the recipe named like the sound ("snd_shot", ...) rendered at `seconds`; false for no recipe.
bool Synth_Effect(const std::string& name, double seconds, std::vector<double>& out);
const std::vector<std::string>& Synth_EffectNames();

// Music: a piece of note patterns (see game/data/music/) rendered to interleaved stereo, `seconds` long.
// A loop wraps every note's tail round to the start, so the loop has no seam. False with a message for a
// malformed piece.
// `out` and `work` may be kept from one piece to the next, so their memory is reused.
struct SynthPiece {
    bool loop = true;
    std::vector<double> left, right;
};
struct SynthWork {
    std::vector<double> mono, scratch;
};
bool Synth_Music(const std::string& text, double seconds, SynthPiece& out, SynthWork& work, std::string& error);

// Interleaved stereo samples (-1..1) as an Ogg Vorbis file with the given stream serial number.
std::vector<uint8_t> Synth_EncodeVorbis(const std::vector<double>& left, const std::vector<double>& right,
    int32_t serial);
