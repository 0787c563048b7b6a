// Names of the sequence and animation-curve tables.
#include "anim/asset_names.h"

// least real: searches the sequence table that the SEQN reader fills; no sequence is loaded yet.
int32_t SequenceManager_FindSequence(const char* name)
{
    (void)name;
    return -1;
}

// least real: the name of a loaded or created sequence.
const char* SequenceManager_GetName(int32_t index)
{
    (void)index;
    return nullptr;
}

// least real: searches the animation-curve table that the ACRV reader fills; no curve is loaded yet.
int32_t AnimCurveManager_Find(const char* name)
{
    (void)name;
    return -1;
}

// least real: the name of a loaded or created curve.
const char* AnimCurveManager_GetName(int32_t index)
{
    (void)index;
    return nullptr;
}
