// Whole decodes of in-memory Ogg sounds and the reader that fills a sound entry's stream info.
#pragma once
#include "mixer/al_api.h"

struct SSoundEntry;

// Decodes the whole in-memory Ogg data of the entry into a new mixer buffer over a memory-manager block
// the buffer refers to (the caller marks the buffer as owning it); 0 when nothing was decoded.
ALuint DecompressOgg(SSoundEntry* entry);
// Fills length, sample rate, channel count and total frames; a file sound without a path gets its bundle path.
void Ogg_ReadStreamInfo(SSoundEntry* entry);
