// The binary encoding of single values in a byte stream: the kind, then the payload the kind needs.
#pragma once

struct RValue;
class IBuffer;

// Arrays nest at most this deep in the encoding, both ways.
constexpr int VALUE_SERIALISE_MAX_DEPTH = 64;

// An array that is being written already (one holding itself) or one nested deeper than the limit
// is written as undefined. Only the low 24 bits of the kind word are written.
void RValue_Serialise(const RValue* value, IBuffer* buffer);
// Fills a value that holds nothing. The stream is untrusted: an early end, an array length beyond
// what the remaining bytes can hold or nesting over the limit fails and leaves the value undefined;
// a ptr reads back null and a kind above 14 as undefined.
bool RValue_Deserialise(RValue* value, IBuffer* buffer);
