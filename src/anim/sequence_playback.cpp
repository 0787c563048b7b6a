// Moving a sequence's head: loop modes, and the frame that a sprite-frames track shows at a position.
#include <cmath>

#include "anim/sequence.h"
#include "core/memory_manager.h"

// Keeps a playing head inside a sequence's length and finds the frame value shown at a position.
// WrapHeadPosition rewrites the caller's position and direction by loop mode and reports finishing
// or looping. FrameAt does a binary search over frameKeys, which must be sorted by frame and which
// the destructor frees.
CSequence::~CSequence()
{
    MemoryManager::Free(frameKeys);
}

void CSequence::WrapHeadPosition(float* position, float* direction, bool* finished, bool* looped) const
{
    *finished = false;
    *looped = false;
    float p = *position;
    // The negated test also catches a NaN length, and leaving here keeps a zero length out of the
    // divisions below.
    if (!(length > 0.0f) || !std::isfinite(p)) {
        *position = 0.0f;
        *finished = true;
        return;
    }
    switch (loopMode) {
    case SEQUENCE_LOOP_REPEAT:
        if (p >= length || p < 0.0f) {
            // With length 10, -3 stays -3 after fmod and then becomes 7, while exactly 10 becomes
            // 0.
            p = std::fmod(p, length);
            if (p < 0.0f)
                p += length;
            *looped = true;
        }
        break;
    case SEQUENCE_LOOP_PINGPONG:
        if (p > length || p < 0.0f) {
            // With length 10, 13 gives one pass and rest 3, so the head lands on 7 and turns
            // round; 23 gives two passes and lands on 3 with its direction kept.
            float passes = std::floor(p / length);
            float rest = p - passes * length;
            bool odd = std::fmod(std::fabs(passes), 2.0f) == 1.0f;
            p = odd ? length - rest : rest;
            if (odd)
                *direction = -*direction;
            *looped = true;
        }
        break;
    default:
        if (p > length) {
            p = length;
            *finished = true;
        } else if (p < 0.0f) {
            p = 0.0f;
            *finished = true;
        }
        break;
    }
    *position = p;
}

void CSequence::CollectMessageEvents(int32_t, float, float, float, float, float) const {}

float CSequence::FrameAt(float position) const
{
    if (firstTrackType != SEQUENCE_TRACK_SPRITE_FRAMES || frameKeyCount <= 0 || !frameKeys)
        return -1.0f;
    // The last key starting at or before the position.
    int32_t low = 0, high = frameKeyCount - 1, found = -1;
    while (low <= high) {
        int32_t mid = low + (high - low) / 2;
        if (frameKeys[mid].frame <= position) {
            found = mid;
            low = mid + 1;
        } else {
            high = mid - 1;
        }
    }
    auto end = [this](int32_t k) {
        const SequenceFrameKey& key = frameKeys[k];
        if (!key.stretch)
            return key.frame + key.length;
        // A stretched last key has no successor, so a huge end keeps it showing.
        return k + 1 < frameKeyCount ? frameKeys[k + 1].frame : 2147483648.0f;
    };
    if (found >= 0 && position < end(found))
        return static_cast<float>(frameKeys[found].value);
    // The very end of the sequence still shows the last key when that key ends there.
    int32_t last = frameKeyCount - 1;
    if (position == length && frameKeys[last].frame <= position && end(last) == length)
        return static_cast<float>(frameKeys[last].value);
    return -1.0f;
}
