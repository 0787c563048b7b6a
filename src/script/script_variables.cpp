// The builtin variables of script execution's own state: arguments, fixed values, the event being
// performed, the async indices, the error state and the font page size.
#include "script/builtin_variable.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "core/builtin_record.h"
#include "core/rvalue.h"
#include "format/game_header.h"
#include "script/event.h"
#include "script/runtime_error.h"
#include "script/vm_state.h"

// Connects script-visible names to small getter and setter functions over the engine's global
// state. Script_ProvideVariables registers each pair, with a null setter where no write function
// exists. Getters fill out from the globals at the moment of the read and keep no copy of their
// own. The argument variables work on g_ArgumentValues and g_ArgumentCount, which script calls
// swap in and restore, so their meaning changes with the running script.
int32_t g_FontTexturePageSize = 1024;

// Sets how many argumentN variables are made and is the limit given to BuiltinValue_Slot for
// writes to argument[i]. The name list in Script_ProvideArguments needs at least this many
// entries.
static constexpr int32_t ARGUMENT_SLOTS = 16;
static const char ARGUMENT_ERROR[] = "illegal access of argument, argument is not provided to script";

static bool GV_ArgumentRelative(CInstance*, int, RValue* out)
{
    return BuiltinValue_Real(out, g_ArgumentRelative ? 1 : 0);
}

// The bound is the actual argument count, not ARGUMENT_SLOTS: with 3 arguments, indexes 0 to 2 can
// be read, and with 20, index 18 can too.
static bool GV_Argument(CInstance*, int arrayIndex, RValue* out)
{
    if (arrayIndex < 0 || arrayIndex >= g_ArgumentCount) {
        RaiseErrorText(ARGUMENT_ERROR);
        // Reached only when RaiseErrorText returns, which it does while errors are being caught;
        // out still needs a value then.
        return BuiltinValue_Undefined(out);
    }
    RValue_InitCopy(out, &g_ArgumentValues[arrayIndex]);
    return true;
}

// Writes reach only the argument area: a slot past the count raises and writes nothing.
static bool Argument_Write(CInstance* self, int32_t slot, int32_t arrayIndex, const RValue* value)
{
    // The null test matters because a script can be performed with a count but no values, which
    // leaves g_ArgumentCount above 0 with nothing behind it.
    if (slot >= g_ArgumentCount || !g_ArgumentValues) {
        RaiseErrorText(ARGUMENT_ERROR);
        // Returns true here as well: the failure has been raised as an error and isn't signalled
        // through the result.
        return true;
    }
    // Writes into the argument area in place, so after Script_PerformValues the change lands in
    // the caller's array.
    RValue_AssignAt(&g_ArgumentValues[slot], value, self, arrayIndex);
    return true;
}

static bool SV_Argument(CInstance* self, int arrayIndex, const RValue* value)
{
    // The index has already chosen the argument, so none is left for an element inside it:
    // argument[2] = 5 replaces the whole of argument 2.
    return Argument_Write(self, BuiltinValue_Slot(arrayIndex, ARGUMENT_SLOTS), ARRAY_INDEX_NONE, value);
}

// The slot is part of the type because a getter is told only the array index, and here that index
// picks an element inside the argument: argument2[4] reads element 4 of argument 2.
template <int32_t N>
static bool GV_ArgumentN(CInstance* self, int arrayIndex, RValue* out)
{
    // A missing argument reads as undefined without an error, unlike argument[i]. With 3
    // arguments, argument2 has a value and argument3 is undefined.
    if (g_ArgumentCount <= N)
        return BuiltinValue_Undefined(out);
    RValue_GetArrayElement(out, &g_ArgumentValues[N], self, arrayIndex, false, false);
    return true;
}

// Writing is stricter than reading: past the count, Argument_Write raises an error where the
// getter would quietly give undefined.
template <int32_t N>
static bool SV_ArgumentN(CInstance* self, int arrayIndex, const RValue* value)
{
    return Argument_Write(self, N, arrayIndex, value);
}

static bool GV_ArgumentCount(CInstance*, int, RValue* out)
{
    return BuiltinValue_Real(out, g_ArgumentCount);
}

static bool GV_DebugMode(CInstance*, int, RValue* out)
{
    // Only the lowest bit of quiet counts, and inverted: 0 or 2 gives 1, while 1 or 3 gives 0.
    return BuiltinValue_Real(out, (g_GameHeader.quiet & 1) == 0 ? 1 : 0);
}

static bool ScriptVariables_Pointer(RValue* out, intptr_t value)
{
    // Clears all 64 bits first, so that where pointers are narrower no old bits remain beside the
    // new one.
    out->v64 = 0;
    out->ptr = reinterpret_cast<void*>(value);
    out->flags = 0;
    out->kind = VALUE_PTR;
    return true;
}

static bool GV_PointerInvalid(CInstance*, int, RValue* out)
{
    return ScriptVariables_Pointer(out, -1);
}

// Still a value of kind VALUE_PTR that holds address 0, so its kind differs from that of
// undefined.
static bool GV_PointerNull(CInstance*, int, RValue* out)
{
    return ScriptVariables_Pointer(out, 0);
}

static bool GV_Undefined(CInstance*, int, RValue* out)
{
    return BuiltinValue_Undefined(out);
}

