// Calls from bytecode: builtins, scripts on the interpreter stack, extensions and function values.
#include "vm/vm_handlers.h"

#include <cstring>

#include "core/builtin_record.h"
#include "core/console.h"
#include "core/gc.h"
#include "core/memory_manager.h"
#include "core/object_model.h"
#include "core/rvalue.h"
#include "instance/instance_iterator.h"
#include "object/js_call.h"
#include "object/js_convert.h"
#include "object/js_exception.h"
#include "object/js_object.h"
#include "script/builtin_table.h"
#include "script/code_unit.h"
#include "script/profiler.h"
#include "script/runtime_error.h"
#include "script/script.h"
#include "script/vm_state.h"
#include "vm/vm_frame.h"
#include "vm/vm_opcodes.h"
#include "vm/vm_stack.h"

// The interpreter's own stack-trace list, used while no compiled code has given the runtime one.
static StackTraceFrame* s_InterpreterTraceHead;

// Returns the address of the list head rather than the head itself, so a scope can link its node
// and later unlink it through the same pointer. The runtime's list wins whenever one has been
// given.
static StackTraceFrame** VM_TraceHead()
{
    return g_pStackTraceHead ? g_pStackTraceHead : &s_InterpreterTraceHead;
}

namespace {
// The builtin's row, a stack-trace node and the array owner around one builtin call, restored on every exit.
struct BuiltinCallScope {
    // The values that were current when the call began. Builtins can nest, so they are put back
    // rather than cleared.
    const BuiltinFunctionRecord* savedBuiltin;
    int64_t savedOwner;
    // The node lives inside the scope object on the C++ stack, so the list must drop it before the
    // scope ends.
    StackTraceFrame node;
    // Kept from construction, so the destructor unlinks from the list it linked into even if
    // g_pStackTraceHead is set during the call.
    StackTraceFrame** head;
    explicit BuiltinCallScope(const BuiltinFunctionRecord* row)
        : savedBuiltin(g_CurrentBuiltin), savedOwner(g_CurrentArrayOwner), head(VM_TraceHead())
    {
        // The old head is stored in the node before the node becomes the head, so the list stays
        // whole.
        node.next = *head;
        node.name = row->name;
        node.line = -1;
        *head = &node;
        g_CurrentBuiltin = row;
    }
    // Restoring node.next as the head assumes that scopes end in the reverse order of their
    // creation, which block scoping gives.
    ~BuiltinCallScope()
    {
        *head = node.next;
        g_CurrentBuiltin = savedBuiltin;
        g_CurrentArrayOwner = savedOwner;
    }
    // A copy would unlink and restore a second time, while the list still held the address of the
    // first object's node.
    BuiltinCallScope(const BuiltinCallScope&) = delete;
    BuiltinCallScope& operator=(const BuiltinCallScope&) = delete;
};

// A builtin's result slot: a root while the builtin runs, since it may make its result before it
// allocates again.
struct HeldValue {
    // Declared before root, so the value is initialised before its address is registered and
    // outlives the registration.
    RValue v = {{0}, 0, VALUE_UNDEFINED};
    GCLocalRoot root{&v};
    // Runs before root is destroyed. After VM_ReplaceArguments has moved the value out, v is
    // undefined and there is nothing left to give back; on an early return this drops the unused
    // result.
    ~HeldValue() { RValue_Release(&v); }
};

struct VMProfilerSample {
    // Remembers whether this sample was started. If g_ProfilerActive changes during the call,
    // Profiler_Start and Profiler_End still stay paired.
    bool open;
    VMProfilerSample(int32_t kind, int32_t id) : open(g_ProfilerActive)
    {
        if (open)
            Profiler_Start(kind, id);
    }
    ~VMProfilerSample()
    {
        if (open)
            Profiler_End();
    }
};
}

