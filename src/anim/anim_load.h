// The readers of the "SEQN" (sequences) and "ACRV" (animation curves) chunks.
#pragma once

struct GameReader;

bool Sequence_LoadChunk(GameReader* reader);
