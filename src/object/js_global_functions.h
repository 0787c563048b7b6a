// The global functions isNaN, isFinite, parseInt and parseFloat, and the names of the builtin
// variables that belong to the global object rather than to instances.
#pragma once

struct RValue;
class CInstance;

// bool: ToNumber of argument 0 is NaN (the conversion's code is not looked at).
void F_JS_isNaN(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// bool: ToNumber of argument 0 is neither NaN nor an infinity.
void F_JS_isFinite(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// (text, radix): the leading integer of the text in 32-bit wrapping arithmetic; NaN without digits
// or with a radix outside 2 .. 36. Only the bytes 9, 10, 12, 13 and 32 count as leading blanks.
void F_JS_parseInt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// (text): the longest prefix strtod reads in the C locale; NaN when it reads nothing or overflows.
void F_JS_parseFloat(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// True for the builtin variables that live on the global object ("room", "argument0", ...); the
// others are per instance.
bool JS_IsGlobalBuiltinVariable(const char* name);