static bool GV_NaN(CInstance*, int, RValue* out)
{
    // Spells out the quiet NaN with a clear sign bit, so the same bits result on every platform;
    // memcpy moves them into the double without breaking the aliasing rules.
    uint64_t bits = 0x7FF8000000000000ull;
    double nan;
    std::memcpy(&nan, &bits, sizeof nan);
    return BuiltinValue_Real(out, nan);
}

static bool GV_Infinity(CInstance*, int, RValue* out)
{
    return BuiltinValue_Real(out, std::numeric_limits<double>::infinity());
}

static bool GV_AsyncLoad(CInstance*, int, RValue* out)
{
    // Gives the stored index as a plain number; event_data and iap_data do the same with theirs.
    return BuiltinValue_Real(out, g_AsyncLoadMap);
}

static bool GV_EventData(CInstance*, int, RValue* out)
{
    return BuiltinValue_Real(out, g_EventDataMap);
}

static bool GV_IapData(CInstance*, int, RValue* out)
{
    return BuiltinValue_Real(out, g_IapDataMap);
}

static bool GV_EventType(CInstance*, int, RValue* out)
{
    return BuiltinValue_Real(out, g_EventType);
}

static bool GV_EventNumber(CInstance*, int, RValue* out)
{
    return BuiltinValue_Real(out, g_EventNumber);
}

static bool GV_EventObject(CInstance*, int, RValue* out)
{
    return BuiltinValue_Real(out, g_EventObject);
}

static bool GV_EventAction(CInstance*, int, RValue* out)
{
    return BuiltinValue_Real(out, g_EventAction);
}

static bool GV_ErrorOccurred(CInstance*, int, RValue* out)
{
    return BuiltinValue_Real(out, g_ErrorOccurred ? 1 : 0);
}

static bool SV_ErrorOccurred(CInstance*, int, const RValue* value)
{
    // Turns a number into a flag at one half: 0.5 and 1 set it, while 0.4, negative numbers and
    // NaN clear it, since comparing NaN gives false.
    g_ErrorOccurred = BuiltinValue_ToReal(value) >= 0.5;
    return true;
}

static bool GV_ErrorLast(CInstance*, int, RValue* out)
{
    StringVariable_Get(g_ErrorLast, out);
    return true;
}

static bool SV_ErrorLast(CInstance*, int, const RValue* value)
{
    // Passes the address of the global, not its value, so the record it points to can be replaced.
    StringVariable_Set(&g_ErrorLast, value);
    return true;
}

static bool GV_FontTexturePageSize(CInstance*, int, RValue* out)
{
    return BuiltinValue_Real(out, g_FontTexturePageSize);
}

static bool SV_FontTexturePageSize(CInstance*, int, const RValue* value)
{
    // Stored as a 32-bit integer, so reading the variable back gives a whole number even after a
    // fractional one was written.
    g_FontTexturePageSize = ZyGetInt32(value, 0);
    return true;
}

// The fold expands to one registration per N, in rising order. N picks both the name and the
// template instance, so a name's position in the list must equal its number.
template <int32_t... N>
static void Script_ProvideArguments(std::integer_sequence<int32_t, N...>)
{
    static const char* const names[] = {"argument0", "argument1", "argument2", "argument3", "argument4",
        "argument5", "argument6", "argument7", "argument8", "argument9", "argument10", "argument11",
        "argument12", "argument13", "argument14", "argument15"};
    (BuiltinVariable_Provide(names[N], GV_ArgumentN<N>, SV_ArgumentN<N>), ...);
}

// The strings are the exact spellings scripts use, including the mixed case of "NaN", so changing
// one breaks the scripts that name it.
void Script_ProvideVariables()
{
    BuiltinVariable_Provide("argument_relative", GV_ArgumentRelative, nullptr);
    BuiltinVariable_Provide("argument", GV_Argument, SV_Argument);
    Script_ProvideArguments(std::make_integer_sequence<int32_t, ARGUMENT_SLOTS>{});
    BuiltinVariable_Provide("argument_count", GV_ArgumentCount, nullptr);
    BuiltinVariable_Provide("debug_mode", GV_DebugMode, nullptr);
    BuiltinVariable_Provide("pointer_invalid", GV_PointerInvalid, nullptr);
    BuiltinVariable_Provide("pointer_null", GV_PointerNull, nullptr);
    BuiltinVariable_Provide("undefined", GV_Undefined, nullptr);
    BuiltinVariable_Provide("NaN", GV_NaN, nullptr);
    BuiltinVariable_Provide("infinity", GV_Infinity, nullptr);
    BuiltinVariable_Provide("async_load", GV_AsyncLoad, nullptr);
    BuiltinVariable_Provide("event_data", GV_EventData, nullptr);
    BuiltinVariable_Provide("iap_data", GV_IapData, nullptr);
    BuiltinVariable_Provide("event_type", GV_EventType, nullptr);
    BuiltinVariable_Provide("event_number", GV_EventNumber, nullptr);
    BuiltinVariable_Provide("event_object", GV_EventObject, nullptr);
    BuiltinVariable_Provide("event_action", GV_EventAction, nullptr);
    BuiltinVariable_Provide("error_occurred", GV_ErrorOccurred, SV_ErrorOccurred);
    BuiltinVariable_Provide("error_last", GV_ErrorLast, SV_ErrorLast);
    BuiltinVariable_Provide("font_texture_page_size", GV_FontTexturePageSize, SV_FontTexturePageSize);
}
