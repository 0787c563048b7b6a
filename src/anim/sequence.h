// CSequence: the sequence asset, here as a sprite's own sequence read from its record.
#pragma once
#include <cstdint>

#include "core/object_base.h"

struct CSequenceBaseTrack;
struct GameReader;

class CSequence : public ZyObjectBase {
public:
    // Empty and registered with the collector.
    CSequence();
    void Free(bool keepSmallMap) override;
    void ThreadFree(bool keepSmallMap, GCDeferredRelease* record) override;

    // Reads the sequence record at the file offset; true when the record was read.
    bool LoadFromChunk(GameReader* reader, int64_t at);

    float xorigin = 0.0f;
    float yorigin = 0.0f;
    float playbackSpeed = 60.0f;
    int32_t playbackSpeedType = 0; // 0 frames per second, 1 frames per game frame
    float length = 0.0f;
    int32_t loopMode = 0;          // 0 once, 1 loop, 2 ping-pong
    CSequenceBaseTrack* tracks = nullptr; // first track; owned by whoever built the sequence

    // The head moved into the sequence by its loop mode; direction is updated for ping-pong.
    float WrapHeadPosition(float head, float* direction) const;
};
