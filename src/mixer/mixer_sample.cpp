// Sampling a source's buffers with 14-bit fixed-point linear interpolation, and advancing play positions.
#include "mixer/alu.h"
#include "mixer/device.h"
#include "mixer/mixer_sample.h"

// Reads a source's buffers at a resampled rate and moves its play position on afterwards. A
// position is a whole frame offset plus a 14-bit fraction, so a step of 16384 is one buffer frame
// per output frame. One template does the reading, with a reader for the sample format and a sink
// that either stores the samples or adds them to a stereo mix. It works on local copies of the
// position; the advance later writes the new position to sources marked as mixed. Both take their
// step from the same function, which keeps sound and position together.
enum : uint32_t { FRACTION_BITS = 14, FRACTION_ONE = 1u << FRACTION_BITS, FRACTION_MASK = FRACTION_ONE - 1 };

bool Mixer_BufferPlayable(const MixBuffer* b)
{
    // Requiring at least one frame also keeps the divisor of the loop wrap, frames minus loop
    // start, above zero.
    return b != nullptr && b->frames > 0 && b->data != nullptr && b->frequency > 0;
}

int64_t aluSourceStep(const MixSource* source, const MixBuffer* buffer, const ALCdevice* device)
{
    if (buffer == nullptr || buffer->frequency <= 0 || device->frequency <= 0)
        return 0;
    float pitch = source->blockPitchFactor * source->pitch;
    // The negated test catches NaN as well as zero and negative products, and falls back to the
    // source's own pitch.
    if (!(pitch > 0.0f))
        pitch = source->pitch;
    // Pitch × emitter pitch × Doppler can reach the hundreds; past 256 nothing is audible anyway.
    if (pitch > 256.0f)
        pitch = 256.0f;
    // A 22050 Hz buffer on a 44100 Hz device at pitch 1 gives 0.5 * 16384 = 8192, half a buffer
    // frame per output frame.
    return int64_t(float(buffer->frequency) * pitch / float(device->frequency) * float(FRACTION_ONE));
}

// Only WALK_INSIDE hands back a new buffer. With the other two results the caller's buffer pointer
// is unchanged while the offset may already have been reduced, so the pair no longer belongs
// together and sampling has to stop.
enum PositionWalk { WALK_INSIDE, WALK_END, WALK_OTHER_FORMAT };

// Brings offset inside a buffer, as the advance does: a looping source wraps in its buffer, others walk
// on through the queue, up to the end of the data or a successor in another format.
static PositionWalk Mixer_ReducePosition(const MixSource* source, const MixBuffer** buffer, uint64_t* offset,
                                         int32_t* passed)
{
    const MixBuffer* b = *buffer;
    while (*offset >= uint64_t(b->frames)) {
        if (source->looping) {
            // A loop start outside the buffer counts as 0. With 1000 frames, loop start 200 and
            // offset 1850, the result is 200 + 850 % 800 = 250.
            uint64_t start = b->loopStart > 0 && b->loopStart < b->frames ? uint64_t(b->loopStart) : 0;
            *offset = start + (*offset - uint64_t(b->frames)) % (uint64_t(b->frames) - start);
        } else if (source->queueHead != nullptr && b->queueNext != nullptr) {
            *offset -= uint64_t(b->frames);
            b = b->queueNext;
            (*passed)++;
            // A successor in another format is sampled by its own sampler from the next block on.
            if (!Mixer_BufferPlayable(b) || b->format != (*buffer)->format)
                return WALK_OTHER_FORMAT;
        } else {
            return WALK_END;
        }
    }
    *buffer = b;
    return WALK_INSIDE;
}

