// Fuzz target over the interpreter: each input is a code record, disassembled, then run in a small
// world (builtin rows, two bytecode scripts, game strings, structs as self and as the global object)
// with error catching off and on, under a small instruction budget. Whatever the words say, the run may
// only raise script errors: it must never touch memory outside its code, its stack and its arguments,
// nor leak. Every run is made twice, by the fast loop and by the checking loop the debugger needs, and
// once more with a breakpoint at the entry when the input asks: each must leave the same result, the
// same thrown value, the same self, globals and arguments and the same interpreter state, or the
// target stops. The fast loop leaves backward branches and calls to their handlers while a budget is
// set, so a program that ends within the budget without error catching runs in both loops again
// without one.
#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/array.h"
#include "core/rvalue.h"
#include "core/gc.h"
#include "core/gc_generation.h"
#include "core/object_base.h"
#include "core/property_map.h"
#include "core/string_record.h"
#include "core/well_known_objects.h"
#include "gamedata/gamedata_bytecode.h"
#include "instance/variable_access.h"
#include "object/js_exception.h"
#include "script/builtin_table.h"
#include "script/code_unit.h"
#include "script/runtime_error.h"
#include "script/script.h"
#include "script/vm_state.h"
#include "core/console.h"
#include "vm/vm_break.h"
#include "vm/vm_breakpoints.h"
#include "vm/vm_buffer.h"
#include "vm/vm_disassemble.h"
#include "vm/vm_exec.h"
#include "script/code_tables.h"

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

// Self's and the globals' members before every run: two numbers and a text, as the fast forms for
// members read them.
constexpr int32_t kMembers[] = {100000, 100001, 100002};

struct World {
    CScript* scripts[2];
    char* names[2];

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
        CodeStrings_SetTable(s_Image, 4, 2);
        // Rooted as a game's objects are: the global struct holds the root container.
        ZyObjectBase* global = ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, true);
        g_GCGenerations[4].AddToSet(global);
        auto* container = new GCObjectContainer(0);
        g_GCRootContainer = container;
        global->AddObject("ObjectContainer", container, 6);
        // Doubling a string in a loop ends in an error, not gigabytes; and the budget's last rounds copy
        // kilobytes, not megabytes, so one input stays well under the run's time limit.
        g_StringLengthLimit = 1 << 16;
        GC_SetFreeMode(false); // the dead are freed by the collection itself
    }
};

// A fresh struct for each run, self or the global object, with the same members, so no run sees what
// another wrote.
ZyObjectBase* NewStruct()
{
    ZyObjectBase* object = ZyObjectBase::Alloc(4, VALUE_UNSET, OBJECT_KIND_STRUCT, true);
    GC_AddRoot(object);
    RValue value = {{0}, 0, VALUE_REAL};
    value.real = 2.5;
    Variable_SetOnObject(object, kMembers[0], ARRAY_INDEX_NONE, &value);
    value.real = -4;
    Variable_SetOnObject(object, kMembers[1], ARRAY_INDEX_NONE, &value);
    RValue_InitString(&value, "member");
    Variable_SetOnObject(object, kMembers[2], ARRAY_INDEX_NONE, &value);
    RValue_Release(&value);
    return object;
}

// What a run left, as text: values by content, objects by their members in id order, an object met
// again by the number of its first meeting (so two runs that share or copy differently differ), self
// and pointers to it by name. Deep or long structures are cut the same way in every run.
struct Description {
    std::string text;
    const ZyObjectBase* self;
    std::vector<const void*> seen;

    void Add(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        char line[160];
        va_list list;
        va_start(list, format);
        std::vsnprintf(line, sizeof line, format, list);
        va_end(list);
        text += line;
    }

    // True when the record was met before; its number is written then.
    bool Met(const void* record)
    {
        for (size_t i = 0; i < seen.size(); i++)
            if (seen[i] == record) {
                Add("#%zu", i);
                return true;
            }
        seen.push_back(record);
        return false;
    }

    void Owner(int64_t owner)
    {
        if (owner == reinterpret_cast<int64_t>(self))
            Add("self");
        else
            Add("%" PRId64, owner);
    }

    void Value(const RValue* v, int depth)
    {
        uint32_t kind = RValue_Kind(v);
        switch (kind) {
        case VALUE_REAL:
        case VALUE_BOOL:
        case VALUE_INT64: Add("k%u:%016" PRIx64, kind, uint64_t(v->v64)); return;
        case VALUE_INT32: Add("i:%" PRId32, v->v32); return;
        case VALUE_PTR:
            if (v->ptr == self)
                Add("p:self");
            else
                Add("p:%p", v->ptr);
            return;
        case VALUE_STRING:
            if (!v->str || !v->str->text) {
                Add("s:null");
                return;
            }
            Add("s%d:", v->str->length);
            text.append(v->str->text, size_t(v->str->length));
            return;
        case VALUE_ARRAY: Array(v->arr, depth); return;
        case VALUE_OBJECT: Object(v->obj, depth); return;
        default: Add("k%u", kind); return;
        }
    }

