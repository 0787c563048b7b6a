// Script matrices: arrays of 16 numbers read into and made from Matrix values.
#pragma once
#include <cstdint>

#include "gpu/matrix.h"

struct RValue;

// The array a value holds, or null.
class RefDynamicArrayOfRValue;
RefDynamicArrayOfRValue* ScriptMatrix_Array(const RValue* value);
// The array's length; -1 for a value that holds no array.
int32_t ScriptMatrix_Length(const RValue* value);
// The first 16 entries as floats; false, reading nothing, unless the value holds an array of at least 16.
bool ScriptMatrix_Read(const RValue* value, Matrix* out);
// result becomes a new array of the 16 elements.
void ScriptMatrix_Make(RValue* result, const Matrix* matrix);
