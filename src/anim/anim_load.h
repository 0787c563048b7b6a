// The reader of the "SEQN" chunk's track records with their keyframes, which sequences and nested
// tracks read.
#pragma once
#include <cstdint>

struct GameReader;
class CSequenceBaseTrack;

// Reads one track record at *at, moving *at past it; null (the reader marked damaged) on damage.
CSequenceBaseTrack* SequenceTrack_Load(GameReader* reader, int64_t* at);
