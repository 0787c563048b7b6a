// A builtin variable kept as a shared string record: captions and error_last.
#pragma once

struct RValue;
struct RefString;

// The stored record shared into out, or the empty string when none is stored.
void StringVariable_Get(RefString* stored, RValue* out);
// A string value's record replaces the stored one; any other value leaves none.
void StringVariable_Set(RefString** stored, const RValue* value);
