// Reference chains: the words of one name's references, linked by the deltas stored in them.
#pragma once
#include <cstdint>

struct GameReader;

// Patches `count` words starting at reference offset `first`. The word is at r + wordOffset; the next
// r adds the old word's low `deltaBits` bits read as a signed number; the new word keeps the bits
// in `keepMask` and takes `value` in the others. A chain longer than size / 4 hops or a word
// outside the file fails the reader.
bool ReferenceChain_Patch(GameReader* reader, int64_t first, uint32_t count, int64_t wordOffset, int deltaBits,
                          uint32_t keepMask, uint32_t value);

// A 12-byte name record {u32 name text, u32 reference count, u32 first reference} at `at` bytes into
// the reader's chunk; a record without a name fails the reader.
bool ReferenceChain_ReadRecord(GameReader* reader, int64_t at, const char** name, uint32_t* count, uint32_t* first);
