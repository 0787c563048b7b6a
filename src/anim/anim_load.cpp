// The sequence and animation-curve chunks: taken, not read yet.
#include "anim/anim_load.h"

bool Sequence_LoadChunk(GameReader* reader)
{
    (void)reader;
    return true;
}

bool AnimCurve_LoadChunk(GameReader* reader)
{
    (void)reader;
    return true;
}
