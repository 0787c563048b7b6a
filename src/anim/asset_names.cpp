// Names of the sequence table, as the asset lookup asks for them.
#include "anim/asset_names.h"

#include "anim/sequence.h"
#include "anim/sequence_manager.h"

int32_t SequenceManager_FindIndex(const char* name)
{
    CSequence* sequence = SequenceManager_FindSequence(name);
    return sequence ? sequence->index : -1;
}

const char* SequenceManager_GetName(int32_t index)
{
    CSequence* sequence = SequenceManager_GetSequence(index);
    return sequence ? sequence->name : nullptr;
}
