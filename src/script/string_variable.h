// A builtin variable kept as a shared string record: captions and error_last.
#pragma once

struct RValue;
struct RefString;

// The stored record shared into out, or the empty string when none is stored.
void StringVariable_Get(RefString* stored, RValue* out);
// A new string of the text in directory form: "/" appended unless it ends in '/' or '\\'; null or
// empty gives "/".
bool StringVariable_Directory(RValue* out, const char* text);
// A string value's record replaces the stored one; any other value leaves none.
void StringVariable_Set(RefString** stored, const RValue* value);
