// Calls of method values from compiled code.
#pragma once

struct RValue;
class CInstance;

// Calls the method value with argc argument pointers; the result is released first. A value that is
// not a method raises "argument is not a method, unable to call".
RValue& CallMethodValue(CInstance* self, CInstance* other, RValue& result, int argc, RValue* method, RValue** args);
