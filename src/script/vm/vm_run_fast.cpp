// The fast dispatch loop: pc and sp live in locals, the common instructions on numbers, locals, self's
// members and array elements run inline, and everything else goes to its handler with the run's state
// written back first, so that handlers, errors and calls see exactly what the checking loop shows them.
#include <cmath>
#include <cstring>

#include "core/array.h"
#include "core/array_access.h"
#include "core/comparison_epsilon.h"
#include "core/object_base.h"
#include "core/property_map.h"
#include "object/js_exception.h"
#include "script/code_variable.h"
#include "script/debug/debug_state.h"
#include "script/variable_access.h"
#include "script/vm/vm_breakpoints.h"
#include "script/vm/vm_opcodes.h"
#include "script/vm/vm_operand.h"
#include "script/vm/vm_stack.h"

bool g_VMCheckingLoop;

namespace {

// Kinds a stack item copies by its 16 bytes: nothing to count or release.
inline bool PlainKind(uint32_t kind)
{
    constexpr uint32_t kinds = (1u << VALUE_REAL) | (1u << VALUE_UNDEFINED) | (1u << VALUE_INT64) | (1u << VALUE_BOOL)
                               | (1u << VALUE_INT32);
    kind &= RVALUE_KIND_MASK;
    return kind < 32 && ((1u << kind) & kinds);
}

inline int32_t ReadInt(const uint8_t* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline void CopyWords(RValue* to, const RValue* from)
{
    to->v64 = from->v64;
    to->flags = from->flags;
    to->kind = from->kind;
}

// The static types the inline arithmetic takes: d, i and v.
inline bool NumberTypes(uint32_t word)
{
    constexpr uint32_t types = (1u << TYPE_DOUBLE) | (1u << TYPE_INT) | (1u << TYPE_VARIABLE);
    return ((types >> VM_FirstType(word)) & (types >> VM_SecondType(word)) & 1u) != 0;
}

// An item's number when its kind agrees with its static type: a d item holds a number, an i item an
// int32, a variable either. *isInt tells which.
inline bool ItemNumber(const RValue* item, uint32_t type, double* d, bool* isInt)
{
    uint32_t kind = item->kind;
    if (kind == VALUE_REAL && type != TYPE_INT) {
        *d = item->real;
        *isInt = false;
        return true;
    }
    if (kind == VALUE_INT32 && type != TYPE_DOUBLE) {
        *d = item->v32;
        *isInt = true;
        return true;
    }
    return false;
}

inline bool Compare(uint32_t kind, double diff)
{
    double e = g_ComparisonEpsilon;
    switch (kind) {
    case 1: return diff < -e;
    case 2: return diff <= e;
    case 3: return diff >= -e && diff <= e;
    case 4: return diff < -e || diff > e;
    case 5: return diff >= -e;
    default: return diff > e;
    }
}

// The element a local array variable holds at index, when a plain read or write may take it directly.
inline RValue* LocalElement(ZyObjectBase* locals, int32_t id, const RValue* indexItem)
{
    if (!locals || indexItem->kind != VALUE_INT32)
        return nullptr;
    RValue* slot = Object_SlotForId(locals, id);
    if (!slot || slot->kind != VALUE_ARRAY || !slot->arr)
        return nullptr;
    RefDynamicArrayOfRValue* array = slot->arr;
    if (uint32_t(indexItem->v32) >= uint32_t(array->m_length))
        return nullptr;
    return &array->m_items[indexItem->v32];
}

// A user variable's own slot on self (its slot array, else its map), when self has it.
inline RValue* SelfSlot(VMExec* vm, int32_t id)
{
    auto* self = reinterpret_cast<ZyObjectBase*>(vm->pSelf);
    if (!self || id < VARIABLE_ID_USER_BASE)
        return nullptr;
    if (RValue* slot = Object_SlotForId(self, id))
        return slot;
    if (!self->m_propertyMap)
        return nullptr;
    auto* cell = self->m_propertyMap->Find(id);
    return cell ? cell->value : nullptr;
}

} // namespace

bool VM_CheckingLoopWanted()
{
    return g_VMCheckingLoop || g_DebugLink.server || g_DebugStepChecks || g_VMBreakpointsArmed;
}

RValue* VM_RunFast(VMExec* vm, RValue* sp)
{
    constexpr uint32_t REF_PLAIN = VARREF_NO_INDEX | VARREF_INSTANCE_IN_WORD;
    constexpr uint32_t REF_FORM = VARREF_NO_INDEX | VARREF_INSTANCE_IN_WORD | VARREF_CLEAR_FLAG | VARREF_INSTANCE_ID;
    const uint8_t* code = vm->pCodeBytes;
    int32_t size = vm->codeSize;
    // Pushes below this take the handler, which grows the stack.
    const RValue* floor = vm->pStackBase + VM_STACK_SPARE + 1;
    // Items of the current frame above sp; malformed code that takes more goes to the handlers' checks.
    const RValue* frameTop = reinterpret_cast<const RValue*>(vm->pFrame);
    auto items = [&](int64_t n) { return frameTop - sp >= n; };
    int32_t pc = vm->position;
    for (;;) {
        if (pc >= size) {
            vm->position = pc;
            vm->pStack = sp;
            if (vm->aborted || vm->frameDepth == 0)
                return sp;
            // A called script that falls off its end returns 0.
            sp = VM_PopFrame(vm) - 1;
            VM_SetReal(sp, 0.0);
            code = vm->pCodeBytes;
            size = vm->codeSize;
            frameTop = reinterpret_cast<const RValue*>(vm->pFrame);
            pc = vm->position;
            continue;
        }
        uint32_t word;
        std::memcpy(&word, code + pc, 4);
        const uint8_t* operand = code + pc + 4;
        switch (word >> 24) {
        case OP_PUSHLOC: {
            ZyObjectBase* locals = vm->pLocals;
            if (!locals || sp <= floor || VM_FirstType(word) != TYPE_VARIABLE)
                break;
            const RValue* slot = Object_SlotForId(locals, ReadInt(operand) & int32_t(VARREF_ID_MASK));
            if (!slot || !PlainKind(slot->kind))
                break;
            CopyWords(--sp, slot);
            pc += 8;
            continue;
        }
        case OP_PUSHI:
            if (sp <= floor)
                break;
            VM_SetInt(--sp, VM_Short(word));
            pc += 4;
            continue;
        case OP_PUSH: {
            if (sp <= floor)
                break;
            uint32_t type = VM_FirstType(word);
            if (type == TYPE_INT) {
                VM_SetInt(--sp, ReadInt(operand));
                pc += 8;
                continue;
            }
            if (type == TYPE_DOUBLE) {
                double d;
                std::memcpy(&d, operand, 8);
                VM_SetReal(--sp, d);
                pc += 12;
                continue;
            }
            if (type != TYPE_VARIABLE)
                break;
            uint32_t ref = uint32_t(ReadInt(operand));
            int32_t id = int32_t(ref & VARREF_ID_MASK);
            int32_t target = VM_Short(word);
            const RValue* found = nullptr;
            if ((ref & REF_FORM) == REF_PLAIN) {
                if (target == -1)
                    found = SelfSlot(vm, id);
                else if (target == -7 && vm->pLocals && id >= VARIABLE_ID_USER_BASE)
                    found = Object_SlotForId(vm->pLocals, id);
                else if (target == -13 && ((id >> 8) & 0xFF) == 0 && (id & 0xFF) < vm->argCount)
                    found = &vm->pArgs[id & 0xFF];
                if (!found || !PlainKind(found->kind))
                    break;
                CopyWords(--sp, found);
                pc += 8;
                continue;
            }
            if ((ref & REF_FORM) == VARREF_INSTANCE_IN_WORD && target == -7 && id >= VARIABLE_ID_USER_BASE && items(1)) {
                // An element of a local array: the index item gives way to the element.
                RValue* element = LocalElement(vm->pLocals, id, sp);
                if (!element || !PlainKind(element->kind))
                    break;
                RefDynamicArrayOfRValue* array = Object_SlotForId(vm->pLocals, id)->arr;
                RefDynamicArrayOfRValue::SetOwnerIfNone(array);
                g_pReferencedElementArray = nullptr;
                CopyWords(sp, element);
                pc += 8;
                continue;
            }
            break;
        }
        case OP_POP: {
            uint32_t form = word & 0xFFFFFF;
            if (form != 0x55FFF9 && form != 0x55FFFF)
                break;
            uint32_t ref = uint32_t(ReadInt(operand));
            int32_t id = int32_t(ref & VARREF_ID_MASK);
            if (id < VARIABLE_ID_USER_BASE || !items(1))
                break;
            if ((ref & REF_FORM) == REF_PLAIN) {
                RValue* slot = form == 0x55FFF9 ? (vm->pLocals ? Object_SlotForId(vm->pLocals, id) : nullptr)
                                                : SelfSlot(vm, id);
                if (!slot || !Variable_IsBitwiseKind(slot->kind) || !Variable_IsBitwiseKind(sp->kind))
                    break;
                CopyWords(slot, sp);
                sp++;
                pc += 8;
                continue;
            }
            if (form == 0x55FFF9 && (ref & REF_FORM) == VARREF_INSTANCE_IN_WORD && items(2)) {
                // A local array element: the index on top, the value below it.
                RValue* element = LocalElement(vm->pLocals, id, sp);
                if (!element || !Variable_IsBitwiseKind(element->kind) || !Variable_IsBitwiseKind(sp[1].kind))
                    break;
                RefDynamicArrayOfRValue* array = Object_SlotForId(vm->pLocals, id)->arr;
                if (array->m_owner != g_CurrentArrayOwner || RefDynamicArrayOfRValue::IsImmutable(array))
                    break;
                CopyWords(element, &sp[1]);
                sp += 2;
                pc += 8;
                continue;
            }
            break;
        }
        case OP_ADD:
        case OP_SUB:
        case OP_MUL:
        case OP_DIV: {
            if ((word & 0xF00) || !NumberTypes(word) || !items(2))
                break;
            double l, r;
            bool li, ri;
            if (!ItemNumber(&sp[0], VM_FirstType(word), &r, &ri) || !ItemNumber(&sp[1], VM_SecondType(word), &l, &li))
                break;
            uint32_t op = word >> 24;
            if (li && ri) {
                // int32 with int32 wraps; the quotient needs the divide-by-zero test of its handler.
                if (op == OP_DIV)
                    break;
                int64_t a = sp[1].v32, b = sp[0].v32;
                int64_t v = op == OP_ADD ? a + b : op == OP_SUB ? a - b : VM_Mul64(a, b);
                VM_SetInt(&sp[1], VM_Wrap32(v));
            } else {
                VM_SetReal(&sp[1], op == OP_ADD ? l + r : op == OP_SUB ? l - r : op == OP_MUL ? l * r : l / r);
            }
            sp++;
            pc += 4;
            continue;
        }
        case OP_SET: {
            uint32_t kind = (word >> 8) & 0xF;
            if (kind < 1 || kind > 6 || !NumberTypes(word) || !items(2))
                break;
            double l, r;
            bool li, ri;
            if (!ItemNumber(&sp[0], VM_FirstType(word), &r, &ri) || !ItemNumber(&sp[1], VM_SecondType(word), &l, &li))
                break;
            double diff = std::isinf(l) && l == r ? 0.0 : l - r;
            VM_SetBool(&sp[1], !std::isnan(diff) && Compare(kind, diff));
            sp++;
            pc += 4;
            continue;
        }
        case OP_CONV:
            if (!items(1))
                break;
            if ((word & 0xFF0F00) == 0x520000) {
                if (sp->kind == VALUE_INT32)
                    VM_SetReal(sp, double(sp->v32));
                pc += 4;
                continue;
            }
            if ((word & 0xFF0F00) == 0x250000 && sp->kind == VALUE_REAL) {
                VM_SetInt(sp, VM_TruncInt32(sp->real));
                pc += 4;
                continue;
            }
            break;
        case OP_B: {
            int32_t target = pc + 4 * VM_BranchWords(word);
            // Backward branches count against the budget, which its handler keeps.
            if (target <= pc && g_VMInstructionBudget > 0)
                break;
            pc = target;
            continue;
        }
        case OP_BT:
        case OP_BF: {
            if (!items(1))
                break;
            uint32_t kind = sp->kind;
            bool truth;
            if (kind == VALUE_BOOL)
                truth = sp->real != 0.0;
            else if (kind == VALUE_INT32)
                truth = sp->v32 != 0;
            else
                break;
            int32_t target = pc + 4 * VM_BranchWords(word);
            bool taken = truth == ((word >> 24) == OP_BT);
            if (taken && target <= pc && g_VMInstructionBudget > 0)
                break;
            sp++;
            pc = taken ? target : pc + 4;
            continue;
        }
        case OP_POPZ:
            if (VM_FirstType(word) > TYPE_STRING || !items(1) || !PlainKind(sp->kind))
                break;
            sp++;
            pc += 4;
            continue;
        default: break;
        }
        // Everything else: the instruction's handler, with the state written back as the checking loop does.
        vm->currentInstruction = pc;
        vm->position = pc + int32_t(VM_InstructionLength(word));
        vm->pStack = sp;
        sp = VM_HandlerAt(vm->pHandlers[vm->pPositionMap[pc >> 2]])(word, sp, operand, vm);
        if (JS_HandlerFound) [[unlikely]] {
            if (JS_HandlerContext != vm)
                return vm->pStack;
            sp = VM_ResumeCatch(vm);
        }
        code = vm->pCodeBytes;
        size = vm->codeSize;
        floor = vm->pStackBase + VM_STACK_SPARE + 1;
        frameTop = reinterpret_cast<const RValue*>(vm->pFrame);
        pc = vm->position;
        // A handler may have called into the debugger: the checking loop goes on from here.
        if (VM_CheckingLoopWanted()) [[unlikely]] {
            vm->pStack = sp;
            vm->checking = true;
            return sp;
        }
    }
}
