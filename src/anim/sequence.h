// CSequence: the sequence asset, here as a sprite's own sequence read from its record.
#pragma once
#include "core/object_base.h"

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
};