// The call's arguments give way to its result.
[[gnu::always_inline]] static inline RValue* VM_ReplaceArguments(RValue* sp, int argc, RValue* result)
{
    // The stack grows downwards, so sp[0] is the top and the first argument. With argc 3 the
    // result lands in the old sp[2] and two slots are freed. With argc 0 it lands one slot below
    // sp, which is why callers ask VM_Room for a slot first.
    for (int i = 0; i < argc; i++)
        RValue_Release(&sp[i]);
    sp += argc - 1;
    *sp = *result;
    // The result was moved by a plain copy, so its source is cleared; otherwise HeldValue would
    // release the same value again.
    VM_SetUndefined(result);
    return sp;
}

// Runs one builtin with its arguments still on the stack, then swaps them for the result. The
// checks come first, so a malformed call touches neither the arguments nor the global state.
static RValue* VM_CallBuiltin(VMExec* vm, RValue* sp, int32_t index, int argc, bool emptyContext)
{
    if (VM_Items(vm, sp) < argc)
        return VM_Malformed(vm, sp);
    // The unsigned comparison rejects negative indexes as well: -1 becomes 4294967295, which is
    // beyond the table.
    if (uint32_t(index) >= uint32_t(g_BuiltinFunctions.count))
        return VM_Malformed(vm, sp);
    // A call without arguments needs one new slot for its result. The returned pointer replaces
    // sp, and null means the call is given up with the stack top taken from the state.
    sp = VM_Room(vm, sp, 1);
    if (!sp)
        return vm->pStack;
    // The state gets the current top before control leaves the interpreter.
    vm->pStack = sp;
    const BuiltinFunctionRecord* row = &g_BuiltinFunctions.rows[index];
    // Declared outside the inner block, so the trace node and the profiler sample are closed
    // before the result is moved to the stack.
    HeldValue result;
    {
        VMProfilerSample sample(0, index);
        BuiltinCallScope scope(row);
        // The fast handler runs the builtin under a null GC context, while DoCall leaves the
        // current context in place.
        if (emptyContext) {
            GCContextScope context(nullptr);
            row->function(result.v, vm->pSelf, vm->pOther, argc, sp);
        } else {
            row->function(result.v, vm->pSelf, vm->pOther, argc, sp);
        }
    }
    // The builtin may itself have run bytecode, so this state is made the current one again.
    g_pCurrentExec = vm;
    // The texts the builtin's arguments were converted to are spent.
    ZyScratch_Reset();
    if (JS_HandlerFound || vm->aborted)
        return sp; // the arguments stay for the handler's unwinding
    return VM_ReplaceArguments(sp, argc, &result.v);
}

// Handler for a call whose operand is already known to be a builtin index. The argument count is
// the low 16 bits of the word, so it lies between 0 and 65535.
RValue* VM_CallBuiltinFast(uint32_t word, RValue* sp, const uint8_t* operand, VMExec* vm)
{
    int32_t index;
    // Copied bytewise because the operand is a plain byte pointer with no promise of alignment.
    std::memcpy(&index, operand, 4);
    return VM_CallBuiltin(vm, sp, index, int(word & 0xFFFF), true);
}

