// The comparison instruction over the stack's values.
#include "script/vm/vm_handlers.h"

#include "core/comparison_epsilon.h"
#include "core/operators.h"
#include "core/value_compare.h"
#include "core/value_convert.h"
#include "script/vm/vm_opcodes.h"
#include "script/vm/vm_stack.h"

// set: kinds 1 to 6 are <, <=, ==, !=, >=, >.
RValue* DoSet(uint32_t word, RValue* sp, const uint8_t* operand, VMExec* vm)
{
    (void)operand;
    // Bits 8 to 11 hold the kind: 0x300 gives 3, which is ==.
    int32_t kind = int32_t((word >> 8) & 0xF);
    if (kind < 1 || kind > 6) {
        // least real: the script-object comparison forms
        VM_Error("DoSet :: comparison %d is not available", kind);
        return sp;
    }
    if (VM_Items(vm, sp) < 2)
        return VM_Malformed(vm, sp);
    // The left operand was pushed first, so it lies below the right one.
    int c = RValue_Compare(&sp[1], &sp[0], true, g_ComparisonEpsilon);
    bool truth = false;
    // A result other than -1, 0 or 1 makes only != true.
    switch (kind) {
    case 1: truth = c == -1; break;
    case 2: truth = c == -1 || c == 0; break;
    case 3: truth = c == 0; break;
    case 4: truth = c != 0; break;
    case 5: truth = c == 0 || c == 1; break;
    case 6: truth = c == 1; break;
    }
    // Both operands are released before the result overwrites the left one's slot; returning sp +
    // 1 leaves one item in place of two.
    RValue_Release(&sp[0]);
    RValue_Release(&sp[1]);
    sp[1].real = truth ? 1.0 : 0.0;
    sp[1].flags = 0;
    sp[1].kind = VALUE_BOOL;
    return sp + 1;
}
