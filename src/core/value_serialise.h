// The binary encoding of single values in a byte stream: the kind, then the payload the kind needs.
#pragma once

struct RValue;
class IBuffer;

void RValue_Serialise(const RValue* value, IBuffer* buffer);
// Fills a value that holds nothing; false when the stream ended early or held a bad length.
bool RValue_Deserialise(RValue* value, IBuffer* buffer);
