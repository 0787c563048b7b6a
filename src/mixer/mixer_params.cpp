// Per-block source parameters: listener space, distance attenuation, cone, Doppler and panning gains.
#include <cmath>

#include "mixer/alu.h"
#include "mixer/device.h"

// Turns a source's position, direction, velocity and gain settings into one pitch factor and a
// gain for each panning channel of the device. The vectors are first brought into listener space,
// where x points right, y up and negative z ahead. Distance and cone then give the gain, the
// speeds along the line to the listener give the Doppler shift, and the horizontal direction picks
// a row of the device's panning table. Results go only to the output block; source, context and
// device are just read.
static float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

static void Normalise(float* v)
{
    float length = std::sqrt(Dot(v, v));
    // A zero vector stays zero instead of turning into NaN.
    if (length != 0.0f)
        for (int i = 0; i < 3; i++)
            v[i] /= length;
}

static float Attenuation(const MixSource* s, float d)
{
    float ref = s->referenceDistance;
    float max = s->maxDistance;
    float r = s->rolloffFactor;
    int32_t model = s->distanceModel;
    if (model == AL_INVERSE_DISTANCE_CLAMPED || model == AL_LINEAR_DISTANCE_CLAMPED ||
        model == AL_EXPONENT_DISTANCE_CLAMPED) {
        if (ref > max)
            return 1.0f;
        d = std::fmin(std::fmax(d, ref), max);
        // Each clamped constant is one above its plain model, so AL_LINEAR_DISTANCE_CLAMPED
        // (0xD004) becomes AL_LINEAR_DISTANCE (0xD003) and shares its case below.
        model -= 1;
    }
    switch (model) {
    case AL_INVERSE_DISTANCE: {
        // With ref 1, rolloff 1 and distance 4 this gives 1 / (1 + 3) = 0.25.
        float denominator = ref + r * (d - ref);
        return ref > 0.0f && denominator > 0.0f ? ref / denominator : 1.0f;
    }
    case AL_LINEAR_DISTANCE: return max != ref ? 1.0f - r * (std::fmin(d, max) - ref) / (max - ref) : 1.0f;
    case AL_EXPONENT_DISTANCE:
        return ref > 0.0f && d > 0.0f ? float(std::pow(double(d) / double(ref), -double(r))) : 1.0f;
    default: return 1.0f;
    }
}

void aluComputeSourceParams(const MixSource* source, const ALCcontext* context, const ALCdevice* device,
                            MixParams* out, float gain)
{
    float df = context->dopplerFactor * source->dopplerFactor;
    float p[3], d[3], v[3], w[3] = {0.0f, 0.0f, 0.0f};
    if (!source->sourceRelative) {
        float f[3] = {context->listenerForward[0], context->listenerForward[1], context->listenerForward[2]};
        float u[3] = {context->listenerUp[0], context->listenerUp[1], context->listenerUp[2]};
        Normalise(f);
        Normalise(u);
        float r[3] = {f[1] * u[2] - f[2] * u[1], f[2] * u[0] - f[0] * u[2], f[0] * u[1] - f[1] * u[0]};
        Normalise(r);
        float rel[3];
        for (int i = 0; i < 3; i++)
            rel[i] = source->position[i] - context->listenerPosition[i];
        const float* in[4] = {rel, source->direction, source->velocity, context->listenerVelocity};
        float* to[4] = {p, d, v, w};
        for (int k = 0; k < 4; k++) {
            to[k][0] = Dot(r, in[k]);
            to[k][1] = Dot(u, in[k]);
            to[k][2] = -Dot(f, in[k]);
        }
    } else {
        for (int i = 0; i < 3; i++) {
            p[i] = source->position[i];
            d[i] = source->direction[i];
            v[i] = source->velocity[i];
        }
    }
    float dist = std::sqrt(Dot(p, p));
    float l[3];
    for (int i = 0; i < 3; i++)
        l[i] = dist != 0.0f ? -p[i] / dist : -p[i];
    bool directed = Dot(d, d) != 0.0f;
    Normalise(d);

    float a = Attenuation(source, dist);
    float angle = 90.0f;
    if (directed)
        angle = std::acos(std::fmin(std::fmax(Dot(d, l), -1.0f), 1.0f)) * 180.0f / 3.1415927f;
    float inner = source->coneInnerAngle;
    float outer = source->coneOuterAngle;
    float cone;
    // Full gain inside the inner angle, outer gain beyond the outer one, linear between: angles 40
    // and 80 with outer gain 0.2 give 0.6 at 60.
    if (angle < inner || angle > outer)
        cone = angle <= outer ? 1.0f : source->coneOuterGain;
    else if (outer == inner)
        cone = 1.0f;
    else
        cone = 1.0f + (source->coneOuterGain - 1.0f) * (angle - inner) / (outer - inner);

    float g = a * gain * cone;
    // The minimum is applied last and so wins over a smaller maximum; the listener gain scales the
    // result afterwards.
    g = std::fmin(g, source->maxGain);
    g = std::fmax(g, source->minGain);
    float dry = context->listenerGain * g;

    for (int i = 0; i < MIX_SPEAKER_SLOTS; i++)
        out->gains[i] = 0.0f;
    int32_t channels = device->panningChannels;
    if (source->noPanning) {
        out->pitchFactor = 1.0f;
        for (int32_t i = 0; i < channels; i++)
            out->gains[i] = dry;
        return;
    }

    out->pitchFactor = 1.0f;
    if (df != 0.0f) {
        float sound = context->dopplerVelocity * context->speedOfSound;
        // The limits below hold both speeds one unit short of vmax: at vs = vmax - 1 the divisor
        // is df rather than 0.
        float vmax = sound / df;
        float vs = Dot(v, l);
        float vl = Dot(w, l);
        if (vs >= vmax) vs = vmax - 1.0f;
        if (vs <= -vmax) vs = 1.0f - vmax;
        if (vl >= vmax) vl = vmax - 1.0f;
        if (vl <= -vmax) vl = 1.0f - vmax;
        out->pitchFactor = (sound - vl * df) / (sound - vs * df);
    }

    // Inside the reference distance the direction vector shrinks and ambient makes up the rest:
    // half that distance to the right with four channels gives direction 0.5 and ambient 0.25.
    float e = std::fmax(dist, source->referenceDistance);
    float x = e > 0.0f ? p[0] / e : p[0];
    float z = e > 0.0f ? p[2] / e : p[2];
    float sum = std::fabs(x) + std::fabs(z);
    int32_t k = 0;
    if (sum > 0.0f) {
        float row = 128.0f * std::fabs(x) / sum + 0.5f;
        k = row >= 0.0f && row <= 128.5f ? int32_t(row) : 0;   // infinite positions give NaN here
    }
    // Unfolds the quarter-turn index 0 to 128 into a full turn: ahead 0, right 128, behind 256,
    // left 384.
    if (z > 0.0f)
        k = 256 - k;
    if (x < 0.0f)
        k = 512 - k;
    k = ((k % MIX_PANNING_ROWS) + MIX_PANNING_ROWS) % MIX_PANNING_ROWS;
    float direction = std::sqrt(x * x + z * z);
    float ambient = float((1.0 - double(direction)) / std::sqrt(double(channels > 0 ? channels : 1)));
    for (int32_t i = 0; i < channels; i++) {
        int32_t slot = device->speakerSlot[i];
        out->gains[i] = slot == 3 ? dry : (device->panning[k][slot] * direction + ambient) * dry;
    }
}
