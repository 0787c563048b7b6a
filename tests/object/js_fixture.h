// Fixture of the script-object tests: fresh names, an idle collector, no prototypes, a clear
// exception state; helpers that make objects, functions and values.
#pragma once
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/function_object.h"
#include "core/gc.h"
#include "core/gc_generation.h"
#include "core/gc_state.h"
#include "core/object_base.h"
#include "core/property_map.h"
#include "core/run_state.h"
#include "core/rvalue.h"
#include "core/well_known_objects.h"
#include "object/js_object.h"
#include "object/js_error.h"
#include "object/js_exception.h"
#include "object/js_wrapper.h"
#include "script/builtin_variable.h"
#include "script/code_variable.h"
#include "vm/vm_exec.h"
#include "support/gc_test_roots.h"
#include "support/script_values.h"

// Sets up and tears down the process-wide runtime state around a test, and gives short ways to
// make values and read them back. SetUp builds the variable and name tables first, then resets the
// collector and the globals, and opens the root container last; TearDown goes the other way. Tests
// begin with script objects off and the prototype globals null. ScriptObjectsOn turns them on and
// has to follow SetUp, because ClearRuntime would null what it made.
class JSTest : public ::testing::Test {
public:
    void SetUp() override
    {
        Variable_BuiltIn_Init();
        Code_Variable_Free();
        Code_Variable_Init(0, 0, 0);
        IdleCollector();
        ClearRuntime();
        // The optional ties the container's life to SetUp and TearDown, so it can be dropped while
        // the tables still exist.
        m_roots.emplace();
    }
    void TearDown() override
    {
        m_roots.reset();
        ClearRuntime();
        IdleCollector();
        for (GCGeneration& g : g_GCGenerations)
            g.Reset();
        Code_Variable_Free();
        Variable_Shutdown();
    }

    static void IdleCollector()
    {
        g_GCState.markingGeneration = GC_NO_GENERATION;
        g_GCState.inProgress = false;
        g_GCNewObjectGeneration = 0;
        for (GCGeneration& g : g_GCGenerations)
            g.Reset();
    }

    static void ClearRuntime()
    {
        GameData_ScriptObjects = false;
        g_JSObjectPrototype = nullptr;
        g_JSFunctionPrototype = nullptr;
        // An id is tied to the name table that SetUp rebuilds, so a cached one must not carry
        // over; negative means no id, as in Cell.
        g_JSLengthId = -1;
        g_JSNumberPrototype = g_JSBooleanPrototype = g_JSStringPrototype = nullptr;
        g_JSErrorPrototype = g_JSEvalErrorPrototype = g_JSRangeErrorPrototype = nullptr;
        g_JSReferenceErrorPrototype = g_JSSyntaxErrorPrototype = g_JSTypeErrorPrototype = nullptr;
        g_JSURIErrorPrototype = nullptr;
        g_GlobalObject = nullptr;
        g_JSGlobalScope = nullptr;
        g_JSArrayPrototype = nullptr;
        g_pCurrentExec = nullptr;
        // Released before the flags are cleared, so that an exception left pending by one test is
        // not seen by the next.
        RValue_Release(&JS_ExceptionValue);
        JS_ExceptionActive = false;
        JS_HandlerFound = false;
        JS_HandlerContext = nullptr;
        RValue_Release(&JS_UnhandledExceptionHandler);
        g_ErrorCatching = false;
        g_ErrorFlag = false;
    }

    // The script-object option on, with Object.prototype and the error kinds made.
    static void ScriptObjectsOn()
    {
        GameData_ScriptObjects = true;
        // The object is stored in the global before the error kinds are defined, and its own
        // prototype is nulled because it ends the chain.
        g_JSObjectPrototype = JS_NewPlainObject();
        g_JSObjectPrototype->m_prototype = nullptr;
        GC_AddRoot(g_JSObjectPrototype);
        JS_DefineErrorKinds();
    }

    static RValue Obj(ZyObjectBase* object)
    {
        // Filling the fields roots nothing, so the caller must keep the object alive.
        RValue v;
        v.obj = object;
        v.flags = 0;
        v.kind = VALUE_OBJECT;
        return v;
    }

    static RValue Flagged(RValue v, uint32_t attributes)
    {
        v.flags = attributes;
        return v;
    }

    // The own map cell of the name, or null.
    static RValue* Cell(ZyObjectBase* object, const char* name)
    {
        // A name without an id gives null before the object is searched.
        int32_t id = Code_Variable_FindSlot(nullptr, name);
        return id < 0 ? nullptr : object->FindSlot(id);
    }

    static std::string Text(const RValue& v)
    {
        // A value that is not a string gives its kind in angle brackets: the real 123 reads
        // "<number>", so number tests check the value itself.
        return RValue_Kind(&v) == VALUE_STRING ? V_Text(v) : "<" + std::string(RValue_KindName(&v)) + ">";
    }

    // The text of a string property of an object.
    static std::string Member(ZyObjectBase* object, const char* name)
    {
        RValue* cell = Cell(object, name);
        return cell ? Text(*cell) : "<absent>";
    }

private:
    std::optional<GCTestRootContainer> m_roots;
};

// An Array object as the Array constructor makes it, holding the reals 0 .. n-1.
inline ZyObjectBase* JS_TestArray(int n)
{
    ZyObjectBase* array = Keep(JS_NewPlainObject());
    array->m_className = "Array";
    array->m_getHook = JS_Array_GetOwn;
    array->m_putHook = JS_Array_DefineOwn;
    // The store starts with no elements and grows as they are set. No "length" is added here;
    // apply needs one, so its tests build their arrays with NumberArray.
    ZyObjectBase* store = JS_NewElementStore(0, VALUE_UNSET);
    PropertyMap_SetReservedObject(array, PROPERTY_CELL_ELEMENTS, store, 0);
    for (int i = 0; i < n; i++) {
        RValue element = V_Real(i);
        JS_Array_SetElement(store, uint32_t(i), &element);
    }
    return array;
}

inline ZyObjectBase* JS_TestElements(ZyObjectBase* object)
{
    return Object_ReservedObject(object, PROPERTY_CELL_ELEMENTS);
}
