// The listener record and its push to the mixer.
#include "audio/listener.h"

#include "mixer/al_api.h"
#include "core/console.h"

// Keeps the listener's position, velocity, orientation and gain, and pushes them to the mixer.
// SetGain sends the gain at once, while Apply sends the other values and does nothing without a
// current context. Reset changes only the record, and Apply never sends the gain.
Listener::Listener() { Reset(); }

void Listener::Reset()
{
    for (int i = 0; i < 3; i++) {
        position[i] = 0.0f;
        velocity[i] = 0.0f;
        at[i] = 0.0f;
        up[i] = 0.0f;
    }
    at[2] = -1.0f;
    up[2] = 1.0f;
    gain = 1.0f;
}

void Listener::SetGain(float value)
{
    gain = value;
    alListenerf(AL_GAIN, value);
}

void Listener::Apply() const
{
    if (alcGetCurrentContext() == nullptr)
        return;
    alListener3f(AL_POSITION, position[0], position[1], position[2]);
    // Reading the error also clears it, so a failure here is not reported again as a velocity
    // error.
    ALenum error = alGetError();
    if (error != AL_NO_ERROR)
        g_pLogConsole->Output("Error setting listener position %d\n", error);
    alListener3f(AL_VELOCITY, velocity[0], velocity[1], velocity[2]);
    error = alGetError();
    if (error != AL_NO_ERROR)
        g_pLogConsole->Output("Error setting listener velocity %d\n", error);
    const float orientation[6] = {at[0], at[1], at[2], up[0], up[1], up[2]};
    alListenerfv(AL_ORIENTATION, orientation);
    error = alGetError();
    if (error != AL_NO_ERROR)
        g_pLogConsole->Output("Error setting listener orientation %d\n", error);
}
