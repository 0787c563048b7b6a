// The fast dispatch loop: pc and sp live in locals, the common instructions on numbers, locals, self's
// members and array elements run inline, and everything else goes to its handler with the run's state
// written back first, so that handlers, errors and calls see exactly what the checking loop shows them.
#include <cmath>
#include <cstring>

#include "core/rvalue.h"
#include "core/debugger_link.h"
#include "core/object_model.h"
#include "object/js_exception.h"
#include "script/builtin_table.h"
#include "script/code_variable.h"
#include "script/script.h"
#include "instance/running_code.h"
#include "vm/vm_breakpoints.h"
#include "vm/vm_handlers.h"
#include "vm/vm_fast_ops.h"
#include "vm/vm_frame.h"
#include "vm/vm_opcodes.h"
#include "vm/vm_operand.h"
#include "vm/vm_stack.h"

namespace {

// Kinds a stack item copies by its 16 bytes: nothing to count or release.
[[gnu::always_inline]] inline bool PlainKind(uint32_t kind)
{
    if (kind == VALUE_REAL) [[likely]]
        return true;
    constexpr uint32_t kinds = (1u << VALUE_REAL) | (1u << VALUE_UNDEFINED) | (1u << VALUE_INT64) | (1u << VALUE_BOOL)
                               | (1u << VALUE_INT32);
    kind &= RVALUE_KIND_MASK;
    return kind < 32 && ((1u << kind) & kinds);
}

// Variable_IsBitwiseKind, numbers first.
[[gnu::always_inline]] inline bool BitwiseKind(uint32_t kind)
{
    return kind == VALUE_REAL || Variable_IsBitwiseKind(kind);
}

[[gnu::always_inline]] inline int32_t ReadInt(const uint8_t* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

[[gnu::always_inline]] inline void CopyWords(RValue* to, const RValue* from)
{
    to->v64 = from->v64;
    to->flags = from->flags;
    to->kind = from->kind;
}

// The static types the inline arithmetic takes: d, i and v.
[[gnu::always_inline]] inline bool NumberTypes(uint32_t word)
{
    constexpr uint32_t types = (1u << TYPE_DOUBLE) | (1u << TYPE_INT) | (1u << TYPE_VARIABLE);
    return ((types >> VM_FirstType(word)) & (types >> VM_SecondType(word)) & 1u) != 0;
}

// An item's number when its kind agrees with its static type: a d item holds a number, an i item an
// int32, a variable either. *isInt tells which.
[[gnu::always_inline]] inline bool ItemNumber(const RValue* item, uint32_t type, double* d, bool* isInt)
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

[[gnu::always_inline]] inline bool Compare(uint32_t kind, double diff)
{
    double e = Math_Epsilon;
    switch (kind) {
    case 1: return diff < -e;
    case 2: return diff <= e;
    case 3: return diff >= -e && diff <= e;
    case 4: return diff < -e || diff > e;
    case 5: return diff >= -e;
    default: return diff > e;
    }
}

// left op right into out (which may be left), the right-hand item's static type in bits 0-3 of types and
// the left-hand one's in bits 4-7. The divide-by-zero test of int32 quotients and the wrapping are left
// to the handler for that pair.
[[gnu::always_inline]] inline bool ArithmeticValues(uint32_t op, const RValue* left, const RValue* right,
                                                    uint32_t types, RValue* out)
{
    double l, r;
    bool li, ri;
    if (!ItemNumber(right, types & 0xF, &r, &ri) || !ItemNumber(left, types >> 4, &l, &li))
        return false;
    if (li && ri) {
        if (op == FAST_DIV)
            return false;
        int64_t a = left->v32, b = right->v32;
        int64_t v = op == FAST_ADD ? a + b : op == FAST_SUB ? a - b : VM_Mul64(a, b);
        VM_SetInt(out, VM_Wrap32(v));
        return true;
    }
    VM_SetReal(out, op == FAST_ADD ? l + r : op == FAST_SUB ? l - r : op == FAST_MUL ? l * r : l / r);
    return true;
}

// The two items on top: sp[1] op sp[0] into sp[1].
[[gnu::always_inline]] inline bool Arithmetic(uint32_t op, RValue* sp, uint32_t types)
{
    return ArithmeticValues(op, &sp[1], &sp[0], types, &sp[1]);
}

// The type byte of an instruction word: its first type in bits 0-3, its second in bits 4-7.
[[gnu::always_inline]] inline uint8_t TypesOf(uint32_t word)
{
    return uint8_t(word >> 16);
}

[[gnu::always_inline]] inline bool Comparison(uint32_t kind, double l, double r)
{
    double diff = std::isinf(l) && l == r ? 0.0 : l - r;
    return !std::isnan(diff) && Compare(kind, diff);
}

// The element a local array variable holds at index, when a plain read or write may take it directly.
[[gnu::always_inline]] inline RValue* LocalElement(const RValue* slot, const RValue* indexItem)
{
    if (!slot || indexItem->kind != VALUE_INT32 || slot->kind != VALUE_ARRAY || !slot->arr)
        return nullptr;
    RefDynamicArrayOfRValue* array = slot->arr;
    if (uint32_t(indexItem->v32) >= uint32_t(array->m_length))
        return nullptr;
    return &array->m_items[indexItem->v32];
}

// A user variable's own slot on self (its slot array, else its map), when self has it.
[[gnu::always_inline]] inline RValue* SelfSlot(VMExec* vm, int32_t id)
{
    auto* self = reinterpret_cast<ZyObjectBase*>(vm->pSelf);
    if (!self || id < VARIABLE_ID_USER_BASE)
        return nullptr;
    if (RValue* slot = Object_SlotForId(self, id))
        return slot;
    ZyPropertyMap* map = Object_Properties(self);
    if (!map)
        return nullptr;
    auto* cell = map->Find(id);
    return cell ? cell->value : nullptr;
}

// Whether the running script's frame may return inline: a called script's frame that has nothing to
// release but plain arguments, no try records, statics or own locals, and no profiler to tell.
[[gnu::always_inline]] inline bool ReturnIsPlain(const VMExec* vm)
{
    const VMFrame* frame = vm->pFrame;
    if (vm->frameDepth == 0 || frame->marker != VM_FRAME_MARKER || !frame->pBuffer || frame->pTryHead
        || g_ProfilerActive || (!vm->localsSupplied && vm->pLocals) || (vm->pCode->m_argFlags & CODE_FLAG_STATICS))
        return false;
    for (int32_t i = 0; i < vm->argCount; i++)
        if (!PlainKind(vm->pArgs[i].kind))
            return false;
    return true;
}

// The int32 the push at offset `at` of a run taken as one pushes; returns the offset after it.
[[gnu::always_inline]] inline int32_t FusedInt(const uint8_t* code, const uint8_t* ops, int32_t at, int32_t* n)
{
    if (ops[at >> 2] == FAST_PUSH_SHORT) {
        uint32_t word;
        std::memcpy(&word, code + at, 4);
        *n = VM_Short(word);
        return at + 4;
    }
    *n = ReadInt(code + at + 4);
    return at + 8;
}

// The inline arithmetic's form of an add, sub, mul or div word.
[[gnu::always_inline]] inline VMFastOp ArithmeticOf(uint32_t word)
{
    uint32_t opcode = VM_Opcode(word);
    return opcode == OP_ADD ? FAST_ADD : opcode == OP_SUB ? FAST_SUB : opcode == OP_MUL ? FAST_MUL : FAST_DIV;
}

// The value of a call of a ready script whose body is `return argument a op argument b` on numbers,
// without a frame: with plain arguments only, no statics and no profiler to tell, its frame would be
// made and unmade with nothing else seeing it. False when the call must run.
[[gnu::always_inline]] inline bool LeafCallValue(const CCode* callee, const RValue* args, int32_t argc, RValue* out)
{
    const VMBuffer* buffer = callee->m_buffer;
    int32_t entry = callee->m_entryOffset;
    if (entry + 24 > buffer->m_size || buffer->m_ops[entry >> 2] != FAST_ARGUMENTS_ARITHMETIC
        || buffer->m_ops[(entry + 20) >> 2] != FAST_RET || g_ProfilerActive || (callee->m_argFlags & CODE_FLAG_STATICS))
        return false;
    const uint8_t* code = buffer->m_code + entry;
    int32_t a = ReadInt(code + 4) & 0xFF, b = ReadInt(code + 12) & 0xFF;
    if (a >= argc || b >= argc)
        return false;
    for (int32_t i = 0; i < argc; i++)
        if (!PlainKind(args[i].kind))
            return false;
    uint32_t word;
    std::memcpy(&word, code + 16, 4);
    return ArithmeticValues(ArithmeticOf(word), &args[a], &args[b], 0x55, out);
}

} // namespace

VMFastOp VM_FastOpOfWord(uint32_t word, const uint8_t* operand)
{
    constexpr uint32_t REF_PLAIN = VARREF_NO_INDEX | VARREF_INSTANCE_IN_WORD;
    constexpr uint32_t REF_FORM = VARREF_NO_INDEX | VARREF_INSTANCE_IN_WORD | VARREF_CLEAR_FLAG | VARREF_INSTANCE_ID;
    // A type without operand bytes leaves none to read, whatever the opcode usually carries.
    uint32_t ref = VM_InstructionLength(word) >= 8 ? uint32_t(ReadInt(operand)) : 0;
    int32_t id = int32_t(ref & VARREF_ID_MASK);
    int32_t target = VM_Short(word);
    bool user = id >= VARIABLE_ID_USER_BASE;
    switch (word >> 24) {
    case OP_PUSHLOC: return VM_FirstType(word) == TYPE_VARIABLE ? FAST_PUSH_LOCAL : FAST_HANDLER;
    case OP_PUSHI: return FAST_PUSH_SHORT;
    case OP_PUSH:
        switch (VM_FirstType(word)) {
        case TYPE_INT: return FAST_PUSH_INT;
        case TYPE_DOUBLE: return FAST_PUSH_REAL;
        case TYPE_VARIABLE:
            if ((ref & REF_FORM) == REF_PLAIN) {
                if (target == -1 && user)
                    return FAST_PUSH_SELF;
                if (target == -7 && user)
                    return FAST_PUSH_LOCAL;
                if (target == -13 && ((id >> 8) & 0xFF) == 0)
                    return FAST_PUSH_ARGUMENT;
            }
            if ((ref & REF_FORM) == VARREF_INSTANCE_IN_WORD && target == -7 && user)
                return FAST_PUSH_LOCAL_ELEMENT;
            return FAST_HANDLER;
        default: return FAST_HANDLER;
        }
    case OP_POP:
        if (!user)
            return FAST_HANDLER;
        if ((word & 0xFFFFFF) == 0x55FFF9) {
            if ((ref & REF_FORM) == REF_PLAIN)
                return FAST_POP_LOCAL;
            if ((ref & REF_FORM) == VARREF_INSTANCE_IN_WORD)
                return FAST_POP_LOCAL_ELEMENT;
        }
        if ((word & 0xFFFFFF) == 0x55FFFF && (ref & REF_FORM) == REF_PLAIN)
            return FAST_POP_SELF;
        return FAST_HANDLER;
    case OP_ADD:
    case OP_SUB:
    case OP_MUL:
    case OP_DIV: {
        if ((word & 0xF00) || !NumberTypes(word))
            return FAST_HANDLER;
        return ArithmeticOf(word);
    }
    case OP_SET: {
        uint32_t kind = (word >> 8) & 0xF;
        return kind >= 1 && kind <= 6 && NumberTypes(word) ? FAST_SET : FAST_HANDLER;
    }
    case OP_CONV:
        if ((word & 0xFF0F00) == 0x520000)
            return FAST_CONV_INT_TO_VARIABLE;
        if ((word & 0xFF0F00) == 0x250000)
            return FAST_CONV_VARIABLE_TO_INT;
        return FAST_HANDLER;
    case OP_B: return FAST_BRANCH;
    case OP_BT: return FAST_BRANCH_TRUE;
    case OP_BF: return FAST_BRANCH_FALSE;
    case OP_POPZ: return VM_FirstType(word) <= TYPE_STRING ? FAST_POPZ : FAST_HANDLER;
    case OP_RET: return VM_FirstType(word) <= TYPE_STRING ? FAST_RET : FAST_HANDLER;
    case OP_CALL: {
        if (VM_FirstType(word) != TYPE_INT)
            return FAST_HANDLER;
        int32_t function = ReadInt(operand);
        bool script = function >= FUNCTION_INDEX_SCRIPT && function < FUNCTION_INDEX_EXTENSION - 1;
        return script ? FAST_CALL_SCRIPT : FAST_HANDLER;
    }
    default: return FAST_HANDLER;
    }
}

// The int32 a push.i or push of an int32 operand at offset o pushes, and the offset after it; -1 for another instruction.
static int32_t VM_PushedInt(const uint8_t* code, int32_t size, const uint8_t* ops, int32_t o, int32_t* value)
{
    if (o + 4 > size)
        return -1;
    uint8_t op = ops[o / 4];
    if (op != FAST_PUSH_SHORT && (op != FAST_PUSH_INT || o + 8 > size))
        return -1;
    return FusedInt(code, ops, o, value);
}

// The pair form two pushes of one kind followed by the plain arithmetic on two variables take.
static VMFastOp VM_PairOf(uint8_t push)
{
    return push == FAST_PUSH_LOCAL      ? FAST_LOCALS_ARITHMETIC
           : push == FAST_PUSH_ARGUMENT ? FAST_ARGUMENTS_ARITHMETIC
           : push == FAST_PUSH_SELF     ? FAST_SELF_ARITHMETIC
                                        : FAST_HANDLER;
}

void VM_FuseFastOps(const uint8_t* code, int32_t size, uint8_t* ops)
{
    // Pairs first: the runs below start at a push of a local too, and read the singles' forms.
    for (int32_t o = 0; o + 20 <= size; o += 4) {
        VMFastOp pair = VM_PairOf(ops[o / 4]);
        if (pair == FAST_HANDLER || ops[(o + 8) / 4] != ops[o / 4])
            continue;
        uint8_t operation = ops[(o + 16) / 4];
        uint32_t word;
        std::memcpy(&word, code + o + 16, 4);
        if (operation >= FAST_ADD && operation <= FAST_DIV && TypesOf(word) == 0x55)
            ops[o / 4] = pair;
    }
    for (int32_t o = 0; o + 8 <= size; o += 4) {
        if (ops[o / 4] != FAST_PUSH_LOCAL)
            continue;
        if (o + 12 <= size && ops[(o + 8) / 4] == FAST_CONV_VARIABLE_TO_INT) {
            ops[o / 4] = FAST_LOCAL_INDEX;
            continue;
        }
        int32_t n;
        int32_t next = VM_PushedInt(code, size, ops, o + 8, &n);
        if (next < 0 || next + 8 > size)
            continue;
        uint32_t operation, last;
        std::memcpy(&operation, code + next, 4);
        std::memcpy(&last, code + next + 4, 4);
        // The item the local gives is the left-hand v, the int32 the right-hand i.
        bool typed = VM_FirstType(operation) == TYPE_INT && VM_SecondType(operation) == TYPE_VARIABLE;
        uint8_t then = ops[(next + 4) / 4];
        if (typed && ops[next / 4] == FAST_SET && (then == FAST_BRANCH_TRUE || then == FAST_BRANCH_FALSE))
            ops[o / 4] = FAST_LOCAL_TEST;
        else if (typed && (ops[next / 4] == FAST_ADD || ops[next / 4] == FAST_SUB) && then == FAST_POP_LOCAL
                 && next + 12 <= size)
            ops[o / 4] = next + 16 <= size && ops[(next + 12) / 4] == FAST_BRANCH ? FAST_STEP_BRANCH : FAST_LOCAL_STEP;
        else if (typed && (ops[next / 4] == FAST_ADD || ops[next / 4] == FAST_SUB || ops[next / 4] == FAST_MUL))
            ops[o / 4] = FAST_LOCAL_ARITHMETIC;
    }
    // A local with the result of a local-with-int32 run, stored to a local.
    for (int32_t o = 0; o + 8 <= size; o += 4) {
        if (ops[o / 4] != FAST_PUSH_LOCAL || ops[(o + 8) / 4] != FAST_LOCAL_ARITHMETIC)
            continue;
        int32_t n;
        int32_t operation = VM_PushedInt(code, size, ops, o + 16, &n);
        if (operation < 0 || operation + 16 > size)
            continue;
        uint32_t word;
        std::memcpy(&word, code + operation + 4, 4);
        uint8_t then = ops[(operation + 4) / 4];
        if (then >= FAST_ADD && then <= FAST_DIV && TypesOf(word) == 0x55 && ops[(operation + 8) / 4] == FAST_POP_LOCAL)
            ops[o / 4] = FAST_LOCAL_ACCUMULATE;
    }
    // An element of a local array at a local's index, read or written.
    for (int32_t o = 0; o + 20 <= size; o += 4) {
        uint8_t then = ops[(o + 12) / 4];
        if (ops[o / 4] == FAST_LOCAL_INDEX && (then == FAST_PUSH_LOCAL_ELEMENT || then == FAST_POP_LOCAL_ELEMENT))
            ops[o / 4] = then == FAST_PUSH_LOCAL_ELEMENT ? FAST_INDEXED_PUSH : FAST_INDEXED_POP;
    }
    // The runs above read the arithmetic's own form, so these marks come after them.
    for (int32_t o = 0; o + 12 <= size; o += 4) {
        uint8_t op = ops[o / 4];
        if (op >= FAST_ADD && op <= FAST_DIV && ops[(o + 4) / 4] == FAST_POP_LOCAL)
            ops[o / 4] = FAST_ARITHMETIC_POP;
    }
}

bool VM_CheckingLoopWanted()
{
    return g_VMCheckingLoop || g_DebugServer || g_DebugStepChecks || g_VMBreakpointsArmed;
}

// Each form ends by going straight to the next instruction's form (threaded dispatch); a form whose
// values it cannot take goes to the handler instead. A run taken as one checks everything it needs
// before it changes anything, and otherwise executes its first instruction singly.
RValue* VM_RunFast(VMExec* vm, RValue* sp)
{
    static const void* const forms[FAST_OP_COUNT] = {
        &&handler, &&end, &&push_local, &&push_self, &&push_argument, &&push_local_element, &&push_int,
        &&push_short, &&push_real, &&pop_local, &&pop_self, &&pop_local_element, &&arithmetic, &&arithmetic,
        &&arithmetic, &&arithmetic, &&set, &&conv_int_to_variable, &&conv_variable_to_int, &&branch,
        &&branch_if, &&branch_if, &&popz, &&call_script, &&ret, &&local_test, &&local_step, &&local_index,
        &&local_arithmetic, &&arithmetic_pop, &&step_branch, &&locals_arithmetic, &&arguments_arithmetic,
        &&self_arithmetic, &&local_accumulate, &&indexed_push, &&indexed_pop,
    };
    const uint8_t* code;
    const uint8_t* ops;
    // Pushes below this take the handler, which grows the stack.
    const RValue* floor;
    // Items of the current frame above sp; malformed code that takes more goes to the handlers' checks.
    const RValue* frameTop;
    auto items = [&](int64_t n) { return frameTop - sp >= n; };
    // The slot array of the frame's locals object (no slots while it has none yet).
    RValue* localSlots;
    uint64_t localCount;
    // The local the variable reference of the instruction at `at` names.
    auto localAt = [&](int64_t at) -> RValue* {
        uint64_t index = uint64_t(int64_t(uint32_t(ReadInt(code + at + 4)) & VARREF_ID_MASK) - OBJECT_FIRST_SLOT_ID);
        return index < localCount ? localSlots + index : nullptr;
    };
    auto idAt = [&](int64_t at) { return int32_t(uint32_t(ReadInt(code + at + 4)) & VARREF_ID_MASK); };
    auto wordAt = [&](int64_t at) {
        uint32_t w;
        std::memcpy(&w, code + at, 4);
        return w;
    };
    int64_t pc;
    uint32_t word;
    RValue* popSlot;
    RValue value;
    // Where a pair's or an accumulation's value may be popped, and the local it pushed first (or null).
    int64_t popAt;
    RValue* firstLocal;
// The run's state as a handler, call or return left it.
#define VM_RELOAD()                                                                                                    \
    do {                                                                                                               \
        code = vm->pCodeBytes;                                                                                         \
        ops = vm->pFastOps;                                                                                            \
        floor = vm->pStackBase + VM_STACK_SPARE + 1;                                                                   \
        frameTop = reinterpret_cast<const RValue*>(vm->pFrame);                                                        \
        ZyObjectBase* locals = vm->pLocals;                                                                            \
        localSlots = locals ? locals->m_slots : nullptr;                                                               \
        localCount = localSlots ? locals->m_slotCount : 0;                                                             \
        pc = vm->position;                                                                                             \
        if (pc >= vm->codeSize)                                                                                        \
            goto end;                                                                                                  \
    } while (0)
#define VM_NEXT()                                                                                                      \
    do {                                                                                                               \
        goto* forms[ops[pc >> 2]];                                                                                     \
    } while (0)
#define VM_WORD() std::memcpy(&word, code + pc, 4)

    if (!vm->pFastOps) {
        vm->checking = true;
        return sp;
    }
    VM_RELOAD();
    VM_NEXT();

push_local: {
    const RValue* slot = localAt(pc);
    if (!slot || !PlainKind(slot->kind) || sp <= floor)
        goto handler;
    CopyWords(--sp, slot);
    pc += 8;
    VM_NEXT();
}
push_self: {
    const RValue* slot = SelfSlot(vm, idAt(pc));
    if (!slot || !PlainKind(slot->kind) || sp <= floor)
        goto handler;
    CopyWords(--sp, slot);
    pc += 8;
    VM_NEXT();
}
push_argument: {
    int32_t n = idAt(pc) & 0xFF;
    if (n >= vm->argCount || !PlainKind(vm->pArgs[n].kind) || sp <= floor)
        goto handler;
    CopyWords(--sp, &vm->pArgs[n]);
    pc += 8;
    VM_NEXT();
}
push_local_element: {
    // The index item gives way to the element.
    const RValue* slot = localAt(pc);
    RValue* element = items(1) ? LocalElement(slot, sp) : nullptr;
    if (!element || !PlainKind(element->kind))
        goto handler;
    RefDynamicArrayOfRValue::SetOwnerIfNone(slot->arr);
    g_pReferencedElementArray = nullptr;
    CopyWords(sp, element);
    pc += 8;
    VM_NEXT();
}
push_int:
    if (sp <= floor)
        goto handler;
    VM_SetInt(--sp, ReadInt(code + pc + 4));
    pc += 8;
    VM_NEXT();
push_short:
    if (sp <= floor)
        goto handler;
    VM_SetInt(--sp, VM_Short(wordAt(pc)));
    pc += 4;
    VM_NEXT();
push_real: {
    if (sp <= floor)
        goto handler;
    double d;
    std::memcpy(&d, code + pc + 4, 8);
    VM_SetReal(--sp, d);
    pc += 12;
    VM_NEXT();
}
pop_local:
    popSlot = localAt(pc);
    goto pop_to_slot;
pop_self:
    popSlot = SelfSlot(vm, idAt(pc));
pop_to_slot:
    if (!popSlot || !items(1) || !BitwiseKind(popSlot->kind) || !BitwiseKind(sp->kind))
        goto handler;
    CopyWords(popSlot, sp);
    sp++;
    pc += 8;
    VM_NEXT();
pop_local_element: {
    // The index on top, the value below it.
    const RValue* slot = localAt(pc);
    RValue* element = items(2) ? LocalElement(slot, sp) : nullptr;
    if (!element || !BitwiseKind(element->kind) || !BitwiseKind(sp[1].kind))
        goto handler;
    RefDynamicArrayOfRValue* array = slot->arr;
    if (array->m_owner != g_CurrentArrayOwner || RefDynamicArrayOfRValue::IsImmutable(array))
        goto handler;
    CopyWords(element, &sp[1]);
    sp += 2;
    pc += 8;
    VM_NEXT();
}
arithmetic:
    VM_WORD();
    if (!items(2) || !Arithmetic(ArithmeticOf(word), sp, TypesOf(word)))
        goto handler;
    sp++;
    pc += 4;
    VM_NEXT();
set: {
    VM_WORD();
    double l, r;
    bool li, ri;
    if (!items(2) || !ItemNumber(&sp[0], VM_FirstType(word), &r, &ri) || !ItemNumber(&sp[1], VM_SecondType(word), &l, &li))
        goto handler;
    VM_SetBool(&sp[1], Comparison((word >> 8) & 0xF, l, r));
    sp++;
    pc += 4;
    VM_NEXT();
}
conv_int_to_variable:
    if (!items(1))
        goto handler;
    if (sp->kind == VALUE_INT32)
        VM_SetReal(sp, double(sp->v32));
    pc += 4;
    VM_NEXT();
conv_variable_to_int:
    if (!items(1) || sp->kind != VALUE_REAL)
        goto handler;
    VM_SetInt(sp, VM_TruncInt32(sp->real));
    pc += 4;
    VM_NEXT();
branch: {
    int64_t target = pc + 4 * VM_BranchWords(wordAt(pc));
    // Backward branches count against the budget, which its handler keeps.
    if (target <= pc && g_VMInstructionBudget > 0)
        goto handler;
    pc = target;
    VM_NEXT();
}
branch_if: {
    if (!items(1))
        goto handler;
    bool truth;
    if (sp->kind == VALUE_BOOL)
        truth = sp->real != 0.0;
    else if (sp->kind == VALUE_INT32)
        truth = sp->v32 != 0;
    else
        goto handler;
    VM_WORD();
    if (truth != (VM_Opcode(word) == OP_BT)) {
        sp++;
        pc += 4;
        VM_NEXT();
    }
    int64_t target = pc + 4 * VM_BranchWords(word);
    if (target <= pc && g_VMInstructionBudget > 0)
        goto handler;
    sp++;
    pc = target;
    VM_NEXT();
}
popz:
    if (!items(1) || !PlainKind(sp->kind))
        goto handler;
    sp++;
    pc += 4;
    VM_NEXT();
call_script: {
    // A script whose code is ready and takes no more arguments than it is given gets its frame here;
    // every other call, and one the trace or the budget must see, goes the handler's way.
    int32_t argc = int32_t(wordAt(pc) & 0xFFFF);
    int32_t slot = ReadInt(code + pc + 4) - FUNCTION_INDEX_SCRIPT;
    CScript* script = slot < g_Scripts.count ? g_Scripts.scripts[slot] : nullptr;
    CCode* callee = script ? CScript::GetCode(script) : nullptr;
    if (!callee || !callee->m_buffer || callee->m_argCount > argc || !items(argc) || g_VMTrace
        || g_VMInstructionBudget > 0 || sp - vm->pStackBase < VM_CALL_HEADROOM + VM_STACK_SPARE
        || !VM_CodeReady(callee, callee->m_buffer))
        goto call_handler;
    if (LeafCallValue(callee, sp, argc, &value)) {
        // The value replaces the arguments, and the call's globals are as its return leaves them.
        sp += argc - 1;
        *sp = value;
        g_ArgumentCount = vm->argCount;
        g_ArgumentValues = vm->pArgs;
        g_CurrentArrayOwner = reinterpret_cast<int64_t>(vm->pSelf);
        pc += 8;
        VM_NEXT();
    }
    vm->currentInstruction = int32_t(pc);
    vm->position = int32_t(pc + 8);
    sp = VM_PushFrame(vm, callee, sp, argc, sp + argc, nullptr, nullptr);
    VM_RELOAD();
    VM_NEXT();
}
call_handler:
    VM_WORD();
    vm->currentInstruction = int32_t(pc);
    vm->position = int32_t(pc + 8);
    vm->pStack = sp;
    sp = VM_CallScriptFast(word, sp, code + pc + 4, vm);
    goto resume;
ret:
    // A called script's value goes to its caller's stack when the frame has nothing more to release
    // than plain arguments; the run's own return and every other case take the handler.
    if (sp + 1 != frameTop || !ReturnIsPlain(vm))
        goto handler;
    value = *sp;
return_value:
    // value, with the frame's stack empty, replaces the call's arguments on the caller's stack.
    sp = VM_TakeCallerState(vm, vm->pFrame) - 1;
    *sp = value;
    VM_RELOAD();
    VM_NEXT();

local_test: {
    // push local, push int, set, bt or bf: the comparison's truth goes straight to the branch.
    const RValue* slot = localAt(pc);
    double l;
    if (!slot)
        goto push_local;
    if (slot->kind == VALUE_REAL)
        l = slot->real;
    else if (slot->kind == VALUE_INT32)
        l = double(slot->v32);
    else
        goto push_local;
    int32_t n;
    int64_t at = FusedInt(code, ops, int32_t(pc + 8), &n);
    uint32_t branchWord = wordAt(at + 4);
    bool truth = Comparison((wordAt(at) >> 8) & 0xF, l, double(n));
    if (truth != (VM_Opcode(branchWord) == OP_BT)) {
        pc = at + 8;
        VM_NEXT();
    }
    int64_t target = at + 4 + 4 * VM_BranchWords(branchWord);
    if (target <= at + 4 && g_VMInstructionBudget > 0)
        goto push_local;
    pc = target;
    VM_NEXT();
}
local_step:
step_branch: {
    // push local, push int, add or sub, pop local: a number local stepped into a number local, and
    // the b after it taken too where it follows.
    const RValue* from = localAt(pc);
    if (!from || from->kind != VALUE_REAL)
        goto push_local;
    int32_t n;
    int64_t at = FusedInt(code, ops, int32_t(pc + 8), &n);
    // i = i + 1: the local read is the one stored.
    RValue* to = ReadInt(code + at + 8) == ReadInt(code + pc + 4) ? const_cast<RValue*>(from) : localAt(at + 4);
    if (!to || !BitwiseKind(to->kind))
        goto push_local;
    int64_t next = at + 12;
    bool branches = ops[pc >> 2] == FAST_STEP_BRANCH;
    if (branches) {
        int64_t target = next + 4 * VM_BranchWords(wordAt(next));
        if (target <= next && g_VMInstructionBudget > 0)
            goto push_local;
        next = target;
    }
    double d = double(n);
    double v = VM_Opcode(wordAt(at)) == OP_ADD ? from->real + d : from->real - d;
    VM_SetReal(to, v);
    pc = next;
    // A loop's step branching back to the test of the local it stepped: the test runs here on the
    // number just stored.
    if (branches && ops[pc >> 2] == FAST_LOCAL_TEST && ReadInt(code + pc + 4) == ReadInt(code + at + 8)) {
        at = FusedInt(code, ops, int32_t(pc + 8), &n);
        uint32_t branchWord = wordAt(at + 4);
        int64_t target = at + 4 + 4 * VM_BranchWords(branchWord);
        if (target > at + 4 || g_VMInstructionBudget <= 0) {
            bool truth = Comparison((wordAt(at) >> 8) & 0xF, v, double(n));
            pc = truth != (VM_Opcode(branchWord) == OP_BT) ? at + 8 : target;
        }
    }
    VM_NEXT();
}

local_arithmetic: {
    // push local, push int, add, sub or mul: a number local with an int32, the result pushed.
    const RValue* from = localAt(pc);
    if (!from || from->kind != VALUE_REAL || sp <= floor)
        goto push_local;
    int32_t n;
    int64_t at = FusedInt(code, ops, int32_t(pc + 8), &n);
    uint32_t opcode = VM_Opcode(wordAt(at));
    double r = double(n);
    VM_SetReal(--sp, opcode == OP_ADD ? from->real + r : opcode == OP_SUB ? from->real - r : from->real * r);
    pc = at + 4;
    VM_NEXT();
}

arithmetic_pop: {
    // The arithmetic, then its result to a local when the pop may take it inline.
    VM_WORD();
    if (!items(2) || !Arithmetic(ArithmeticOf(word), sp, TypesOf(word)))
        goto handler;
    sp++;
    pc += 4;
    RValue* slot = localAt(pc);
    if (!slot || !BitwiseKind(slot->kind) || !BitwiseKind(sp->kind))
        VM_NEXT();
    CopyWords(slot, sp);
    sp++;
    pc += 8;
    VM_NEXT();
}

locals_arithmetic: {
    // Two plain locals with the arithmetic, the result stored or pushed.
    RValue* l = localAt(pc);
    const RValue* r = localAt(pc + 8);
    // The arithmetic takes numbers only, which are plain kinds.
    if (!l || !r || !ArithmeticValues(ArithmeticOf(wordAt(pc + 16)), l, r, 0x55, &value))
        goto push_local;
    firstLocal = l;
    goto pair_result;
}
arguments_arithmetic: {
    int32_t count = vm->argCount;
    const RValue* args = vm->pArgs;
    int32_t a = idAt(pc) & 0xFF, b = idAt(pc + 8) & 0xFF;
    if (a >= count || b >= count || !ArithmeticValues(ArithmeticOf(wordAt(pc + 16)), &args[a], &args[b], 0x55, &value))
        goto push_argument;
    firstLocal = nullptr;
    goto pair_result;
}
self_arithmetic: {
    // Each member is copied out before the next lookup, which may move the slots.
    auto* self = reinterpret_cast<ZyObjectBase*>(vm->pSelf);
    int32_t first = idAt(pc);
    RValue* firstSlot = SelfSlot(vm, first);
    if (!firstSlot || !PlainKind(firstSlot->kind))
        goto push_self;
    RValue l;
    CopyWords(&l, firstSlot);
    const RValue* slots = self->m_slots;
    uint32_t base = self->m_slotBase, count = self->m_slotCount;
    const RValue* slot = SelfSlot(vm, idAt(pc + 8));
    if (!slot || !ArithmeticValues(ArithmeticOf(wordAt(pc + 16)), &l, slot, 0x55, &value))
        goto push_self;
    // self.a = self.a op self.b: the first member's entry takes the value when the second lookup moved
    // no slot.
    popAt = pc + 20;
    if (ops[popAt >> 2] == FAST_POP_SELF && idAt(popAt) == first && self->m_slots == slots && self->m_slotBase == base
        && self->m_slotCount == count && BitwiseKind(firstSlot->kind) && BitwiseKind(value.kind)) {
        CopyWords(firstSlot, &value);
        pc = popAt + 8;
        VM_NEXT();
    }
    firstLocal = nullptr;
    goto value_result;
}
pair_result:
    popAt = pc + 20;
value_result: {
    // The pushes and the arithmetic are done: a pop of a local or of self's member after them stores
    // the value when it may take it inline, a ret returns it, and otherwise the instruction after
    // them runs from the stack as it would have.
    int64_t at = popAt;
    uint8_t then = ops[at >> 2];
    if (then == FAST_POP_LOCAL || then == FAST_POP_SELF) {
        // a = a op ...: a local pushed first and popped again is the entry already found.
        if (then == FAST_POP_LOCAL)
            popSlot = firstLocal && ReadInt(code + at + 4) == ReadInt(code + pc + 4) ? firstLocal : localAt(at);
        else
            popSlot = SelfSlot(vm, idAt(at));
        if (popSlot && BitwiseKind(popSlot->kind) && BitwiseKind(value.kind)) {
            CopyWords(popSlot, &value);
            pc = at + 8;
            VM_NEXT();
        }
    } else if (then == FAST_RET && sp == frameTop && ReturnIsPlain(vm)) {
        goto return_value;
    }
    if (sp <= floor) {
        // No room for the result: the first push runs singly and its handler grows the stack.
        uint8_t pair = ops[pc >> 2];
        if (pair == FAST_LOCALS_ARITHMETIC)
            goto push_local;
        if (pair == FAST_ARGUMENTS_ARITHMETIC)
            goto push_argument;
        if (pair == FAST_LOCAL_ACCUMULATE)
            goto push_local;
        goto push_self;
    }
    CopyWords(--sp, &value);
    pc = at;
    VM_NEXT();
}

local_accumulate: {
    // push local a, push local b, push int k, op (b with k), op (a with that), pop local: b must be a
    // number, as for the run of b with k alone.
    RValue* a = localAt(pc);
    const RValue* b = localAt(pc + 8);
    if (!a || !b || b->kind != VALUE_REAL)
        goto push_local;
    int32_t n;
    int64_t at = FusedInt(code, ops, int32_t(pc + 16), &n);
    uint32_t opcode = VM_Opcode(wordAt(at));
    double k = double(n);
    RValue product;
    VM_SetReal(&product, opcode == OP_ADD ? b->real + k : opcode == OP_SUB ? b->real - k : b->real * k);
    if (!ArithmeticValues(ArithmeticOf(wordAt(at + 4)), a, &product, 0x55, &value))
        goto push_local;
    popAt = at + 8;
    firstLocal = a;
    goto value_result;
}

indexed_push: {
    // push local j, conv v to i, push a[index]: a number local as the index of a local array's element.
    const RValue* index = localAt(pc);
    const RValue* slot = localAt(pc + 12);
    if (!index || index->kind != VALUE_REAL || sp <= floor)
        goto push_local;
    RValue item;
    VM_SetInt(&item, VM_TruncInt32(index->real));
    RValue* element = LocalElement(slot, &item);
    if (!element || !PlainKind(element->kind))
        goto local_index;
    RefDynamicArrayOfRValue::SetOwnerIfNone(slot->arr);
    g_pReferencedElementArray = nullptr;
    CopyWords(--sp, element);
    pc += 20;
    VM_NEXT();
}
indexed_pop: {
    // push local j, conv v to i, pop a[index]: the value on top stored at a number local's index.
    const RValue* index = localAt(pc);
    const RValue* slot = localAt(pc + 12);
    if (!index || index->kind != VALUE_REAL || !items(1))
        goto push_local;
    RValue item;
    VM_SetInt(&item, VM_TruncInt32(index->real));
    RValue* element = LocalElement(slot, &item);
    if (!element || !BitwiseKind(element->kind) || !BitwiseKind(sp->kind))
        goto local_index;
    RefDynamicArrayOfRValue* array = slot->arr;
    if (array->m_owner != g_CurrentArrayOwner || RefDynamicArrayOfRValue::IsImmutable(array))
        goto local_index;
    CopyWords(element, sp);
    sp++;
    pc += 20;
    VM_NEXT();
}

local_index: {
    // push local, conv v to i: a number local pushed as an int32.
    const RValue* slot = localAt(pc);
    if (!slot || slot->kind != VALUE_REAL || sp <= floor)
        goto push_local;
    VM_SetInt(--sp, VM_TruncInt32(slot->real));
    pc += 12;
    VM_NEXT();
}

handler:
    // The instruction's handler, with the state written back as the checking loop does.
    VM_WORD();
    vm->currentInstruction = int32_t(pc);
    vm->position = int32_t(pc + VM_InstructionLength(word));
    vm->pStack = sp;
    sp = VM_HandlerAt(vm->pHandlers[vm->pPositionMap[pc >> 2]])(word, sp, code + pc + 4, vm);
resume:
    if (JS_HandlerFound) [[unlikely]] {
        if (JS_HandlerContext != vm)
            return vm->pStack;
        sp = VM_ResumeCatch(vm);
    }
    // A handler may have called into the debugger: the checking loop goes on from here.
    if (VM_CheckingLoopWanted()) [[unlikely]] {
        vm->pStack = sp;
        vm->checking = true;
        return sp;
    }
    VM_RELOAD();
    VM_NEXT();

end:
    vm->position = int32_t(pc);
    vm->pStack = sp;
    if (vm->aborted || vm->frameDepth == 0)
        return sp;
    // A called script that falls off its end returns 0.
    sp = VM_PopFrame(vm) - 1;
    VM_SetReal(sp, 0.0);
    VM_RELOAD();
    VM_NEXT();
#undef VM_RELOAD
#undef VM_NEXT
#undef VM_WORD
}
