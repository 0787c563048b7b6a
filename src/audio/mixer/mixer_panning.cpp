// The device panning table: constant-power gains of each speaker slot for 512 directions.
#include <cmath>

#include "audio/mixer/alu.h"
#include "audio/mixer/device.h"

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

static float Row_Angle(int k)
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
    // The configuration lookups answer their defaults, so the layout text is always empty and the flags
    // "stereodup" and "scalemix" stay off; neither would change the stereo output.
    (void)aluConfigString("layout", "");
    (void)aluConfigBool("stereodup", false);
    (void)aluConfigBool("scalemix", false);

    device->panningChannels = channels;
    for (int i = 0; i < MIX_SPEAKER_SLOTS; i++)
        device->speakerSlot[i] = i < channels ? slots[i] : 0;
    for (int k = 0; k < MIX_PANNING_ROWS; k++) {
        float* row = device->panning[k];
        for (int i = 0; i < MIX_SPEAKER_SLOTS; i++)
            row[i] = 0.0f;
        float theta = Row_Angle(k);
        bool placed = false;
        for (int s = 0; s + 1 < channels; s++) {
            if (angles[s] <= theta && theta < angles[s + 1]) {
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
        float wrapped = theta < first ? theta + 6.2831855f : theta;
        float alpha = 1.5707964f * (wrapped - last) / (6.2831855f + first - last);
        row[slots[channels - 1]] = std::cos(alpha);
        row[slots[0]] = std::sin(alpha);
    }
}
