// The scripts' step of the game's preparation: the method prototype, the binding of every script,
// the debugger's chance to place breakpoints and the global initialisation code.
#include "runner/script_prepare.h"

#include "core/gc.h"
#include "core/object_model.h"
#include "core/rvalue.h"
#include "core/text.h"
#include "debugger/debugger_setup.h"
#include "object/js_call.h"
#include "script/script.h"

static void ScriptPrepare_MakeMethodPrototype()
{
    ZyObjectBase* prototype = ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    // Rooted before its toString is made, which may collect.
    GC_AddRoot(prototype);
    prototype->m_className = "[[Method]]";
    prototype->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    prototype->AddObject("toString", JS_NewBuiltinFunction(Method_ToString, 0, false), 6);
    prototype->m_getHook = JS_GetOwnPropertyDefault;
    g_JSFunctionPrototype = prototype;
}

bool Script_Prepare()
{
    if (!g_JSFunctionPrototype)
        ScriptPrepare_MakeMethodPrototype();
    bool bound = Script_BindAll();
    // A debugger asked for places its breakpoints before any game code runs.
    Debug_WaitForDebugger();
    return Script_RunGlobalInit(bound);
}
