// The synthesiser's building blocks.
#include "gamebuild/synth/synth.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {
}

namespace {

// One period of the sine, 4096 steps and a guard entry, read with linear interpolation: far under what a
// 16-bit sound can tell from the true sine, and the same on every machine.
constexpr int SINE_STEPS = 4096;
const std::vector<double>& SineTable()
{
    static const std::vector<double> table = [] {
        std::vector<double> t(SINE_STEPS + 1);
        for (int i = 0; i <= SINE_STEPS; i++)
            t[size_t(i)] = std::sin(SYNTH_TAU * i / SINE_STEPS);
        return t;
    }();
    return table;
}

double Sine(double phase)
{
    static const std::vector<double>& table = SineTable();
    const double at = phase * SINE_STEPS;
    const int i = int(at);
    const double f = at - i;
    return table[size_t(i)] + f * (table[size_t(i) + 1] - table[size_t(i)]);
}

} // namespace

double SynthOscillator::Next(double frequency)
{
    double v = 0;
    switch (wave) {
    case WAVE_SINE: v = Sine(phase); break;
    case WAVE_SQUARE: v = phase < duty ? 1 : -1; break;
    case WAVE_SAW: v = 2 * phase - 1; break;
    case WAVE_TRIANGLE: v = phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase; break;
    case WAVE_NOISE: v = noise.Next(); break;
    }
    phase += frequency / SYNTH_RATE;
    if (phase >= 1)
        phase -= std::floor(phase);
    return v;
}

double SynthEnvelope::At(double t, double held) const
{
    auto level = [&](double u) {
        if (u < attack)
            return u / attack;
        if (u < attack + decay)
            return 1 - (1 - sustain) * (u - attack) / decay;
        return sustain;
    };
    if (t < 0)
        return 0;
    if (t < held)
        return level(t);
    const double from = level(held);
    if (release <= 0 || t >= held + release)
        return 0;
    return from * (1 - (t - held) / release);
}

double SynthLowPass::Next(double input, double cutoff)
{
    if (cutoff != lastCutoff) {
        lastCutoff = cutoff;
        coefficient = std::min(1.2, 2 * std::sin(3.141592653589793 * std::min(cutoff, SYNTH_RATE * 0.2) / SYNTH_RATE));
    }
    const double f = coefficient;
    low += f * band;
    const double high = input - low - resonance * band;
    band += f * high;
    return low;
}

double Synth_Sweep(double from, double to, double seconds, double t)
{
    if (t >= seconds || seconds <= 0)
        return to;
    return from * std::pow(to / from, t / seconds);
}

double Synth_NoteFrequency(const std::string& name)
{
    static const int semitone[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G from C
    if (name.size() < 2 || name[0] < 'A' || name[0] > 'G')
        return 0;
    int n = semitone[name[0] - 'A'];
    size_t at = 1;
    if (name[at] == '#') {
        n++;
        at++;
    } else if (name[at] == 'b') {
        n--;
        at++;
    }
    if (at + 1 != name.size() || name[at] < '0' || name[at] > '8')
        return 0;
    const int octave = name[at] - '0';
    const int midi = 12 * (octave + 1) + n;
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

void Synth_Delay(std::vector<double>& samples, double delay, double feedback, std::vector<double>& scratch, bool wrap)
{
    const size_t n = samples.size(), d = size_t(delay * SYNTH_RATE);
    if (d == 0 || n == 0 || feedback <= 0)
        return;
    if (!wrap) {
        // y[i] = x[i] + feedback * y[i - d], in place.
        for (size_t i = d; i < n; i++)
            samples[i] += feedback * samples[i - d];
        return;
    }
    // A loop's echoes run round: y = x + f S(x) + f^2 S^2(x) + ..., S the shift by d round the loop, summed until
    // the echoes are far under the quietest sample a 16-bit sound keeps.
    scratch.assign(samples.begin(), samples.end());
    const size_t shift = d % n;
    double level = 1;
    while ((level *= feedback) > 1e-5) {
        std::rotate(scratch.begin(), scratch.end() - std::ptrdiff_t(shift), scratch.end());
        for (size_t i = 0; i < n; i++)
            samples[i] += level * scratch[i];
    }
}

void Synth_Normalise(std::vector<double>& samples, double peak)
{
    double top = 0;
    for (double s : samples)
        top = std::max(top, std::fabs(s));
    if (top > 0)
        for (double& s : samples)
            s *= peak / top;
}

void Synth_FadeEnds(std::vector<double>& samples, double fade)
{
    const size_t n = std::min(samples.size() / 2, size_t(fade * SYNTH_RATE));
    for (size_t i = 0; i < n; i++) {
        const double g = double(i) / double(n);
        samples[i] *= g;
        samples[samples.size() - 1 - i] *= g;
    }
}

std::vector<int16_t> Synth_ToPcm(const std::vector<double>& samples)
{
    std::vector<int16_t> pcm(samples.size());
    for (size_t i = 0; i < samples.size(); i++)
        pcm[i] = int16_t(std::lround(std::clamp(samples[i], -1.0, 1.0) * 32767.0));
    return pcm;
}
