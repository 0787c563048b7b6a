// script_exists, script_get_name, script_execute and script_execute_ext.
#include "runner/script_builtins.h"

#include "core/builtin_record.h"
#include "core/memory_manager.h"
#include "core/object_model.h"
#include "core/run_state.h"
#include "core/rvalue.h"
#include "object/js_call.h"
#include "script/builtin_call.h"
#include "script/builtin_table.h"
#include "script/runtime_error.h"
#include "script/script.h"

namespace {

// Copies of argument values that the call does not release: released here, also when it raises.
struct ArgumentCopies {
    RValue* values = nullptr;
    int32_t count = 0;
    ~ArgumentCopies()
    {
        for (int32_t i = 0; i < count; i++)
            RValue_Release(&values[i]);
        MemoryManager::Free(values);
    }
};

}  // namespace

static bool ScriptBuiltin_IsBuiltinIndex(int32_t index)
{
    return index >= 0 && index < FUNCTION_INDEX_SCRIPT && index < g_BuiltinFunctions.count;
}

// The row is called as compiled code calls it, whatever count it was registered with.
static void ScriptBuiltin_CallBuiltinRow(int32_t index, RValue& result, CInstance* self, CInstance* other, int argc,
                                  RValue* values)
{
    const BuiltinFunctionRecord* row = &g_BuiltinFunctions.rows[index];
    CurrentBuiltinScope scope(row);
    row->function(result, self, other, argc, values);
}

// The script a script id names, or null: the one check of the id on the way to the script.
static const CScript* ScriptBuiltin_OfId(int32_t index)
{
    int32_t slot = index - FUNCTION_INDEX_SCRIPT;
    return slot >= 0 && slot < g_Scripts.count ? g_Scripts.scripts[slot] : nullptr;
}

// The script writes straight into the caller's result, released first and preset to the number 0: the
// same as performing into a scratch value and handing it over, without the copy. argument_count is the
// call's own while it runs: Script_Perform and the interpreter's run both set it and put it back.
static void ScriptBuiltin_Run(const CScript* script, RValue& result, CInstance* self, CInstance* other, int argc,
                       RValue* values)
{
    RValue_Release(&result);
    result.real = 0;
    result.kind = VALUE_REAL;
    Script_PerformFound(script, self, other, argc, result, values);
}

// Argument 0 as an int32; numbers that fit take the short road.
static int32_t ScriptBuiltin_IndexArg(RValue* args)
{
    double x = args[0].real;
    if (args[0].kind == VALUE_REAL && x >= -2147483648.0 && x < 2147483648.0)
        return static_cast<int32_t>(x);
    return ZyGetInt32(args, 0);
}

void F_ScriptExists(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    bool exists = Script_Exists(ZyGetInt32(args, 0));
    RValue_Release(&result);
    result.real = exists ? 1.0 : 0.0;
    result.flags = 0;
    result.kind = VALUE_BOOL;
}

void F_ScriptGetName(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (JS_IsCallable(&args[0])) {
        const char* name = static_cast<const CScriptRef*>(args[0].obj)->m_name;
        if (name)
            RValue_SetString(&result, name);
        return;
    }
    int32_t index = ZyGetInt32(args, 0);
    if (index >= FUNCTION_INDEX_SCRIPT)
        RValue_SetString(&result, Script_GetName(index));
    else if (ScriptBuiltin_IsBuiltinIndex(index))
        RValue_SetString(&result, g_BuiltinFunctions.rows[index].name);
    else
        RValue_SetString(&result, "<unknown>");
}

// Everything but a script id given as a number into a result holding nothing to release.
[[gnu::noinline]] static void ScriptBuiltin_ExecuteOther(RValue& result, CInstance* self, CInstance* other, int argc,
                                                  RValue* args)
{
    if (argc >= 1) {
        int32_t index = ScriptBuiltin_IndexArg(args);
        if (const CScript* script = ScriptBuiltin_OfId(index)) {
            ScriptBuiltin_Run(script, result, self, other, argc - 1, args + 1);
            return;
        }
        if (ScriptBuiltin_IsBuiltinIndex(index)) {
            ScriptBuiltin_CallBuiltinRow(index, result, self, other, argc - 1, args + 1);
            return;
        }
    }
    RaiseErrorText("Trying to execute non-existing script.");
}