    void Array(const RefDynamicArrayOfRValue* array, int depth)
    {
        if (!array) {
            Add("a:null");
            return;
        }
        Add("a");
        if (Met(array))
            return;
        Add("[n%d owner ", array->m_length);
        Owner(array->m_owner);
        if (depth > 3) {
            Add(" ...]");
            return;
        }
        for (int32_t i = 0; i < array->m_length && i < 64; i++) {
            Add(" ");
            Value(&array->m_items[i], depth + 1);
        }
        Add("]");
    }

    void Member(int32_t id, const RValue* cell, int depth)
    {
        // A read of a member that is not there may leave an unset cell: nothing code can tell from none.
        if (RValue_Kind(cell) == VALUE_UNSET)
            return;
        Add(" %d=", id);
        Value(cell, depth + 1);
    }

    void Object(const ZyObjectBase* object, int depth)
    {
        if (!object) {
            Add("o:null");
            return;
        }
        if (object == self) {
            Add("o:self");
            return;
        }
        Add("o");
        if (Met(object))
            return;
        Members(object, depth);
    }

    void Members(const ZyObjectBase* object, int depth)
    {
        Add("{kind %d flags %u class %s proto %s", object->m_objectKind,
            object->m_flags & (OBJECT_FLAG_EXTENSIBLE | OBJECT_FLAG_DISPOSED | OBJECT_FLAG_CONSTRUCTOR),
            object->m_className ? object->m_className : "-",
            object->m_prototype ? (object->m_prototype->m_className ? object->m_prototype->m_className : "?")
                                : "-");
        if (depth > 3) {
            Add(" ...}");
            return;
        }
        std::vector<std::pair<int32_t, const RValue*>> cells;
        if (object->m_slots)
            for (uint32_t i = 0; i < object->m_slotCount; i++)
                cells.push_back({int32_t(OBJECT_FIRST_SLOT_ID + object->m_slotBase + i), &object->m_slots[i]});
        if (const ZyPropertyMap* map = object->m_propertyMap)
            for (int32_t i = 0; i < map->m_capacity; i++)
                if (map->m_entries[i].hash != 0)
                    cells.push_back({map->m_entries[i].key, map->m_entries[i].value});
        std::sort(cells.begin(), cells.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        for (size_t i = 0; i < cells.size() && i < 64; i++)
            Member(cells[i].first, cells[i].second, depth);
        Add("}");
    }
};

struct Program {
    std::vector<uint32_t> words;
    int32_t declared;
    int32_t entry;
    bool breakpoint;
};

enum Loop { LOOP_FAST, LOOP_CHECKING, LOOP_BREAKPOINT };
const char* const kLoopNames[] = {"the fast loop", "the checking loop", "the checking loop at a breakpoint"};

// Backward branches and calls a budgeted run may take.
constexpr int64_t kBudget = 500;
const char kBudgetSpent[] = "instruction budget exhausted";

// One run of the program in a fresh unit on a fresh self, in the loop asked for; what it left.
std::string Run(const Program& p, bool catching, Loop loop, int64_t budget)
{
    CCode* code = NewUnit(p.words, p.declared, "qsl_Script_fuzz");
    code->m_entryOffset = p.entry;
    VMBuffer::Prepare(code->m_buffer);
    if (loop == LOOP_BREAKPOINT && p.entry < code->m_buffer->m_size
        && VM_Breakpoint_Add(const_cast<uint8_t*>(code->m_buffer->m_code) + p.entry, 0, nullptr))
        VM_Breakpoints_Arm();
    g_VMCheckingLoop = loop == LOOP_CHECKING;
    g_VMInstructionBudget = budget;
    g_ErrorCatching = catching;
    // The interpreter's own state as every run finds it: a run refused before it starts leaves the
    // array owner as it was, and a self at a recycled address must not take a stale owner for its own.
    g_CurrentArrayOwner = 0;
    g_pCurrentArrayReference = nullptr;
    g_pSavedArrayReference = nullptr;
    g_pReferencedElementArray = nullptr;
    g_VariableNoInstance = false;

    ZyObjectBase* self = NewStruct();
    g_GlobalObject = NewStruct();
    Description d{{}, self, {}};
    RValue args[2];
    args[0].real = 3;
    args[0].flags = 0;
    args[0].kind = VALUE_REAL;
    RValue_InitString(&args[1], "argument");
    RValue result = {{0}, 0, VALUE_UNDEFINED};
    try {
        VM_ExecCode(code, reinterpret_cast<CInstance*>(self), nullptr, &result, nullptr, 2, args, nullptr);
        d.Add("returned ");
        d.Value(&result, 0);
    } catch (ZyQSLException& e) {
        d.Add("threw ");
        d.Value(&e.value, 0);
        RValue_Release(&e.value);
    }
    d.Add("\nself ");
    d.Members(self, 0);
    d.Add("\nglobals ");
    d.Object(g_GlobalObject, 0);
    d.Add("\narguments ");
    d.Value(&args[0], 0);
    d.Add(" ");
    d.Value(&args[1], 0);
    d.Add("\nerror flag %d, exception %d handler %d, run left %d, array owner ", int(g_ErrorFlag),
          int(JS_ExceptionActive), int(JS_HandlerFound), int(g_pCurrentExec != nullptr));
    d.Owner(g_CurrentArrayOwner);
    d.Add(", array references %d %d, no instance %d", int(g_pCurrentArrayReference != nullptr),
          int(g_pSavedArrayReference != nullptr), int(g_VariableNoInstance));
    if (JS_ExceptionActive) {
        d.Add("\npending ");
        d.Value(&JS_ExceptionValue, 0);
    }

    RValue_Release(&result);
    RValue_Release(&args[0]);
    RValue_Release(&args[1]);
    RValue_Release(&JS_ExceptionValue);
    JS_ExceptionValue = RValue{{0}, 0, VALUE_REAL};
    JS_ExceptionActive = false;
    JS_HandlerFound = false;
    JS_HandlerContext = nullptr;
    g_ErrorFlag = false;
    g_ErrorCatching = false;
    g_VMCheckingLoop = false;
    g_VMInstructionBudget = 0;
    if (loop == LOOP_BREAKPOINT) {
        VM_Breakpoints_Disarm();
        VM_Breakpoints_Reset();
    }
    GC_RemoveRoot(self);
    GC_RemoveRoot(g_GlobalObject);
    g_GlobalObject = nullptr;
    delete code;
    return d.text;
}

void ExpectSame(const std::string& a, Loop first, const std::string& b, Loop second, bool catching, int64_t budget)
{
    if (a == b)
        return;
    std::fprintf(stderr,
                 "bytecode: %s and %s differ with error catching %s, %s\n--- %s:\n%s\n--- %s:\n%s\n",
                 kLoopNames[first], kLoopNames[second], catching ? "on" : "off",
                 budget ? "under the budget" : "without a budget", kLoopNames[first], a.c_str(), kLoopNames[second],
                 b.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static World world;
    if (size < 4)
        return 0;
    Program p;
    p.declared = data[0] & 7;
    p.entry = 4 * (data[1] & 3);
    // With bit 2 of the second byte a breakpoint waits at the entry of a third run.
    p.breakpoint = (data[1] & 4) != 0;
    p.words.resize((size - 4) / 4);
    if (!p.words.empty())
        std::memcpy(p.words.data(), data + 4, 4 * p.words.size());
    {
        // Any words disassemble.
        CCode* code = NewUnit(p.words, p.declared, "qsl_Script_fuzz");
        VM_Disassemble("qsl_Script_fuzz", code->m_buffer, g_pStartupConsole);
        delete code;
    }
    for (bool catching : {false, true}) {
        std::string fast = Run(p, catching, LOOP_FAST, kBudget);
        std::string checking = Run(p, catching, LOOP_CHECKING, kBudget);
        ExpectSame(fast, LOOP_FAST, checking, LOOP_CHECKING, catching, kBudget);
        if (p.breakpoint)
            ExpectSame(checking, LOOP_CHECKING, Run(p, catching, LOOP_BREAKPOINT, kBudget), LOOP_BREAKPOINT, catching,
                       kBudget);
        // Only a run without error catching tells by its error that the budget ended it: with catching on
        // the budget's error aborts the run without a message, and other errors are passed over, so such
        // a run may go on past where the same run without catching ended.
        if (catching || checking.find(kBudgetSpent) != std::string::npos)
            continue;
        ExpectSame(Run(p, catching, LOOP_FAST, 0), LOOP_FAST, Run(p, catching, LOOP_CHECKING, 0), LOOP_CHECKING,
                   catching, 0);
    }
    // Raised errors and the runs' selves are structs that only a collection frees.
    GC_CollectAll();
    return 0;
}