struct ReadMono8 {
    static void Read(const MixBuffer* b, uint64_t frame, float* v)
    {
        // Unsigned 8-bit samples rest at 128, so 0 becomes -1, 128 becomes 0 and 255 becomes about
        // 0.992.
        v[0] = (float(static_cast<const uint8_t*>(b->data)[frame]) - 128.0f) / 128.0f;
    }
};
struct ReadMono16 {
    static void Read(const MixBuffer* b, uint64_t frame, float* v)
    {
        v[0] = float(static_cast<const int16_t*>(b->data)[frame]) / 32768.0f;
    }
};
struct ReadMonoFloat {
    static void Read(const MixBuffer* b, uint64_t frame, float* v) { v[0] = static_cast<const float*>(b->data)[frame]; }
};
struct ReadStereo8 {
    static void Read(const MixBuffer* b, uint64_t frame, float* v)
    {
        // The index counts frames, and a stereo frame holds two interleaved samples, left first.
        const uint8_t* p = static_cast<const uint8_t*>(b->data) + frame * 2;
        v[0] = (float(p[0]) - 128.0f) / 128.0f;
        v[1] = (float(p[1]) - 128.0f) / 128.0f;
    }
};
struct ReadStereo16 {
    static void Read(const MixBuffer* b, uint64_t frame, float* v)
    {
        const int16_t* p = static_cast<const int16_t*>(b->data) + frame * 2;
        v[0] = float(p[0]) / 32768.0f;
        v[1] = float(p[1]) / 32768.0f;
    }
};
struct ReadStereoFloat {
    static void Read(const MixBuffer* b, uint64_t frame, float* v)
    {
        const float* p = static_cast<const float*>(b->data) + frame * 2;
        v[0] = p[0];
        v[1] = p[1];
    }
};

// Writes the sampled frames out, one float per channel.
template <int Channels> struct StoreSink {
    float* out;
    void Put(int32_t i, const float* v)
    {
        for (int c = 0; c < Channels; c++)
            out[i * Channels + c] = v[c];
    }
};

// Adds the sampled frames straight into a stereo mix at fixed gains: what sampling and then adding
// without a ramp would do, in one pass.
template <int Channels> struct MixSink {
    float* out;
    float left, right;
    void Put(int32_t i, const float* v)
    {
        out[i * 2] += v[0] * left;
        // For mono, Channels - 1 is 0, so the one sample feeds both sides; for stereo it picks the
        // second sample.
        out[i * 2 + 1] += v[Channels - 1] * right;
    }
};

