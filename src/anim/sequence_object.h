// The base of every sequence object: a collected script object with change stamps, so that a cache
// built from an object can tell with two integer comparisons whether the object changed since.
#pragma once
#include <cstdint>

#include "core/object_model.h"

// Object kinds of the sequence family.
enum SequenceObjectKind : int32_t {
    SEQUENCE_KIND_SEQUENCE = 8,
    SEQUENCE_KIND_INSTANCE = 9,
    SEQUENCE_KIND_TRACK = 10,
    SEQUENCE_KIND_CURVE = 11,
    SEQUENCE_KIND_CURVE_CHANNEL = 12,
    SEQUENCE_KIND_CURVE_POINT = 13,
    SEQUENCE_KIND_KEYFRAME_STORE = 14,
    SEQUENCE_KIND_KEYFRAME = 15,
    SEQUENCE_KIND_KEYFRAME_DATA = 16,
    SEQUENCE_KIND_EVAL_NODE = 18,
};

// Starts at 1 and only grows; every new object and every Touch takes a value of it.
extern int64_t SequenceChangeCounter;

class CSequenceBaseClass : public ZyObjectBase {
public:
    // Registered with the collector, of the given kind, stamped with the counter.
    explicit CSequenceBaseClass(int32_t kind);
    void Free(bool keepSmallMap) override;
    void ThreadFree(bool keepSmallMap, GCDeferredRelease* record) override;

    // Brings data derived from the object up to date; nothing by default.
    virtual void Refresh() {}
    // Refreshes at most once per counter value, then tells whether the object changed after the stamp.
    bool IsNewerThan(int64_t stamp);
    void Touch();

    int64_t changeStamp;
    int64_t refreshStamp;
};