// The script a handle names when it is a script id given as a number, the common call; else null.
static const CScript* ScriptBuiltin_OfNumber(const RValue& handle)
{
    if (handle.kind != VALUE_REAL)
        return nullptr;
    double x = handle.real;
    return x >= FUNCTION_INDEX_SCRIPT && x < 2147483648.0 ? ScriptBuiltin_OfId(static_cast<int32_t>(x)) : nullptr;
}

// The common call goes on to the script as the function's last step, keeping nothing of its own.
void F_ScriptExecute(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    const CScript* script =
        argc >= 1 && !RValue_KindHasRelease(result.kind) ? ScriptBuiltin_OfNumber(args[0]) : nullptr;
    if (script) [[likely]] {
        result.real = 0;
        result.kind = VALUE_REAL;
        Script_PerformFound(script, self, other, argc - 1, result, args + 1);
        return;
    }
    ScriptBuiltin_ExecuteOther(result, self, other, argc, args);
}

// Compiled code's call: only the script's own arguments are copied, once, as the script takes them;
// anything but a script id given as a number goes the builtin's way with copies of every argument.
void F_ScriptExecuteHandOn(RValue& result, CInstance* self, CInstance* other, int argc, RValue** args)
{
    const CScript* script = argc >= 1 ? ScriptBuiltin_OfNumber(*args[0]) : nullptr;
    if (script) [[likely]] {
        Script_PerformCopies(script, self, other, argc - 1, result, args + 1);
        return;
    }
    RValue values[CALL_SHORT_ARGS];
    for (int i = 0; i < argc; i++)
        CallBuiltinByIndex_CopyValue(&values[i], args[i]);
    result.v64 = 0;
    result.flags = 0;
    result.kind = VALUE_UNDEFINED;
    ScriptBuiltin_ExecuteOther(result, self, other, argc, values);
}

void F_ScriptExecuteExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (argc < 1) {
        RaiseErrorText("Trying to execute non-existing script.");
        return;
    }
    RValue* list = nullptr;
    int32_t count = 0;
    if (argc >= 2 && RValue_Kind(&args[1]) == VALUE_ARRAY && args[1].arr && args[1].arr->m_items) {
        list = args[1].arr->m_items;
        count = args[1].arr->m_length;
    }
    if (argc >= 3) {
        int32_t offset = ZyGetInt32(args, 2);
        if (offset < 0 || offset > count) {
            RaiseError("array base offset %d is out of range 0..%d", offset, count);
            return;
        }
        list = list ? list + offset : nullptr;
        count -= offset;
    }
    if (argc >= 4) {
        int32_t cap = ZyGetInt32(args, 3);
        count = cap < 0 ? 0 : (cap < count ? cap : count);
    }
    if (GameData_ScriptObjects && JS_IsCallable(&args[0])) {
        JS_CallIfFunction(reinterpret_cast<ZyObjectBase*>(self), &result, &args[0], count, list);
        return;
    }
    int32_t index = ScriptBuiltin_IndexArg(args);
    if (ScriptBuiltin_IsBuiltinIndex(index)) {
        ScriptBuiltin_CallBuiltinRow(index, result, self, other, argc - 1, args + 1);
        return;
    }
    const CScript* script = ScriptBuiltin_OfId(index);
    if (!script) {
        RaiseErrorText("Trying to execute non-existing script.");
        return;
    }
    ArgumentCopies copies;
    if (count > 0) {
        copies.values = static_cast<RValue*>(
            MemoryManager::Alloc(sizeof(RValue) * static_cast<size_t>(count), __FILE__, __LINE__, false));
        for (; copies.count < count; copies.count++)
            RValue_InitCopy(&copies.values[copies.count], &list[copies.count]);
    }
    ScriptBuiltin_Run(script, result, self, other, count, copies.values);
}
