// The game's sound effects as recipes of the synthesiser, one per sound name, each with its own seed.
#include <cmath>

#include "gamebuild/synth/synth.h"

namespace {

// Renders `seconds` of the voice function, which takes the time in seconds.
template <typename Voice>
std::vector<double> Render(double seconds, Voice voice)
{
    std::vector<double> out(size_t(std::lround(seconds * SYNTH_RATE)));
    // The voice is called once per sample in rising order of time. The voices here keep phase,
    // filter and noise state between calls, so an extra or skipped call would change the sound.
    for (size_t i = 0; i < out.size(); i++)
        out[i] = voice(double(i) / SYNTH_RATE);
    return out;
}

// A tone with an envelope: one note of a jingle.
struct Tone {
    SynthOscillator osc;
    SynthEnvelope env;
    double start, held, frequency, gain;
    double Next(double t)
    {
        // Outside the note the oscillator isn't advanced, so a note starts at phase 0 whenever its
        // start comes. Held for 0.1 s with release 0.08, it sounds for 0.18 s.
        const double u = t - start;
        if (u < 0 || u > env.Length(held))
            return 0;
        return gain * env.At(u, held) * osc.Next(frequency);
    }
};

Tone MakeTone(SynthWave wave, double start, double held, const char* note, double gain, double release = 0.08)
{
    Tone tone{};
    tone.osc.wave = wave;
    // The 4 ms attack keeps the note from starting with a click; it then settles to 0.7 of its
    // peak within 50 ms.
    tone.env = {0.004, 0.05, 0.7, release};
    tone.start = start;
    tone.held = held;
    // The name must be one Synth_NoteFrequency knows: at frequency 0 the phase would stand still.
    tone.frequency = Synth_NoteFrequency(note);
    tone.gain = gain;
    return tone;
}

std::vector<double> Jingle(double seconds, std::vector<Tone> tones, double echo)
{
    std::vector<double> out = Render(seconds, [&](double t) {
        double v = 0;
        // By reference, because Next moves the tone's phase; a copy would begin again at every
        // sample.
        for (Tone& tone : tones)
            v += tone.Next(t);
        return v;
    });
    std::vector<double> scratch;
    // Each echo is 0.3 of the last (0.3, 0.09, 0.027). Without wrap, echoes past the end of the
    // buffer are cut off.
    if (echo > 0)
        Synth_Delay(out, echo, 0.3, scratch, false);
    return out;
}

std::vector<double> Explosion(double s)
{
    SynthNoise noise(1001);
    SynthLowPass filter;
    SynthOscillator thump;
    return Render(s, [&](double t) {
        // The filter closes over the first 80 percent of the sound and then stays at 180 Hz, so
        // the burst darkens as it fades.
        const double body = filter.Next(noise.Next(), Synth_Sweep(5000, 180, s * 0.8, t)) * std::exp(-t * 4.5);
        // The thump fades faster than the noise: at 0.5 s it's at 3 percent of its start, the
        // noise envelope at about 10.
        const double low = 0.8 * thump.Next(Synth_Sweep(90, 35, 0.4, t)) * std::exp(-t * 7);
        return body + low;
    });
}

// A short syllable of speech-like buzz for typed text.
std::vector<double> Voice(double s, double pitch, uint32_t seed)
{
    SynthOscillator osc;
    osc.wave = WAVE_SQUARE;
    osc.duty = 0.3;
    SynthLowPass formant;
    formant.resonance = 0.4;
    SynthNoise breath(seed);
    return Render(s, [&](double t) {
        // Half a sine: 0 at the start, 1 in the middle and 0 again at `s`, so a syllable has no
        // click at either end.
        const double env = std::sin(3.141592653589793 * t / s);
        // The pitch drops by 15 percent over the syllable, 520 Hz to 442 for instance.
        return env * formant.Next(osc.Next(Synth_Sweep(pitch, pitch * 0.85, s, t)) + 0.1 * breath.Next(), 1800);
    });
}

std::vector<double> Sweep(double s, SynthWave wave, double from, double to, double decay)
{
    SynthOscillator osc;
    osc.wave = wave;
    SynthLowPass filter;
    return Render(s, [&](double t) {
        // The sweep is by ratio, so `from` and `to` must be above 0: 300 to 1200 passes 600 at the
        // halfway point.
        return filter.Next(osc.Next(Synth_Sweep(from, to, s, t)), 6000) * std::exp(-t * decay);
    });
}

std::vector<double> Shot(double s)
{
    SynthOscillator osc;
    osc.wave = WAVE_SQUARE;
    SynthNoise noise(909);
    SynthLowPass filter;
    return Render(s, [&](double t) {
        const double tone = osc.Next(Synth_Sweep(1400, 260, s, t));
        // The cutoff falls along with the pitch. The weights 0.7 and 0.3 keep the filter's input
        // within -1 to 1.
        return filter.Next(0.7 * tone + 0.3 * noise.Next(), Synth_Sweep(9000, 1200, s, t)) * std::exp(-t * 18);
    });
}

std::vector<double> Ring(double s)
{
    SynthOscillator a, b;
    return Render(s, [&](double t) {
        // Two bursts, the bell trilled twenty times a second.
        const double burst = std::fmod(t, 0.75) < 0.55 ? 1.0 : 0.0;
        // The sign of a 20 Hz sine switches the level between 1 and 0.4 every 25 ms.
        const double trill = std::sin(6.283185307179586 * 20 * t) > 0 ? 1.0 : 0.4;
        // Both oscillators run on through the pauses; the 0.5 keeps their sum within -1 to 1.
        return burst * trill * 0.5 * (a.Next(1320) + b.Next(1480));
    });
}

std::vector<double> Cursor(double s)
{
    SynthOscillator osc;
    osc.wave = WAVE_TRIANGLE;
    return Render(s, [&](double t) { return osc.Next(1800) * std::exp(-t * 60); });
}

std::vector<double> Refuse(double s)
{
    // The second note enters at 0.13 s, just as the first has finished its release (0.1 + 0.03).
    std::vector<Tone> tones = {MakeTone(WAVE_SQUARE, 0, 0.1, "D3", 0.5, 0.03), MakeTone(WAVE_SQUARE, 0.13, 0.12, "A2", 0.5, 0.04)};
    for (Tone& t : tones)
        t.osc.duty = 0.25;
    return Jingle(s, tones, 0);
}

std::vector<double> Ending(double s)
{
    // A slow major chord swelling and fading, with a bell on top.
    std::vector<Tone> tones;
    for (const char* note : {"C3", "G3", "E4", "C5"}) {
        // Hold and release scale with `s` and end at 0.95 of it: for 10 s, held 5.5 and released
        // over 4.
        Tone t = MakeTone(WAVE_TRIANGLE, 0, s * 0.55, note, 0.25, s * 0.4);
        t.env.attack = 0.8;
        tones.push_back(t);
    }
    // The bells enter at fixed times, whatever the length of the sound.
    tones.push_back(MakeTone(WAVE_SINE, 0.9, 0.3, "G5", 0.2, 1.5));
    tones.push_back(MakeTone(WAVE_SINE, 1.5, 0.3, "E5", 0.2, 1.5));
    return Jingle(s, tones, 0.3);
}

struct Recipe {
    const char* name;
    // A plain function pointer, so a lambda in the table can't capture anything.
    std::vector<double> (*make)(double seconds);
};

const Recipe RECIPES[] = {
    {"snd_explosion", Explosion},
    {"snd_voice_vure", [](double s) { return Voice(s, 520, 2002); }},
    {"snd_voice_narrator", [](double s) { return Voice(s, 260, 2121); }},
    {"snd_rank_up", [](double s) {
         // Notes start 0.12 s apart but last 0.18 with the default release, so neighbours overlap
         // by 0.06 s.
         return Jingle(s, {MakeTone(WAVE_SQUARE, 0, 0.1, "C5", 0.3), MakeTone(WAVE_SQUARE, 0.12, 0.1, "E5", 0.3),
                              MakeTone(WAVE_SQUARE, 0.24, 0.1, "G5", 0.3), MakeTone(WAVE_TRIANGLE, 0.36, 0.3, "C6", 0.5, 0.25)},
             0.12);
     }},
    {"snd_ending", Ending},
    {"snd_phone_pickup", [](double s) {
         return Jingle(s, {MakeTone(WAVE_TRIANGLE, 0, 0.05, "E5", 0.5, 0.03), MakeTone(WAVE_TRIANGLE, 0.08, 0.12, "B5", 0.5, 0.06)}, 0);
     }},
    {"snd_ring", Ring},
    {"snd_confirm", [](double s) {
         return Jingle(s, {MakeTone(WAVE_SQUARE, 0, 0.04, "A5", 0.4, 0.02), MakeTone(WAVE_SQUARE, 0.05, 0.05, "E6", 0.4, 0.04)}, 0);
     }},
    {"snd_cursor", Cursor},
    {"snd_purchase", [](double s) {
         return Jingle(s, {MakeTone(WAVE_SQUARE, 0, 0.06, "B5", 0.4, 0.02), MakeTone(WAVE_SQUARE, 0.07, 0.1, "E6", 0.4, 0.1)}, 0);
     }},
    {"snd_shot", Shot},
    {"snd_open", [](double s) { return Sweep(s, WAVE_TRIANGLE, 300, 1200, 6); }},
    {"snd_close", [](double s) { return Sweep(s, WAVE_TRIANGLE, 1200, 300, 6); }},
    {"snd_fboost_ok", [](double s) {
         std::vector<double> out = Sweep(s, WAVE_SAW, 200, 1600, 3), scratch;
         Synth_Delay(out, 0.09, 0.35, scratch, false);
         return out;
     }},
    {"snd_refuse", Refuse},
};

} // namespace

// The first recipe of that name wins; with no match `out` is left as it was.
bool Synth_Effect(const std::string& name, double seconds, std::vector<double>& out)
{
    for (const Recipe& r : RECIPES)
        if (name == r.name) {
            out = r.make(seconds);
            return true;
        }
    return false;
}

const std::vector<std::string>& Synth_EffectNames()
{
    // Built on the first call, in table order, and kept, so the returned reference stays valid.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (const Recipe& r : RECIPES)
            list.push_back(r.name);
        return list;
    }();
    return names;
}
