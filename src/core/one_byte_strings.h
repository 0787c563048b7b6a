// The shared string records of the one-byte texts, which text shown a letter at a time asks for every frame.
#pragma once
#include <cstdint>

struct RefString;
struct RValue;

// The shared record of the one-byte text `byte` (below 128; 0 gives the empty text), or null above.
// The table holds a reference of its own that it never gives back, so a shared record's count stays
// above every holder's: no holder sees itself alone with it to write its text, and none frees it.
RefString* RefString_OneByte(uint32_t byte);
// A string value holding that shared record, for code that shows text a letter at a time; it is read
// or copied, never set. Null above 127.
const RValue* RefString_OneByteValue(uint32_t byte);