// Enters the script with argc arguments on the stack at sp, padded to at least `minimum`.
static RValue* VM_EnterScript(CScript* script, int argc, RValue* sp, VMExec* vm, ZyObjectBase* locals,
                              ZyObjectBase* argumentsObject, int32_t minimum)
{
    // The arguments stay on the stack here, as on the other error returns.
    if (!script) {
        vm->pStack = sp;
        VM_Error("call to non-existent script\n");
        return sp;
    }
    CCode* code = CScript::GetCode(script);
    if (!code || !code->m_buffer) {
        sp = VM_Room(vm, sp, 1);
        if (!sp)
            return vm->pStack;
        sp--;
        VM_SetUndefined(sp);
        return sp;
    }
    if (g_VMTrace)
        g_pLogConsole->Output("script call = %s\n", code->m_name ? code->m_name : "");
    // A false tick ends the call before any frame exists, so callers can't take a normal return as
    // proof that the script was entered.
    if (!VM_Tick(vm))
        return sp;
    VMBuffer* buffer = code->m_buffer;
    // Decoding happens on the first call and is kept in m_decoded, which the error text below also
    // reads. It must therefore come before the check.
    if (!buffer->m_decoded)
        VMBuffer::Prepare(buffer);
    // The message names the offset where decoding failed, or the entry offset when badOffset is
    // negative.
    if (!VM_CodeReady(code, buffer)) {
        vm->pStack = sp;
        VM_Error("VM_ExecCode :: malformed bytecode in %s at offset %d", code->m_name ? code->m_name : "<unknown>",
                 buffer->m_decoded->badOffset >= 0 ? buffer->m_decoded->badOffset : code->m_entryOffset);
        return sp;
    }
    // The frame gets the largest of the passed count, the declared count and the minimum. With
    // argc 1, m_argCount 3 and minimum 2, n is 3 and extra is 2.
    int32_t n = argc;
    if (code->m_argCount > n)
        n = code->m_argCount;
    if (minimum > n)
        n = minimum;
    int32_t extra = n - argc;
    // Computed in 64 bits so that adding the frame slots can't overflow. The padding and the frame
    // are reserved together, because sp may not be changed by a later request once args is derived
    // from it.
    int64_t room = int64_t(extra) + VM_FRAME_SLOTS;
    sp = VM_Room(vm, sp, room > VM_CALL_HEADROOM ? room : VM_CALL_HEADROOM);
    if (!sp)
        return vm->pStack;
    // The slot just past the pushed arguments, where the caller's own items begin. It is taken
    // from sp before the padding moves anything.
    RValue* pushedTop = sp + argc;
    RValue* args = sp - extra;
    if (extra > 0) {
        // The arguments slide down by extra slots so that the padding follows the last one. With
        // argc 1 and n 3, sp[0] moves to args[0], and args[1] and args[2] become undefined. The
        // ranges can overlap, hence memmove; the values are moved, so nothing is released.
        std::memmove(static_cast<void*>(args), sp, sizeof(RValue) * size_t(argc));
        for (int32_t i = argc; i < n; i++)
            VM_SetUndefined(&args[i]);
    }
    return VM_PushFrame(vm, code, args, n, pushedTop, locals, argumentsObject);
}

RValue* VM_CallScript(CScript* script, int argc, RValue* sp, VMExec* vm, ZyObjectBase* locals,
                      ZyObjectBase* argumentsObject)
{
    // A minimum of 0 leaves the padding to the script's declared argument count.
    return VM_EnterScript(script, argc, sp, vm, locals, argumentsObject, 0);
}

RValue* VM_CallScriptFast(uint32_t word, RValue* sp, const uint8_t* operand, VMExec* vm)
{
    int32_t id;
    std::memcpy(&id, operand, 4);
    int argc = int(word & 0xFFFF);
    // VM_EnterScript trusts argc when it moves the arguments, so the count is checked against the
    // stack here.
    if (VM_Items(vm, sp) < argc)
        return VM_Malformed(vm, sp);
    // The operand carries the script index shifted up by FUNCTION_INDEX_SCRIPT. A null script is
    // passed on and reported by VM_EnterScript.
    return VM_CallScript(Script_Get(id - FUNCTION_INDEX_SCRIPT), argc, sp, vm, nullptr, nullptr);
}

// Follows the same steps as a builtin call, without a trace node or profiler sample. DoCall has
// already checked the argument count.
static RValue* VM_CallExtension(VMExec* vm, RValue* sp, int32_t id, int argc)
{
    sp = VM_Room(vm, sp, 1);
    if (!sp)
        return vm->pStack;
    HeldValue result;
    Extension_Call(id, argc, sp, &result.v);
    g_pCurrentExec = vm;
    if (JS_HandlerFound || vm->aborted)
        return sp;
    return VM_ReplaceArguments(sp, argc, &result.v);
}

