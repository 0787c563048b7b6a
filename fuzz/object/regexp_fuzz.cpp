// Fuzz target over regular expressions: the input's first line is the flags, the second the pattern,
// the rest the subject. Constructs the RegExp, runs exec, test, search, a global match, replace with
// "$1$&", split by the RegExp and by "", and builds and slices the UTF-16 copy of the subject.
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
#include "object/js_call.h"
#include "object/js_error.h"
#include "object/js_exception.h"
#include "object/js_object.h"
#include "object/js_regexp.h"
#include "object/js_replace.h"
#include "object/js_string.h"
#include "object/js_utf16_string.h"
#include "object/js_wrapper.h"
#include "script/code_variable.h"
#include "script/runtime_error.h"

namespace {

RValue Str(const std::string& text)
{
    RValue v = {{0}, 0, VALUE_UNDEFINED};
    RValue_InitString(&v, text.c_str());
    return v;
}

void SetUp()
{
    static bool done;
    if (done)
        return;
    done = true;
    // A collection runs after every input (the objects of one input would otherwise pile up until the
    // memory limit), so everything kept across inputs is a root.
    CollectedRoots_Install();
    GameData_ScriptObjects = true;
    g_JSObjectPrototype = JS_NewPlainObject();
    g_JSObjectPrototype->m_prototype = nullptr;
    GC_AddRoot(g_JSObjectPrototype);
    JS_DefineErrorKinds();
    for (ZyObjectBase** kept : {&g_JSArrayPrototype, &g_JSRegExpPrototype, &g_JSStringPrototype, &g_JSGlobalScope}) {
        *kept = JS_NewPlainObject();
        GC_AddRoot(*kept);
    }
    g_JSStringPrototype->AddObject("toString", JS_NewBuiltinFunction(F_JS_String_toString, 0, false), 6);
}

// The input's objects become garbage together; collecting them now keeps a long run's memory level.
int Collected()
{
    GC_CollectAll();
    return 0;
}

void Clear()
{
    RValue_Release(&JS_ExceptionValue);
    JS_ExceptionActive = false;
    g_ErrorFlag = false;
}

using Native = void (*)(RValue&, CInstance*, CInstance*, int, RValue*);

void Run(Native f, ZyObjectBase* self, RValue a, RValue b, int argc)
{
    RValue args[2] = {a, b};
    RValue result = {{0}, 0, VALUE_UNDEFINED};
    try {
        f(result, reinterpret_cast<CInstance*>(self), nullptr, argc, args);
    } catch (...) {
    }
    Clear();
    RValue_Release(&result);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetUp();
    g_ErrorCatching = true;
    std::string input(reinterpret_cast<const char*>(data), size);
    input = input.substr(0, std::strlen(input.c_str())); // script texts end at a 0
    size_t first = input.find('\n');
    size_t second = first == std::string::npos ? std::string::npos : input.find('\n', first + 1);
    std::string flags = first == std::string::npos ? "" : input.substr(0, first);
    std::string pattern = first == std::string::npos ? input : input.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    std::string subject = second == std::string::npos ? "" : input.substr(second + 1);

    C_UTF16String units(subject.c_str());
    for (uint32_t start = 0; start <= units.length; start += 1 + units.length / 8) {
        RValue piece = {{0}, 0, VALUE_UNDEFINED};
        units.SubstringToValue(&piece, start, units.length - start);
        RValue_Release(&piece);
    }

    RValue made = {{0}, 0, VALUE_UNDEFINED};
    RValue args[2] = {Str(pattern), Str(flags)};
    try {
        JS_RegExp_Construct(nullptr, &made, nullptr, 2, args);
    } catch (...) {
    }
    Clear();
    RValue_Release(&args[0]);
    RValue_Release(&args[1]);
    if (RValue_Kind(&made) != VALUE_OBJECT)
        return Collected();
    ZyObjectBase* re = made.obj;
    GC_PushContext(re);
    RValue text = Str(subject);
    ZyObjectBase* string = JS_NewStringObject(&text);
    RValue_Release(&text);
    GC_PushContext(string);
    RValue reValue = {{0}, 0, VALUE_OBJECT};
    reValue.obj = re;
    RValue none = {{0}, 0, VALUE_UNDEFINED};
    Run(F_JS_RegExp_exec, re, Str(subject), none, 1);
    Run(F_JS_RegExp_test, re, Str(subject), none, 1);
    Run(F_JS_String_search, string, reValue, none, 1);
    Run(F_JS_String_match, string, reValue, none, 1);
    Run(F_JS_String_replace, string, reValue, Str("$1$&"), 2);
    Run(F_JS_String_split, string, reValue, none, 1);
    Run(F_JS_String_split, string, Str(""), none, 1);
    GC_PopContext(2);
    return Collected();
}
