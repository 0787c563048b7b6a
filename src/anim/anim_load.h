// The reader of the "SEQN" chunk (sequences, their tracks and keyframes) and the binding of the
// script functions it names.
#pragma once
#include <cstdint>

struct GameReader;
class CSequenceBaseTrack;

// Each entry makes a sequence at its index (a default one for offset 0); false on a damaged chunk.
bool Sequence_Load(GameReader* reader);
// Reads one track record at *at, moving *at past it; null (the reader marked damaged) on damage.
CSequenceBaseTrack* SequenceTrack_Load(GameReader* reader, int64_t* at);
// Binds event properties and moment keys to the functions the file named; always true.
bool Sequence_Prepare();