// The declared "length" of a function value, 0 when it has none usable.
static int32_t VM_DeclaredLength(ZyObjectBase* method)
{
    RValue cell = {{0}, 0, VALUE_UNDEFINED};
    PropertyHooks_GetOwnProperty(method, &cell, "length");
    uint32_t kind = RValue_Kind(&cell);
    if (kind != VALUE_REAL && kind != VALUE_INT32 && kind != VALUE_INT64)
        return 0;
    double length = RValue_ToReal(&cell);
    // A fraction is cut off, so 2.7 gives 2. Negative lengths, NaN and anything from 65536 up give
    // 0, which keeps a script-set length from demanding a huge frame.
    return length > 0 && length < 65536 ? int32_t(length) : 0;
}

// A bound method's "[[BoundArgs]]" values go in front of the call's own arguments.
static RValue* VM_PushBoundArguments(VMExec* vm, RValue* sp, ZyObjectBase* method, int* argc)
{
    RValue cell = {{0}, 0, VALUE_UNDEFINED};
    PropertyHooks_GetOwnProperty(method, &cell, "[[BoundArgs]]");
    // Without bound values sp comes back unchanged; a null return is kept for the case where the
    // stack has no room.
    if (RValue_Kind(&cell) != VALUE_OBJECT || !cell.obj)
        return sp;
    const RValue* elements = Object_ReservedCell(cell.obj, PROPERTY_CELL_ELEMENTS);
    if (!elements)
        return sp;
    // An Array keeps its values in an element store; a plain array value holds them itself.
    const RValue* items;
    int32_t count;
    if (RValue_Kind(elements) == VALUE_OBJECT && elements->obj) {
        items = elements->obj->m_slots;
        count = int32_t(elements->obj->m_slotCount);
    } else if (RValue_Kind(elements) == VALUE_ARRAY && elements->arr) {
        items = elements->arr->m_items;
        count = elements->arr->m_length;
    } else {
        return sp;
    }
    if (count <= 0 || !items)
        return sp;
    sp = VM_Room(vm, sp, count);
    if (!sp)
        return nullptr;
    // items[0] becomes the new top and so the first argument. Bound values a, b and a call with c
    // give a, b, c from the top, and argc goes from 1 to 3.
    sp -= count;
    for (int32_t i = 0; i < count; i++) {
        // A hole in the array is passed as undefined, since unset is treated as a missing variable
        // elsewhere in the interpreter.
        if (RValue_Kind(&items[i]) == VALUE_UNSET)
            sp[i] = RValue{{0}, 0, VALUE_UNDEFINED};
        else
            RValue_InitCopy(&sp[i], &items[i]);
    }
    *argc += count;
    vm->pStack = sp;
    return sp;
}

