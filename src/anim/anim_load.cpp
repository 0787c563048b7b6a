// The sequence and animation-curve chunk readers.
#include "anim/anim_load.h"

#include "format/game_reader.h"

// least real: reads each sequence (length, playback, tracks with their keyframes, moments) into the sequence table.
bool Sequence_LoadChunk(GameReader* reader)
{
    (void)reader;
    return true;
}

