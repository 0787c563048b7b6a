// Registration of the script-object runtime entries, in the order compiled code and bytecode expect;
// instance/ registers its constructor-call and instance entries between the parts.
#include "object/object_setup.h"

#include <cstddef>
#include <iterator>

#include "core/object_model.h"

#include "object/js_construct.h"
#include "object/js_exception.h"
#include "object/js_get_put.h"
#include "object/js_language_entries.h"
#include "script/builtin_table.h"

namespace {
// Appends the rows of three constant tables to the builtin function table. Each table has its own
// register function, and all of them go through JS_AddEntries, which adds the rows from first to
// last. The tables are separate because other entries are registered between them, so the calls
// must run in the order runtime, literal, property.
struct RuntimeEntryRow {
    const char* name;
    ZyBuiltinFunction function;
    int argCount;
};
}

// A row's position here decides its position among the builtins, so inserting, removing or moving
// a row shifts those after it. The four names that lead to F_JS_Fail each need a row of their own
// for the same reason.
static const RuntimeEntryRow s_RuntimeEntries[] = {
    {"$PRINT", F_JS_Print, 1},
    {"$FAIL", F_JS_Fail, 1},
    {"$ERROR", F_JS_Fail, 1},
    {"ERROR", F_JS_Fail, 1},
    {"testFailed", F_JS_Fail, 1},
    {"@@typeof@@", F_JS_TypeOf, 1},
    {"@@new@@", F_JS_New, 1},
    {"@@delete@@", F_JS_Delete, 1},
    {"@@try_hook@@", F_JS_TryHook, 2},
    {"@@try_unhook@@", F_JS_TryUnhook, 0},
    {"exception_unhandled_handler", F_ExceptionUnhandledHandler, 1},
    {"@@throw@@", F_JS_Throw, 1},
    {"@@finish_catch@@", F_JS_FinishCatch, 0},
    {"@@finish_finally@@", F_JS_FinishFinally, 0},
    {"@@script_ref@@", F_JS_ScriptRef, 0},
    {"@@instanceof@@", F_JS_InstanceOf, 2},
    {"@@This@@", F_JS_This, 0},
    {"@@Null@@", F_JS_Null, 0},
    {"@@NullObject@@", F_JS_NullObject, 0},
    {"@@Other@@", F_JS_Other, 0},
    {"@@Global@@", F_JS_Global, 0},
};

// After instance/'s "@@GetInstance@@".
static const RuntimeEntryRow s_LiteralEntries[] = {
    {"@@GlobalScope@@", F_JS_GlobalScope, 0},
    {"@@NewQSLArray@@", F_JS_NewQSLArray, 0},
    {"@@NewArray@@", F_JS_NewArray, 0},
    {"@@NewObject@@", F_JS_NewObject, 0},
};

// After instance/'s "@@NewQSLObject@@".
static const RuntimeEntryRow s_PropertyEntries[] = {
    {"@@NewProperty@@", F_JS_NewProperty, 0},
    {"@@CopyStatic@@", F_JS_CopyStatic, 1},
    {"@@ForInIterator@@", F_JS_ForInIterator, 0},
    {"@@ForInIteratorGetNext@@", F_JS_ForInIteratorGetNext, 0},
    {"@@ForInIteratorDelete@@", F_JS_ForInIteratorDelete, 0},
};

// Nothing here looks for rows already added, so a second call of a register function would pass
// the same rows to Code_Function_Add again.
static void JS_AddEntries(const RuntimeEntryRow* rows, size_t count)
{
    for (size_t i = 0; i < count; i++)
        Code_Function_Add(rows[i].name, rows[i].function, rows[i].argCount, true);
}

void JS_RegisterRuntimeEntries()
{
    JS_AddEntries(s_RuntimeEntries, std::size(s_RuntimeEntries));
}

void JS_RegisterLiteralEntries()
{
    JS_AddEntries(s_LiteralEntries, std::size(s_LiteralEntries));
}

void JS_RegisterPropertyEntries()
{
    JS_AddEntries(s_PropertyEntries, std::size(s_PropertyEntries));
}
