// Method values, script statics, "[[Method]]" objects, class names and weak references.
#include "core/object_model.h"

#include <gtest/gtest.h>

#include "core/rvalue.h"
#include "core/gc.h"
#include "core/gc_stress.h"
#include "core/property_access.h"
#include "core/property_map.h"
#include "core/script_ref.h"
#include "object/js_call.h"
#include "support/object_fixture.h"
#include "script/code_unit.h"
#include "script/link_record.h"
#include "script/script.h"
#include "support/script_values.h"

namespace {

// The bodies stay empty because the tests use these functions by address alone: ScriptA and
// ScriptB have entries in the fixture's script table, while Loose has none.
void ScriptA(CInstance*, CInstance*, RValue&, int, RValue**) {}
void ScriptB(CInstance*, CInstance*, RValue&, int, RValue**) {}
void Loose(CInstance*, CInstance*, RValue&, int, RValue**) {}

// Scripts 0 "qsl_Script_a", 1 empty, 2 "qsl_Script_b" (a constructor: top bit of its code index).
class MethodValue : public ObjectTest {
protected:
    // Slot 1 of m_scripts stays null on purpose, because ScriptStatics needs a hole in the table
    // at that index. The count passed to g_Scripts is still 3, so the hole lies inside the table's
    // range.
    void SetUp() override
    {
        ObjectTest::SetUp();
        m_functions[0] = GameFunctionEntry{"qsl_Script_a", ScriptA, nullptr};
        m_functions[1] = GameFunctionEntry{"qsl_Script_b", ScriptB, nullptr};
        m_scripts[0] = new CScript();
        m_scripts[0]->m_name = "qsl_Script_a";
        m_scripts[0]->m_function = &m_functions[0];
        m_scripts[2] = new CScript();
        m_scripts[2]->m_name = "qsl_Script_b";
        // The cast makes the index a negative int32_t whose low bits hold 1. The tests expect
        // OBJECT_FLAG_CONSTRUCTOR for ScriptB's methods because of that top bit.
        m_scripts[2]->m_codeIndex = static_cast<int32_t>(0x80000001u);
        m_scripts[2]->m_function = &m_functions[1];
        g_Scripts = ScriptTable{m_scripts, m_names, 3};
    }
    void TearDown() override
    {
        // The global table refers to this fixture's own arrays, so it is emptied before the
        // scripts are deleted and the fixture goes away.
        g_Scripts = ScriptTable{};
        delete m_scripts[0];
        delete m_scripts[2];
        // ScriptStatics adds a code unit to a table outside the fixture; without this call it
        // would still be there for the next test.
        Code_FreeTable();
        ObjectTest::TearDown();
    }

