// A stored value read as a number, for map key hashing and grid arithmetic.
#pragma once

#include "core/rvalue.h"

// Numbers and bools as they are, int32 and int64 widened, a pointer's payload, a text's number prefix;
// any other kind raises the conversion error and gives 0.
double DsValue_ToReal(const RValue* value);
