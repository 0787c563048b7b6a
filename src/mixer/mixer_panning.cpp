// The device panning table: constant-power gains of each speaker slot for 512 directions.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "mixer/alu.h"
#include "mixer/device.h"
#include "core/console.h"

// Builds the table that tells the mixer how loud each speaker slot is for a sound from a given
// direction. aluBuildPanning sets the speaker angles, lets a layout text move them through
// aluApplyLayout, then fills one row for each direction given by Mixer_RowAngle. The speaker
// angles must be in ascending order for this, which is why aluApplyLayout sorts them. The
// configuration lookups answer with the fallback they are given.
const char* aluConfigString(const char* name, const char* fallback)
{
    (void)name;
    return fallback;
}

bool aluConfigBool(const char* name, bool fallback)
{
    (void)name;
    return fallback;
}

struct SpeakerName {
    const char* shortName;
    const char* longName;
    int32_t slot;
};

// Slot 3 has no name here, so a layout text cannot move it.
static const SpeakerName s_speakers[] = {
    {"fl", "front-left", 0}, {"fr", "front-right", 1}, {"fc", "front-center", 2}, {"bl", "back-left", 4},
    {"br", "back-right", 5}, {"bc", "back-center", 6}, {"sl", "side-left", 7}, {"sr", "side-right", 8},
};

// Reads items such as "fl=-30, fr=30", in degrees. An item with no equals sign, an unknown speaker
// or an angle outside -180 to 180 is skipped, and the rest still apply.
void aluApplyLayout(const char* text, int32_t channels, int32_t* slots, float* angles)
{
    const char* item = text;
    while (item != nullptr && *item != '\0') {
        const char* end = std::strchr(item, ',');
        size_t length = end != nullptr ? size_t(end - item) : std::strlen(item);
        char part[64];
        // Items longer than 63 characters are cut to fit the local copy.
        size_t n = length < sizeof(part) - 1 ? length : sizeof(part) - 1;
        std::memcpy(part, item, n);
        part[n] = '\0';
        // Advanced before any of the checks below can skip the item, or the loop would read the
        // same one forever.
        item = end != nullptr ? end + 1 : nullptr;

        char* equals = std::strchr(part, '=');
        if (equals == nullptr)
            continue;
        *equals = '\0';
        char* name = part;
        while (*name == ' ')
            name++;
        for (char* tail = equals; tail > name && tail[-1] == ' ';)
            *--tail = '\0';
        if (*name == '\0')
            continue;
        int32_t slot = -1;
        for (const SpeakerName& speaker : s_speakers)
            if (std::strcmp(name, speaker.shortName) == 0 || std::strcmp(name, speaker.longName) == 0)
                slot = speaker.slot;
        if (slot < 0) {
            g_pLogConsole->Output("Unknown speaker for %s: \"%s\"\n", "layout", name);
            continue;
        }
        long degrees = std::strtol(equals + 1, nullptr, 10);
        if (degrees < -180 || degrees > 180) {
            g_pLogConsole->Output("Invalid angle for speaker \"%s\": %ld\n", name, degrees);
            continue;
        }
        // A speaker the device does not have matches no slot and changes nothing.
        for (int32_t i = 0; i < channels; i++)
            if (slots[i] == slot)
                angles[i] = float(degrees) * 3.1415927f / 180.0f;
    }
    // Channels in angle order, their slots travelling with them.
    for (int32_t i = 1; i < channels; i++)
        for (int32_t j = i; j > 0 && angles[j] < angles[j - 1]; j--) {
            float a = angles[j];
            angles[j] = angles[j - 1];
            angles[j - 1] = a;
            int32_t s = slots[j];
            slots[j] = slots[j - 1];
            slots[j - 1] = s;
        }
}

// Each quarter turn takes 128 rows, spaced evenly by ratio rather than by angle: row 32 is
// atan(32/96), about 18.4 degrees, and row 64 is 45. Row 0 is straight ahead, row 128 is 90
// degrees, row 256 is -180 and row 384 is -90. The row must be below 512.
static float Mixer_RowAngle(int k)
{
    float fk = float(k);
    if (k < 128)
        return std::atan(fk / (128.0f - fk));
    if (k < 256)
        return 1.5707964f + std::atan((fk - 128.0f) / (256.0f - fk));
    if (k < 384)
        return std::atan((fk - 256.0f) / (384.0f - fk)) - 3.1415927f;
    return std::atan((fk - 384.0f) / (512.0f - fk)) - 1.5707964f;
}

void aluBuildPanning(ALCdevice* device)
{
    // Every device renders stereo: left at -90 degrees, right at +90, already in angle order.
    int32_t channels = 2;
    int32_t slots[2] = {0, 1};
    float angles[2] = {-1.5707964f, 1.5707964f};
    const char* layout = aluConfigString("layout", "");
    if (layout != nullptr && layout[0] != '\0')
        aluApplyLayout(layout, channels, slots, angles);
    // Neither flag changes the stereo output.
    (void)aluConfigBool("stereodup", false);
    (void)aluConfigBool("scalemix", false);

    device->panningChannels = channels;
    for (int i = 0; i < MIX_SPEAKER_SLOTS; i++)
        device->speakerSlot[i] = i < channels ? slots[i] : 0;
    for (int k = 0; k < MIX_PANNING_ROWS; k++) {
        float* row = device->panning[k];
        for (int i = 0; i < MIX_SPEAKER_SLOTS; i++)
            row[i] = 0.0f;
        float theta = Mixer_RowAngle(k);
        bool placed = false;
        for (int s = 0; s + 1 < channels; s++) {
            // The upper bound is left out, so a direction exactly on a speaker belongs to one pair
            // only.
            if (angles[s] <= theta && theta < angles[s + 1]) {
                // Runs from 0 to a quarter turn between the two speakers, so the squares of the
                // two gains add up to 1. Straight ahead between -90 and 90 degrees, both gains are
                // about 0.707.
                float alpha = 1.5707964f * (theta - angles[s]) / (angles[s + 1] - angles[s]);
                row[slots[s]] = std::cos(alpha);
                row[slots[s + 1]] = std::sin(alpha);
                placed = true;
                break;
            }
        }
        if (placed)
            continue;
        float last = angles[channels - 1];
        float first = angles[0];
        // What remains lies in the gap from the last speaker round the back to the first. A full
        // turn is added to angles below the first speaker so that they follow the last one: -135
        // degrees becomes 225, three quarters of the way from 90 to 270, giving the right about
        // 0.38 and the left 0.92.
        float wrapped = theta < first ? theta + 6.2831855f : theta;
        float alpha = 1.5707964f * (wrapped - last) / (6.2831855f + first - last);
        row[slots[channels - 1]] = std::cos(alpha);
        row[slots[0]] = std::sin(alpha);
    }
}