// callv: the function value on top, the instance below it, then the arguments.
static RValue* VM_CallValue(uint32_t word, RValue* sp, VMExec* vm)
{
    int argc = int(word & 0xFFFF);
    // The function and the instance come on top of the arguments, so argc 3 needs five items.
    if (VM_Items(vm, sp) < int64_t(argc) + 2)
        return VM_Malformed(vm, sp);
    RValue* function = sp;
    uint32_t kind = RValue_Kind(function);
    // A plain number stands for a function index. It is turned into a method value in the same
    // stack slot, so the code below handles one form.
    if (kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL) {
        int32_t n = RValue_ToInt32(function);
        // Accepts a builtin index or the index of an existing script; the gap between the two
        // ranges and negative numbers are refused.
        bool valid = n >= 0 && (n < Code_Function_Count()
                                || (n >= FUNCTION_INDEX_SCRIPT && Script_Get(n - FUNCTION_INDEX_SCRIPT) != nullptr));
        if (!valid) {
            RaiseError("attempting to call invalid function with script index %d", n);
            return sp;
        }
        RValue method = {{0}, 0, VALUE_UNDEFINED};
        JS_MethodOfFunctionIndex(&method, n);
        RValue_Release(function);
        *function = method;
        kind = RValue_Kind(function);
    }
    // The cast to CScriptRef below relies on this object kind check.
    bool isMethod = kind == VALUE_OBJECT && function->obj && function->obj->m_objectKind == OBJECT_KIND_SCRIPTREF;
    if (!isMethod) {
        if (kind == VALUE_UNSET) {
            JS_ThrowReferenceError("Invalid callv target");
            return sp;
        }
        if (g_VMBadRefsIgnore) {
            RValue_Release(sp);
            return sp + 1;
        }
        JS_ThrowTypeError("Invalid callv target #2");
        return sp;
    }
    auto* method = static_cast<CScriptRef*>(function->obj);
    // The stack gives the function up before the call; a method made for the call has no other holder.
    GCLocalRoot keepMethod(&method);
    RValue* instanceValue = sp + 1;
    ZyObjectBase* instance = nullptr;
    // A bound method carries its own instance, which overrides the one on the stack; that one is
    // still popped.
    bool bound = RValue_Kind(&method->m_boundSelf) == VALUE_OBJECT;
    if (bound) {
        instance = method->m_boundSelf.obj;
    } else if (RValue_Kind(instanceValue) == VALUE_OBJECT || RValue_Kind(instanceValue) == VALUE_PTR) {
        instance = static_cast<ZyObjectBase*>(instanceValue->ptr);
    } else {
        int32_t target = RValue_ToInt32(instanceValue);
        instance = ResolveTargetObject(vm->pSelf, vm->pOther, target);
        if (!instance)
            RaiseError("Unable to get object for index %d\n", target);
    }
    // Checked before anything is released, so the stack is still complete when the error is
    // thrown.
    if (!method->m_script && !method->m_builtin && !method->m_callHandler) {
        JS_ThrowTypeError("Invalid callv target #1");
        return sp;
    }
    // The function and the instance give way; the arguments stay where they are.
    RValue_Release(sp);
    RValue_Release(sp + 1);
    sp += 2;
    vm->pStack = sp;
    // The bound values can go in now that the function and the instance are off the stack, so they
    // lie directly in front of the arguments.
    if (bound) {
        sp = VM_PushBoundArguments(vm, sp, method, &argc);
        if (!sp)
            return vm->pStack;
    }
    auto* instanceSelf = reinterpret_cast<CInstance*>(instance);
    // A script takes precedence over a builtin, and a builtin over a call handler.
    if (method->m_script) {
        CCode* code = CScript::GetCode(method->m_script);
        int32_t flags = code ? code->m_argFlags : 0;
        ZyObjectBase* locals = nullptr;
        RValue arguments = {{0}, 0, VALUE_UNDEFINED};
        // Both are held only here until the new frame takes them.
        GCLocalRoot keepLocals(&locals);
        GCLocalRoot keepArguments(&arguments);
        if (code && !(flags & CODE_FLAG_NO_LOCALS)) {
            locals = NewLocalsObject(code->m_localCount);
            // The captured scope is the locals' prototype: the enclosing reads walk the prototypes.
            if (RValue_Kind(&method->m_value) == VALUE_OBJECT && method->m_value.obj) {
                locals->m_prototype = method->m_value.obj;
                // The prototype was stored by a direct write, so the collector has to be told of
                // the new reference.
                GC_WriteBarrier(locals, locals->m_prototype);
            }
        }
        int32_t length = VM_DeclaredLength(method);
        ZyObjectBase* argumentsObject = nullptr;
        // Built before the frame is entered, from the arguments really passed and the bound ones,
        // so the undefined padding isn't counted.
        if (code && (flags & CODE_FLAG_ARGUMENTS_OBJECT)) {
            JS_NewArgumentsObject(&arguments, method, argc, sp, false);
            if (RValue_Kind(&arguments) == VALUE_OBJECT)
                argumentsObject = arguments.obj;
        }
        // VM_EnterScript returns a stack pointer whether or not it entered, so a grown frame depth
        // is the sign that a frame took the locals.
        int32_t depth = vm->frameDepth;
        RValue* entered = VM_EnterScript(method->m_script, argc, sp, vm, locals, argumentsObject, length);
        if (vm->frameDepth > depth) {
            if (locals && !(flags & CODE_FLAG_KEEP_LOCALS))
                vm->localsSupplied = 0;
            // Self changes only once the new frame is in place; when entry is refused the caller
            // goes on with its own.
            vm->pSelf = instanceSelf;
            g_CurrentArrayOwner = reinterpret_cast<int64_t>(instanceSelf);
        } else if (locals) {
            // No frame took the locals, so they are destroyed here, after the collector's lists
            // have let go of them.
            GC_RemoveFromGenerations(locals);
            ZyObjectBase::Destroy(locals, false);
            // keepLocals refers to this variable until the block ends, so it must not hold the
            // destroyed object's address.
            locals = nullptr;
        }
        return entered;
    }
    sp = VM_Room(vm, sp, 1);
    if (!sp)
        return vm->pStack;
    vm->pStack = sp;
    HeldValue result;
    {
        GCContextScope context(nullptr);
        // A function whose call needs the function itself (a bound function) has only a handler.
        if (method->m_builtin)
            method->m_builtin(result.v, instanceSelf, vm->pOther, argc, sp);
        else
            method->m_callHandler(method, &result.v, instance, argc, sp);
    }
    g_pCurrentExec = vm;
    if (JS_HandlerFound || vm->aborted)
        return sp;
    return VM_ReplaceArguments(sp, argc, &result.v);
}