// Returns the number of frames handed to the sink, which is below the request when the data ends
// or the format changes, and 0 when there is nothing to play. The step is worked out once, from
// the first buffer's frequency, and holds for the whole call.
template <int Channels, class Reader, class Sink>
static int32_t Sample(Sink sink, int32_t frames, const MixBuffer* buffer, const MixSource* source,
                      const ALCdevice* device)
{
    int64_t step = aluSourceStep(source, buffer, device);
    const MixBuffer* b = buffer;
    uint64_t offset = source->offset;
    uint64_t fraction = source->fraction & FRACTION_MASK;
    int32_t passed = 0;
    if (!Mixer_BufferPlayable(b) || Mixer_ReducePosition(source, &b, &offset, &passed) != WALK_INSIDE)
        return 0;
    int32_t i = 0;
    // While the whole block stays inside the buffer, neither end needs a check.
    uint64_t last = offset + ((uint64_t(frames) * uint64_t(step) + fraction) >> FRACTION_BITS);
    // The value of last is the position after the final step, which no read goes beyond, and the
    // extra 1 makes room for the following frame used in interpolation. For 512 frames at step
    // 8192 from offset 0, last is 256, so the buffer needs at least 258 frames.
    if (last + 1 < uint64_t(b->frames)) {
        for (; i < frames; i++) {
            float current[2];
            float following[2];
            Reader::Read(b, offset, current);
            Reader::Read(b, offset + 1, following);
            float f = float(fraction) * (1.0f / float(FRACTION_ONE));
            float v[2];
            for (int c = 0; c < Channels; c++)
                v[c] = following[c] * f + current[c] * (1.0f - f);
            sink.Put(i, v);
            fraction += uint64_t(step);
            offset += fraction >> FRACTION_BITS;
            fraction &= FRACTION_MASK;
        }
        return frames;
    }
    for (; i < frames; i++) {
        // Taken anew for each frame, because the walk below may have moved on to another buffer.
        uint64_t n = uint64_t(b->frames);
        uint64_t next = offset + 1;
        if (next >= n) {
            // At the last frame a looping source interpolates towards its loop start; any other
            // source repeats the last frame, so nothing is read past the data.
            uint64_t start = source->looping && b->loopStart > 0 && uint64_t(b->loopStart) < n ? uint64_t(b->loopStart) : 0;
            next = source->looping ? start + (next - n) % (n - start) : offset;
        }
        float current[2];
        float following[2];
        Reader::Read(b, offset, current);
        Reader::Read(b, next, following);
        float f = float(fraction) / float(FRACTION_ONE);
        float v[2];
        for (int c = 0; c < Channels; c++)
            v[c] = following[c] * f + current[c] * (1.0f - f);
        fraction += uint64_t(step);
        offset += fraction >> FRACTION_BITS;
        fraction &= FRACTION_MASK;
        if (offset >= n) {
            PositionWalk walk = Mixer_ReducePosition(source, &b, &offset, &passed);
            // The frame whose step runs past the end of the data is not produced.
            if (walk == WALK_END)
                return i;
            // The frame in v was interpolated from the old buffer before the walk, so it is still
            // valid and is put out before stopping.
            if (walk == WALK_OTHER_FORMAT) {
                sink.Put(i, v);
                return i + 1;
            }
        }
        sink.Put(i, v);
    }
    return frames;
}

int32_t aluSampleMono8(float* o, int32_t n, const MixBuffer* b, const MixSource* s, const ALCdevice* d) { return Sample<1, ReadMono8>(StoreSink<1>{o}, n, b, s, d); }
int32_t aluSampleMono16(float* o, int32_t n, const MixBuffer* b, const MixSource* s, const ALCdevice* d) { return Sample<1, ReadMono16>(StoreSink<1>{o}, n, b, s, d); }
int32_t aluSampleMonoFloat32(float* o, int32_t n, const MixBuffer* b, const MixSource* s, const ALCdevice* d) { return Sample<1, ReadMonoFloat>(StoreSink<1>{o}, n, b, s, d); }
int32_t aluSampleStereo8(float* o, int32_t n, const MixBuffer* b, const MixSource* s, const ALCdevice* d) { return Sample<2, ReadStereo8>(StoreSink<2>{o}, n, b, s, d); }
int32_t aluSampleStereo16(float* o, int32_t n, const MixBuffer* b, const MixSource* s, const ALCdevice* d) { return Sample<2, ReadStereo16>(StoreSink<2>{o}, n, b, s, d); }
int32_t aluSampleStereoFloat32(float* o, int32_t n, const MixBuffer* b, const MixSource* s, const ALCdevice* d) { return Sample<2, ReadStereoFloat>(StoreSink<2>{o}, n, b, s, d); }

bool Mixer_SampleIntoStereo(float* mix, int32_t frames, const MixBuffer* b, const MixSource* s, const ALCdevice* d,
                            float left, float right)
{
    int32_t channels = aluFormatChannels(b->format);
    // The key packs both numbers: mono 16-bit is 1 * 8 + 2 = 10 and stereo float is 2 * 8 + 4 =
    // 20. The frame count from Sample is dropped, as frames not produced simply add nothing to the
    // mix.
    switch (channels * 8 + aluFormatBytes(b->format)) {
    case 9: Sample<1, ReadMono8>(MixSink<1>{mix, left, right}, frames, b, s, d); return true;
    case 10: Sample<1, ReadMono16>(MixSink<1>{mix, left, right}, frames, b, s, d); return true;
    case 12: Sample<1, ReadMonoFloat>(MixSink<1>{mix, left, right}, frames, b, s, d); return true;
    case 17: Sample<2, ReadStereo8>(MixSink<2>{mix, left, right}, frames, b, s, d); return true;
    case 18: Sample<2, ReadStereo16>(MixSink<2>{mix, left, right}, frames, b, s, d); return true;
    case 20: Sample<2, ReadStereoFloat>(MixSink<2>{mix, left, right}, frames, b, s, d); return true;
    default: return false;
    }
}

