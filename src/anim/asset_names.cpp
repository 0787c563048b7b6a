// Names of the sequence and animation-curve tables.
#include "anim/asset_names.h"

#include "anim/sequence.h"
#include "anim/sequence_manager.h"

int32_t SequenceManager_FindSequenceIndex(const char* name)
{
    CSequence* sequence = SequenceManager_FindSequence(name);
    return sequence ? sequence->index : -1;
}

const char* SequenceManager_GetName(int32_t index)
{
    CSequence* sequence = SequenceManager_GetSequence(index);
    return sequence ? sequence->name : nullptr;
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
