// The synthesiser's building blocks.
#include "gamebuild/synth/synth.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double TAU = 6.283185307179586;
}

double SynthOscillator::Next(double frequency)
{
    double v = 0;
    switch (wave) {
    case WAVE_SINE: v = std::sin(TAU * phase); break;
    case WAVE_SQUARE: v = phase < duty ? 1 : -1; break;
    case WAVE_SAW: v = 2 * phase - 1; break;
    case WAVE_TRIANGLE: v = phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase; break;
    case WAVE_NOISE: v = noise.Next(); break;
    }
    phase += frequency / SYNTH_RATE;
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
    const double f = std::min(1.2, 2 * std::sin(3.141592653589793 * std::min(cutoff, SYNTH_RATE * 0.2) / SYNTH_RATE));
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

void Synth_Delay(std::vector<double>& samples, double delay, double feedback, double mix, bool wrap)
{
    const size_t n = samples.size(), d = size_t(delay * SYNTH_RATE);
    if (d == 0 || n == 0)
        return;
    std::vector<double> wet(n, 0);
    // Enough passes round the buffer for the echoes of a loop to settle.
    const int passes = wrap ? 4 : 1;
    for (int p = 0; p < passes; p++)
        for (size_t i = 0; i < n; i++) {
            if (!wrap && i < d)
                continue;
            const size_t from = (i + n - d % n) % n;
            wet[i] = feedback * (samples[from] + wet[from]);
        }
    for (size_t i = 0; i < n; i++)
        samples[i] += mix * wet[i];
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
