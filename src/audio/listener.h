// The listener record: where the mixer hears the world from, pushed to the mixer once per audio tick.
#pragma once

struct Listener {
    float position[3];
    float velocity[3];
    float at[3];
    float up[3];
    float gain;

    Listener();
    void Reset();
    // The gain reaches the mixer at once; the rest waits for Apply.
    void SetGain(float value);
    float GetGain() const { return gain; }
    void Apply() const;
};
