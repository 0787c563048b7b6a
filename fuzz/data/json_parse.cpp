// Fuzz target over JSON.parse: the input as text through JSON.parse; a parsed value is stringified and
// that text parsed again. A SyntaxError is fine; a crash, a leak or a sanitizer finding is not.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "collected_roots.h"
#include "core/gc.h"
#include "core/object_base.h"
#include "core/run_state.h"
#include "core/rvalue.h"
#include "core/string_record.h"
#include "core/well_known_objects.h"
#include "object/js_object.h"
#include "object/js_array_methods.h"
#include "object/js_error.h"
#include "object/js_exception.h"
#include "data/json_object.h"
#include "script/code_variable.h"
#include "script/runtime_error.h"

namespace {

void SetUp()
{
    static bool done;
    if (done)
        return;
    done = true;
    CollectedRoots_Install();
    GameData_ScriptObjects = true;
    g_JSObjectPrototype = JS_NewPlainObject();
    g_JSObjectPrototype->m_prototype = nullptr;
    GC_AddRoot(g_JSObjectPrototype);
    JS_DefineErrorKinds();
    g_JSArrayPrototype = JS_NewPlainObject();
    GC_AddRoot(g_JSArrayPrototype);
    JS_Array_InstallMethods(g_JSArrayPrototype);
}

void Clear()
{
    RValue_Release(&JS_ExceptionValue);
    JS_ExceptionActive = false;
    g_ErrorFlag = false;
}

using Native = void (*)(RValue&, CInstance*, CInstance*, int, RValue*);

// The result of the native on one argument (released); undefined when it raised.
RValue Run(Native f, RValue argument)
{
    RValue result = {{0}, 0, VALUE_UNDEFINED};
    try {
        f(result, nullptr, nullptr, 1, &argument);
    } catch (...) {
    }
    Clear();
    RValue_Release(&argument);
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetUp();
    g_ErrorCatching = true;
    std::string input(reinterpret_cast<const char*>(data), size);
    RValue text = {{0}, 0, VALUE_UNDEFINED};
    RValue_InitString(&text, input.c_str());
    RValue parsed = Run(F_JS_JSON_parse, text);
    if (RValue_Kind(&parsed) == VALUE_OBJECT)
        GC_PushContext(parsed.obj);
    RValue copy = {{0}, 0, VALUE_UNDEFINED};
    RValue_InitCopy(&copy, &parsed);
    RValue written = Run(F_JS_JSON_stringify, copy);
    RValue again = Run(F_JS_JSON_parse, written);
    RValue_Release(&again);
    if (RValue_Kind(&parsed) == VALUE_OBJECT)
        GC_PopContext(1);
    RValue_Release(&parsed);
    GC_CollectAll();
    return 0;
}
