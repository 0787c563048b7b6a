// The one function behind every built-in the object runtime does not implement.
#pragma once

struct RValue;
class CInstance;

// Throws the ReferenceError "unimplemented function"; the result is untouched.
void JS_Unimplemented(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
