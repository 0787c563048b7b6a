// Script matrices: arrays of 16 numbers read into and made from Matrix values.
#include "gpu/camera.h"

#include "core/rvalue.h"
#include "core/support.h"

// Moves matrices between script arrays and Matrix values, element i to m[i] with no transposing.
// The kind test here serves the length and read functions too, so a value of another kind gives
// null, -1 and false in turn.
RefDynamicArrayOfRValue* ScriptMatrix_Array(const RValue* value)
{
    return RValue_Kind(value) == VALUE_ARRAY ? value->arr : nullptr;
}

int32_t ScriptMatrix_Length(const RValue* value)
{
    RefDynamicArrayOfRValue* array = ScriptMatrix_Array(value);
    return array ? RefDynamicArrayOfRValue::Length(array) : -1;
}

bool ScriptMatrix_Read(const RValue* value, Matrix* out)
{
    RefDynamicArrayOfRValue* array = ScriptMatrix_Array(value);
    // The length is tested before the first write, so a refused value leaves out untouched;
    // elements past the sixteenth are ignored.
    if (!array || RefDynamicArrayOfRValue::Length(array) < 16)
        return false;
    for (int32_t i = 0; i < 16; i++) {
        const RValue* item = RefDynamicArrayOfRValue::ElementAt(array, i);
        // Plain reals are taken directly; other kinds go through RValue_ToReal before narrowing to
        // float.
        out->m[i] = float(item->kind == VALUE_REAL ? item->real : RValue_ToReal(item));
    }
    return true;
}

void ScriptMatrix_Make(RValue* result, const Matrix* matrix)
{
    const float* m = matrix->m;
    ZyCreateArray(result, 16, double(m[0]), double(m[1]), double(m[2]), double(m[3]), double(m[4]), double(m[5]),
        double(m[6]), double(m[7]), double(m[8]), double(m[9]), double(m[10]), double(m[11]), double(m[12]),
        double(m[13]), double(m[14]), double(m[15]));
}
