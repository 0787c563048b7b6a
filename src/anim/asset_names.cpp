// Names of the sequence and animation-curve tables.
#include "anim/asset_names.h"

#include "anim/anim_curve.h"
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

int32_t AnimCurveManager_Find(const char* name)
{
    return AnimCurveManager_FindCurveIndex(name);
}

const char* AnimCurveManager_GetName(int32_t index)
{
    return AnimCurveManager_GetCurveName(index);
}
