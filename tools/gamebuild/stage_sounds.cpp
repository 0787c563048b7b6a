// The sound stage: effects from the synthesiser's recipes as 16-bit mono WAV, music from the note patterns in
// music/ as stereo Ogg Vorbis, all at 48000 Hz.
#include <algorithm>
#include <cmath>

#include "gamebuild/stages.h"
#include "gamebuild/synth/synth.h"
#include "gamedata/gamedata_audio.h"

namespace {

const double EFFECT_PEAK = std::pow(10.0, -3.0 / 20);  // effects peak at -3 dBFS
const double MUSIC_PEAK = std::pow(10.0, -9.0 / 20);   // music about 6 dB under them, room for the codec's overshoot
const double SILENCE = std::pow(10.0, -60.0 / 20);     // a piece that is no loop ends below -60 dBFS
constexpr int32_t SERIAL_BASE = 0x56540000;             // Ogg stream serial numbers: fixed, one per sound

bool Music(const GBSound& s, const std::string& text, SynthPiece& piece, SynthWork& work, GBSoundData& out,
    std::vector<GBProblem>& problems)
{
    const std::string file = "music/" + s.name + ".txt";
    std::string error;
    if (!Synth_Music(text, s.length, piece, work, error)) {
        problems.push_back({file, 0, error});
        return false;
    }
    double top = 0;
    for (size_t i = 0; i < piece.left.size(); i++)
        top = std::max({top, std::fabs(piece.left[i]), std::fabs(piece.right[i])});
    if (top == 0) {
        problems.push_back({file, 0, "the piece is silent"});
        return false;
    }
    for (size_t i = 0; i < piece.left.size(); i++) {
        piece.left[i] *= MUSIC_PEAK / top;
        piece.right[i] *= MUSIC_PEAK / top;
    }
    if (!piece.loop) {
        const size_t tail = std::min(piece.left.size(), size_t(SYNTH_RATE / 2));
        for (size_t i = piece.left.size() - tail; i < piece.left.size(); i++)
            if (std::fabs(piece.left[i]) >= SILENCE || std::fabs(piece.right[i]) >= SILENCE) {
                problems.push_back({file, 0, "a piece that is no loop must fall silent in its last 0.5 s"});
                return false;
            }
    }
    out.ogg = true;
    out.bytes = Synth_EncodeVorbis(piece.left, piece.right, SERIAL_BASE + out.sound);
    return !out.bytes.empty();
}

} // namespace

GBSounds Stage_Sounds(const GBManifest& m, std::vector<GBProblem>& problems)
{
    GBSounds sounds;
    // The pieces' buffers are kept from one piece to the next, as big as the longest.
    SynthPiece piece;
    SynthWork work;
    size_t longest = 0;
    for (size_t i = 0; i < m.sounds.items.size(); i++)
        if (m.sounds.present[i])
            longest = std::max(longest, size_t(double(m.sounds.items[i].length) * SYNTH_RATE) + 1);
    for (std::vector<double>* buffer : {&piece.left, &piece.right, &work.mono, &work.scratch})
        buffer->reserve(longest);
    for (size_t i = 0; i < m.sounds.items.size(); i++) {
        if (!m.sounds.present[i])
            continue;
        const GBSound& s = m.sounds.items[i];
        GBSoundData data;
        data.sound = int32_t(i);
        std::string text;
        std::vector<double> samples;
        if (Stage_ReadFile(m.directory + "/music/" + s.name + ".txt", text)) {
            if (!Music(s, text, piece, work, data, problems))
                continue;
        } else if (Synth_Effect(s.name, s.length, samples)) {
            Synth_FadeEnds(samples, 0.003);
            Synth_Normalise(samples, EFFECT_PEAK);
            data.bytes = GD_WavImage16(Synth_ToPcm(samples), 1, SYNTH_RATE);
        } else {
            problems.push_back({m.file, s.line, "sound " + s.name + ": no effect recipe of that name and no file music/" +
                s.name + ".txt"});
            continue;
        }
        sounds.sounds.push_back(std::move(data));
    }
    return sounds;
}