    GameFunctionEntry m_functions[2];
    CScript* m_scripts[3] = {};
    char* m_names[3] = {const_cast<char*>("qsl_Script_a"), nullptr, const_cast<char*>("qsl_Script_b")};
};

// Uses EXPECT because gtest's ASSERT macros need a function returning void. A value of the wrong
// kind is therefore reported, but the cast still runs.
CScriptRef* RefOf(const RValue& v)
{
    EXPECT_EQ(RValue_Kind(&v), VALUE_OBJECT);
    EXPECT_EQ(v.obj->m_objectKind, OBJECT_KIND_SCRIPTREF);
    return static_cast<CScriptRef*>(v.obj);
}

TEST_F(MethodValue, MethodsOfScriptsShareTheirStatics)
{
    RValue self;
    RValue_InitStruct(&self);
    RValue first, second;
    // The struct object stands where an instance is expected, and must come back as an object
    // value in m_boundSelf. The null self of the second method must leave m_boundSelf unset
    // instead.
    RValue_InitMethod(&first, ScriptB, reinterpret_cast<CInstance*>(self.obj));
    RValue_InitMethod(&second, ScriptB, nullptr);
    CScriptRef* bound = RefOf(first);
    CScriptRef* unbound = RefOf(second);

    EXPECT_EQ(bound->m_compiledFunction, ScriptB);
    ASSERT_EQ(RValue_Kind(&bound->m_boundSelf), VALUE_OBJECT);
    EXPECT_EQ(bound->m_boundSelf.obj, self.obj);
    EXPECT_EQ(unbound->m_boundSelf.kind, VALUE_UNSET);
    EXPECT_TRUE(bound->m_flags & OBJECT_FLAG_CONSTRUCTOR);
    EXPECT_EQ(bound->m_script, nullptr);

    ASSERT_NE(bound->m_staticObject, nullptr);
    // Two separate methods of one script must give the same object, and it must be the one stored
    // in the script's m_statics. Statics thus belong to the script, not to the method value.
    EXPECT_EQ(bound->m_staticObject, unbound->m_staticObject);
    EXPECT_EQ(bound->m_staticObject, m_scripts[2]->m_statics);
    EXPECT_STREQ(bound->m_staticObject->m_className, "qsl_Script_b");
    // The statics object has no prototype, as checked next, so "toString" cannot be inherited from
    // one.
    EXPECT_NE(bound->m_staticObject->FindValue("toString"), nullptr);
    EXPECT_EQ(bound->m_staticObject->m_prototype, nullptr);

    // Script a's code index has no top bit: no constructor; its statics are its own.
    RValue plain;
    RValue_InitMethod(&plain, ScriptA, nullptr);
    EXPECT_FALSE(RefOf(plain)->m_flags & OBJECT_FLAG_CONSTRUCTOR);
    EXPECT_NE(RefOf(plain)->m_staticObject, bound->m_staticObject);
    EXPECT_STREQ(RefOf(plain)->m_staticObject->m_className, "qsl_Script_a");

    // A function that no script runs.
    RValue loose;
    RValue_InitMethod(&loose, Loose, nullptr);
    EXPECT_EQ(RefOf(loose)->m_staticObject, nullptr);
    EXPECT_EQ(RefOf(loose)->m_script, nullptr);
    EXPECT_FALSE(RefOf(loose)->m_flags & OBJECT_FLAG_CONSTRUCTOR);
}

TEST_F(MethodValue, AMethodLivesThroughTheCollectionsWhileItsPrototypeAndStaticsAreMade)
{
    // Until it returns, only the caller's value holds the new method.
    RValue made;
    // The period is global, so the earlier value is put back rather than a fixed one. That happens
    // before the checks, which leaves RValue_InitMethod as the sole call made under the changed
    // period.
    int32_t stressBefore = g_GCStressPeriod;
    g_GCStressPeriod = 1;
    RValue_InitMethod(&made, ScriptB, nullptr);
    g_GCStressPeriod = stressBefore;
    // From here on the root holds the method, since the checks below go on using the object
    // through a plain pointer.
    GCLocalRoot keep(&made);
    CScriptRef* method = RefOf(made);
    EXPECT_EQ(method->m_compiledFunction, ScriptB);
    EXPECT_TRUE(method->m_flags & OBJECT_FLAG_CONSTRUCTOR);
    EXPECT_EQ(method->m_staticObject, m_scripts[2]->m_statics);
    // Fetches the prototype made during the stressed call; its class name shows that the method
    // still refers to the right object.
    ZyObjectBase* prototype = Object_ReservedObject(method, PROPERTY_CELL_INSTANCE_PROTOTYPE);
    ASSERT_NE(prototype, nullptr);
    EXPECT_STREQ(prototype->m_className, "FunctionPrototype");
}

TEST_F(MethodValue, ClassNames)
{
    // A name given at creation leaves the class name open for the first SetClassName.
    ZyObjectBase* method = Method_Create();
    EXPECT_STREQ(method->m_className, "[[Method]]");
    // The first call replaces "[[Method]]" and the second changes nothing. A null object must be
    // tolerated too, which the last call checks merely by returning.
    ZyObjectBase::SetClassName(method, "first");
    ZyObjectBase::SetClassName(method, "second");
    EXPECT_STREQ(method->m_className, "first");
    ZyObjectBase::SetClassName(nullptr, "ignored");

    RValue s;
    RValue_InitStruct(&s);
    EXPECT_EQ(s.obj->m_objectKind, OBJECT_KIND_STRUCT);
    EXPECT_EQ(s.obj->m_defaultKind, static_cast<int32_t>(VALUE_UNSET));
}

TEST_F(MethodValue, ScriptStatics)
{
    // Script indices start at 100000, so 100000 means slot 0 and 100001 slot 1. 99999 is the
    // nearest value below that range.
    EXPECT_EQ(Script_GetStatics(99999), nullptr);
    EXPECT_EQ(Script_GetStatics(-5), nullptr);
    ZyObjectBase* statics = Script_GetStatics(100000);
    ASSERT_NE(statics, nullptr);
    // Asking again must return the object made by the first call, which the script keeps in
    // m_statics.
    EXPECT_EQ(Script_GetStatics(100000), statics);
    EXPECT_EQ(m_scripts[0]->m_statics, statics);

    // Slot 1 is empty: the code unit of index 1 answers; no unit of index 7 exists.
    int32_t position = Code_Add(1, 0);
    ZyObjectBase* unitStatics = Script_GetStatics(100001);
    ASSERT_NE(unitStatics, nullptr);
    EXPECT_EQ(Code_Get(position)->m_staticObject, unitStatics);
    EXPECT_EQ(Script_GetStatics(100001), unitStatics);
    EXPECT_NE(unitStatics, statics);
    EXPECT_EQ(Script_GetStatics(100007), nullptr);
}

// Reads "ref" of a weak reference as compiled code does, with an array index.
RValue ReadRef(CWeakRef* weak, int32_t index)
{
    RValue result = V_Kind(VALUE_UNDEFINED);
    // The value found under "ref" is not the target itself: the copy goes through its getter,
    // which is why the array index matters here.
    RValue_CopyWithGetter(&result, weak->FindValue("ref"), nullptr, index);
    return result;
}

TEST_F(MethodValue, WeakReferences)
{
    auto* weak = new CWeakRef();
    EXPECT_STREQ(weak->m_className, "WeakRef");
    ASSERT_NE(weak->m_prototype, nullptr);
    EXPECT_STREQ(weak->m_prototype->m_className, "[[Object]]");

    ZyObjectBase* target = ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    // A link has two halves: SetTarget points the reference at the object, and AddWeakRef enters
    // the reference in that object's list. The test makes both calls for each new target,
    // SetTarget first.
    CWeakRef::SetTarget(weak, target);
    target->AddWeakRef(weak);
    RValue ref = ReadRef(weak, ARRAY_INDEX_NONE);
    EXPECT_EQ(RValue_Kind(&ref), VALUE_OBJECT);
    EXPECT_EQ(ref.obj, target);
    // "ref" is no array, so any real index, even 0, must raise an error instead of giving the
    // target.
    EXPECT_EQ(Raised([&] { ReadRef(weak, 0); }), "trying to index a property which is not an array");

    // Moving to another target leaves the old target's list.
    ZyObjectBase* other = ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    auto* second = new CWeakRef();
    CWeakRef::SetTarget(second, target);
    target->AddWeakRef(second);
    CWeakRef::SetTarget(weak, other);
    other->AddWeakRef(weak);
    // The old target's list held weak and second. SetTarget took weak out, so one entry remains
    // and second sits in slot 0, with no gap before it.
    ASSERT_EQ(target->m_weakCount, 1u);
    EXPECT_EQ(target->m_weakList[0], second);

    // Once the target is freed, "ref" is a null ptr.
    other->PreFree();
    RValue gone = ReadRef(weak, ARRAY_INDEX_NONE);
    EXPECT_EQ(RValue_Kind(&gone), VALUE_PTR);
    EXPECT_EQ(gone.ptr, nullptr);
    EXPECT_EQ(gone.flags, 0u);
}

} // namespace