// Sends a call by its operand: below FUNCTION_INDEX_SCRIPT to a builtin, from there up to
// FUNCTION_INDEX_EXTENSION to a script, and beyond that to an extension. A variable type means the
// function is a value on the stack.
RValue* DoCall(uint32_t word, RValue* sp, const uint8_t* operand, VMExec* vm)
{
    uint32_t type = VM_FirstType(word);
    if (type == TYPE_VARIABLE)
        return VM_CallValue(word, sp, vm);
    if (type != TYPE_INT || !(VM_Opcode(word) & OPCODE_OPERAND)) {
        vm->pStack = sp;
        VM_Error("DoCall :: Execution Engine type error");
        return sp;
    }
    int32_t v;
    std::memcpy(&v, operand, 4);
    int argc = int(word & 0xFFFF);
    if (VM_Items(vm, sp) < argc)
        return VM_Malformed(vm, sp);
    if (v >= FUNCTION_INDEX_SCRIPT && v < FUNCTION_INDEX_EXTENSION) {
        // The last index of the script range means that the script's index is the top item. With
        // argc 3, the top is popped as the index and two arguments remain.
        if (v == FUNCTION_INDEX_EXTENSION - 1) {
            if (argc < 1)
                return VM_Malformed(vm, sp);
            v = ZyGetInt32(sp, 0);
            RValue_Release(sp);
            sp++;
            argc--;
            vm->pStack = sp;
        }
        // The popped number still includes FUNCTION_INDEX_SCRIPT. A smaller one gives a null
        // script, which ends in the non-existent script error.
        CScript* script = v >= FUNCTION_INDEX_SCRIPT ? Script_Get(v - FUNCTION_INDEX_SCRIPT) : nullptr;
        return VM_CallScript(script, argc, sp, vm, nullptr, nullptr);
    }
    if (v >= FUNCTION_INDEX_EXTENSION)
        return VM_CallExtension(vm, sp, v - FUNCTION_INDEX_EXTENSION, argc);
    // Negative indexes also arrive here and are refused by the range check in VM_CallBuiltin.
    return VM_CallBuiltin(vm, sp, v, argc, false);
}
