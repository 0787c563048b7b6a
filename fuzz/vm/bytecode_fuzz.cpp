// Fuzz target over the interpreter: each input is a code record, disassembled, then run in a small
// world (builtin rows, two bytecode scripts, game strings, a struct as self) with error catching off
// and on, under a small instruction budget, with a breakpoint at the entry when asked. Whatever the
// words say, the run may only raise script errors: it must never touch memory outside its code, its
// stack and its arguments, nor leak.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/gc.h"
#include "core/gc_generation.h"
#include "core/operators.h"
#include "core/object_base.h"
#include "core/rvalue.h"
#include "gamedata/gamedata_bytecode.h"
#include "object/js_exception.h"
#include "script/builtin_table.h"
#include "script/code_unit.h"
#include "script/runtime_error.h"
#include "script/script.h"
#include "core/console.h"
#include "vm/vm_breakpoints.h"
#include "vm/vm_buffer.h"
#include "vm/vm_disassemble.h"
#include "vm/vm_exec.h"
#include "script/code_strings.h"

namespace {

void Sum(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    double total = 0;
    for (int i = 0; i < argc; i++)
        total += RValue_Kind(&args[i]) == VALUE_REAL ? args[i].real : 0;
    RValue_Release(&result);
    result.real = total;
    result.kind = VALUE_REAL;
}

void Raise(RValue&, CInstance*, CInstance*, int, RValue*)
{
    RaiseError("raised by the world");
}

void Text(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_Release(&result);
    RValue_InitString(&result, "text");
}

CCode* NewUnit(const std::vector<uint32_t>& words, int32_t args, const char* name)
{
    auto* buffer = new VMWriteBuffer(int32_t(4 * words.size() + 4));
    buffer->EmitWords(words.data(), int32_t(words.size()));
    auto* code = new CCode(3000000, 0);
    code->m_buffer = buffer;
    code->m_name = name;
    code->m_argCount = args;
    return code;
}

// The game strings: "alpha" and "" in a small image of the file's layout.
const uint8_t s_Image[] = {
    0, 0, 0, 0,             // the table starts at 4
    2, 0, 0, 0,             // two strings
    16, 0, 0, 0, 26, 0, 0, 0,
    5, 0, 0, 0, 'a', 'l', 'p', 'h', 'a', 0,
    0, 0, 0, 0, 0,
};

struct World {
    CScript* scripts[2];
    char* names[2];
    ZyObjectBase* self;

    World()
    {
        Code_Function_Add("sum", Sum, -1, false);
        Code_Function_Add("raise", Raise, 0, false);
        Code_Function_Add("text", Text, 0, false);
        Code_Function_Add("@@try_hook@@", F_JS_TryHook, 2, false);
        Code_Function_Add("@@try_unhook@@", F_JS_TryUnhook, 0, false);
        // Script 0 returns its argument plus one; script 1 calls script 0.
        GDBytecode plus;
        plus.PushVar(-13, 0);
        plus.PushImmediate(1);
        plus.Add();
        plus.Ret(GD_V);
        scripts[0] = new CScript();
        scripts[0]->m_code = NewUnit(plus.Finish(), 1, "qsl_Script_plus");
        GDBytecode calls;
        calls.PushImmediate(7);
        calls.Call(100000, 1);
        calls.Ret(GD_V);
        scripts[1] = new CScript();
        scripts[1]->m_code = NewUnit(calls.Finish(), 0, "qsl_Script_calls");
        names[0] = const_cast<char*>("plus");
        names[1] = const_cast<char*>("calls");
        g_Scripts = ScriptTable{scripts, names, 2};
        VM_SetStringTable(s_Image, 4, 2);
        // Rooted as a game's objects are: the global struct holds the root container, which holds
        // self, so a collection between inputs keeps self and whatever the code stored in it.
        ZyObjectBase* global = ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, true);
        g_GCGenerations[4].AddToSet(global);
        auto* container = new GCObjectContainer(0);
        g_GCRootContainer = container;
        global->AddObject("ObjectContainer", container, 6);
        self = ZyObjectBase::Alloc(4, VALUE_UNSET, OBJECT_KIND_STRUCT, true);
        GC_AddRoot(self);
        g_VMInstructionBudget = 500;
        // Doubling a string in a loop ends in an error, not gigabytes; and the budget's last rounds copy
        // kilobytes, not megabytes, so one input stays well under the run's time limit.
        g_StringLengthLimit = 1 << 16;
        GC_SetFreeMode(false); // the dead are freed by the collection itself
    }
};

void Reset()
{
    RValue_Release(&JS_ExceptionValue);
    JS_ExceptionValue = RValue{{0}, 0, VALUE_REAL};
    JS_ExceptionActive = false;
    JS_HandlerFound = false;
    JS_HandlerContext = nullptr;
    g_ErrorFlag = false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static World world;
    if (size < 4)
        return 0;
    int32_t declared = data[0] & 7;
    int32_t entry = 4 * (data[1] & 3);
    std::vector<uint32_t> words((size - 4) / 4);
    if (!words.empty())
        std::memcpy(words.data(), data + 4, 4 * words.size());
    CCode* code = NewUnit(words, declared, "qsl_Script_fuzz");
    code->m_entryOffset = entry;
    // Any words disassemble; with bit 2 of the second byte a breakpoint waits at the entry.
    VM_Disassemble("qsl_Script_fuzz", code->m_buffer, g_pStartupConsole);
    VMBuffer::Prepare(code->m_buffer);
    if ((data[1] & 4) && entry < code->m_buffer->m_size
        && VM_Breakpoint_Add(const_cast<uint8_t*>(code->m_buffer->m_code) + entry, 0, nullptr))
        VM_Breakpoints_Arm();
    for (bool catching : {false, true}) {
        g_ErrorCatching = catching;
        RValue args[2];
        args[0].real = 3;
        args[0].flags = 0;
        args[0].kind = VALUE_REAL;
        RValue_InitString(&args[1], "argument");
        RValue result = {{0}, 0, VALUE_UNDEFINED};
        try {
            VM_ExecCode(code, reinterpret_cast<CInstance*>(world.self), nullptr, &result, nullptr, 2, args, nullptr);
        } catch (ZyQSLException& e) {
            RValue_Release(&e.value);
        }
        RValue_Release(&result);
        RValue_Release(&args[0]);
        RValue_Release(&args[1]);
        Reset();
    }
    g_ErrorCatching = false;
    VM_Breakpoints_Disarm();
    VM_Breakpoints_Reset();
    delete code;
    // Raised errors are structs that only a collection frees.
    GC_CollectAll();
    return 0;
}
