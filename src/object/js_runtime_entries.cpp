// Registration of the script-object runtime entries this folder provides.
#include "object/js_runtime_entries.h"

#include "object/js_construct.h"
#include "object/js_exception.h"
#include "script/builtin_table.h"

void JS_RegisterRuntimeEntries()
{
    Code_Function_Add("@@try_hook@@", F_JS_TryHook, 2, false);
    Code_Function_Add("@@try_unhook@@", F_JS_TryUnhook, 0, false);
    Code_Function_Add("@@throw@@", F_JS_Throw, 1, false);
    Code_Function_Add("@@finish_catch@@", F_JS_FinishCatch, 0, false);
    Code_Function_Add("@@finish_finally@@", F_JS_FinishFinally, 0, false);
    Code_Function_Add("exception_unhandled_handler", F_ExceptionUnhandledHandler, 1, false);
    Code_Function_Add("@@NewQSLObject@@", F_JS_NewQSLObject, -1, false);
    Code_Function_Add("@@CopyStatic@@", F_JS_CopyStatic, 1, false);
    Code_Function_Add("@@GetInstance@@", F_JS_GetInstance, 1, false);
    Code_Function_Add("@@instanceof@@", F_JS_InstanceOf, 2, false);
}
