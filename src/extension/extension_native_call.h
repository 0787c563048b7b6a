// Calling a bound native function with its exact signature: script values to doubles and texts and back.
#pragma once

struct RValue;
struct NativeFunctionRecord;

// Converts the record's argCount arguments, calls the symbol unless "-ext" is on, and stores the result
// (the caller has set it to the real 0).
void NativeCall_Invoke(const NativeFunctionRecord* record, const RValue* args, RValue* result);
