// Conversion of values to strings by the script-object rules; numbers come from core/number_convert.h.
#pragma once

struct RValue;

// out (holding nothing) becomes a string the caller owns; 0 on success.
int F_JS_ToString(RValue* out, const RValue* value);
