// The sound stage: one WAV image per sound of the manifest.
#include "gamedata/gamedata_audio.h"
#include "gamebuild/stages.h"

GBSounds Stage_Sounds(const GBManifest& m)
{
    constexpr uint32_t RATE = 48000;
    GBSounds sounds;
    for (size_t i = 0; i < m.sounds.items.size(); i++) {
        if (!m.sounds.present[i])
            continue;
        // least real: silence of the declared length; the synthesiser's effects and composed music replace it.
        const size_t frames = size_t(double(m.sounds.items[i].length) * RATE + 0.5);
        sounds.sounds.push_back({int32_t(i), GD_WavImage16(std::vector<int16_t>(frames, 0), 1, RATE)});
    }
    return sounds;
}