MixSampler Mixer_ChooseSampler(int32_t channels, int32_t bytes)
{
    // Rows are channels and columns bytes per sample, less one each. Three-byte samples have no
    // sampler, so callers must expect nullptr even for arguments within range.
    static const MixSampler table[2][4] = {
        {aluSampleMono8, aluSampleMono16, nullptr, aluSampleMonoFloat32},
        {aluSampleStereo8, aluSampleStereo16, nullptr, aluSampleStereoFloat32},
    };
    if (channels < 1 || channels > 2 || bytes < 1 || bytes > 4)
        return nullptr;
    return table[channels - 1][bytes - 1];
}

void aluAdvanceSources(ALCdevice* device, int32_t frames)
{
    MixerBlockScope active;
    ALCcontext* c = alcGetCurrentContext();
    if (c == nullptr || frames <= 0)
        return;
    Mixer_Lock(c);
    for (MixSource* s = c->sourceHead; s != nullptr; s = s->next) {
        // The device thread leaves the lock between mixing a block and advancing: a source played in
        // that gap was not in the block, and advancing it would skip frames nobody heard.
        bool mixed = s->mixedThisBlock;
        // Cleared for skipped sources too, so that a mark counts for one advance only.
        s->mixedThisBlock = false;
        // A buffer without frames counts as none: stepping through it would never end.
        if (!mixed || s->state != AL_PLAYING || !Mixer_BufferPlayable(s->currentBuffer))
            continue;
        // A positive startedFrames replaces the block length, so the position moves by that many
        // frames only.
        int64_t n = s->startedFrames > 0 ? s->startedFrames : frames;
        // The old fraction is carried in: 3 frames at step 8192 with fraction 8192 make 32768,
        // which is 2 whole frames and fraction 0.
        uint64_t total = uint64_t(n) * uint64_t(aluSourceStep(s, s->currentBuffer, device)) + (s->fraction & FRACTION_MASK);
        uint64_t offset = uint64_t(s->offset) + (total >> FRACTION_BITS);
        s->fraction = uint32_t(total & FRACTION_MASK);
        MixBuffer* b = s->currentBuffer;
        while (offset >= uint64_t(b->frames)) {
            if (s->looping) {
                uint64_t start = b->loopStart > 0 && b->loopStart < b->frames ? uint64_t(b->loopStart) : 0;
                offset = start + (offset - uint64_t(b->frames)) % (uint64_t(b->frames) - start);
            } else if (s->queueHead != nullptr) {
                // What is left over carries into the next buffer: offset 1100 in a buffer of 1000
                // frames becomes 100. A queued buffer without frames takes nothing away and is
                // passed over.
                offset -= uint64_t(b->frames);
                s->buffersProcessed++;
                b = b->queueNext;
                // When the queue runs out, currentBuffer becomes null below, and the next
                // successful alSourceQueueBuffers call points it at the queue's head. A source
                // without a queue keeps its buffer when it stops.
                if (b == nullptr) {
                    s->state = AL_STOPPED;
                    offset = 0;
                    break;
                }
            } else {
                s->state = AL_STOPPED;
                offset = 0;
                break;
            }
        }
        s->currentBuffer = b;
        s->offset = uint32_t(offset > 0xFFFFFFFFu ? 0xFFFFFFFFu : offset);
    }
    Mixer_Unlock(c);
}
