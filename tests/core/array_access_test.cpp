// Array element access through values, value text of containers, and operators meeting arrays.
#include "core/rvalue.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "core/function_object.h"
#include "core/memory_manager.h"
#include "core/property_object.h"
#include "core/script_ref.h"
#include "core/text.h"
#include "object/js_call.h"
#include "support/object_fixture.h"
#include "support/script_values.h"

namespace {

// Starts each test with clean index-error globals and keeps the values it makes, so that TearDown
// can release them.
class ArrayAccess : public ObjectTest {
protected:
    void SetUp() override
    {
        ObjectTest::SetUp();
        g_ArrayIndexError = {};
        g_pReferencedElementArray = nullptr;
    }
    void TearDown() override
    {
        for (RValue& v : m_values)
            RValue_Release(&v);
        g_CurrentArrayOwner = 0;
        ObjectTest::TearDown();
    }

    // A new array value (count 1) holding the given values; released at the end of the test.
    RValue& Array(std::initializer_list<RValue> items)
    {
        RValue v;
        v.arr = RefDynamicArrayOfRValue::Create();
        v.flags = 0;
        v.kind = VALUE_ARRAY;
        // Growing first sets the length, so every slot exists before the loop writes it. The plain
        // assignment adds no reference: a string passed in belongs to the array from then on.
        RefDynamicArrayOfRValue::Grow(v.arr, static_cast<int64_t>(items.size()));
        int i = 0;
        for (const RValue& item : items)
            v.arr->m_items[i++] = item;
        return Keep(v);
    }
    // Takes over the caller's reference, which TearDown gives back.
    RValue& Keep(RValue v)
    {
        m_values.push_back(v);
        return m_values.back();
    }
    static std::string Print(const RValue& v)
    {
        char* text = RValue_ToNewText(&v);
        std::string s = text;
        MemoryManager::Free(text);
        return s;
    }

    // A deque keeps references to its elements valid when more are pushed at the end; a vector
    // could move them and break every RValue& a test still holds.
    std::deque<RValue> m_values;
};

TEST_F(ArrayAccess, ReadsCheckTheIndex)
{
    RValue& a = Array({V_Real(1), V_Real(2), V_Real(3)});
    EXPECT_EQ(RValue_IndexArray(&a, 2)->real, 3.0);
    EXPECT_EQ(Raised([&] { RValue_IndexArray(&a, 3); }), "index out of bounds request 3 maximum size is 3");
    EXPECT_EQ(Raised([&] { RValue_IndexArray(&a, -1); }), "index out of bounds request -1 maximum size is 3");
    RValue number = V_Real(4);
    EXPECT_EQ(Raised([&] { RValue_IndexArray(&number, 0); }), "trying to index variable that is not an array");

    CatchingScope catching;
    // While errors are being caught, the failed read returns a spare undefined value instead of
    // null, so a caller can go on reading or writing.
    RValue* failed = RValue_IndexArray(&a, 7);
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(RValue_Kind(failed), VALUE_UNDEFINED);
    // Compiled code may write through it; the next failure hands it out clean again.
    RValue_SetString(failed, "scribble");
    failed = RValue_IndexArray(&number, 0);
    EXPECT_EQ(RValue_Kind(failed), VALUE_UNDEFINED);
    for (int i = 0; i < 3; i++)
        EXPECT_NE(failed, &a.arr->m_items[i]);
}

// A write through index 2 discards the number 9 and makes an array of length 3, with real zeros in
// the slots before it. The array's owner is taken from g_CurrentArrayOwner.
TEST_F(ArrayAccess, WritesTurnValuesIntoArraysAndGrow)
{
    RValue& v = Keep(V_Real(9));
    g_CurrentArrayOwner = 77;
    RValue* element = RValue_ArrayElementForWrite(&v, 2);
    ASSERT_EQ(RValue_Kind(&v), VALUE_ARRAY);
    ASSERT_EQ(v.arr->m_length, 3);
    EXPECT_EQ(element, &v.arr->m_items[2]);
    EXPECT_EQ(v.arr->m_owner, 77);
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(RValue_Kind(&v.arr->m_items[i]), VALUE_REAL);
        EXPECT_EQ(v.arr->m_items[i].real, 0.0);
    }
    EXPECT_EQ(Raised([&] { RValue_ArrayElementForWrite(&v, -1); }), "index out of bounds request -1 maximum size is 3");
    EXPECT_EQ(Raised([&] { RValue_ArrayElementForWrite(&v, ARRAY_MAX_LENGTH); }),
              "index out of bounds request 67108864 maximum size is 67108864");
    // INT32_MAX + 1 does not fit in 32 bits, so the index has to be refused before a new length is
    // worked out from it.
    EXPECT_EQ(Raised([&] { RValue_ArrayElementForWrite(&v, INT32_MAX); }),
              "index out of bounds request 2147483647 maximum size is 67108864");
    EXPECT_EQ(v.arr->m_length, 3);
}

// A write copies the array first when it is shared and belongs to another owner. Here two values
// share an array of owner 5 and owner 6 writes, so a moves to a copy of its own and b keeps the
// old 1.
TEST_F(ArrayAccess, SharedArraysOfOtherCodeAreCopiedBeforeAWrite)
{
    RValue& a = Array({V_Real(1)});
    a.arr->m_owner = 5;
    RValue& b = Keep(V_Kind(VALUE_UNDEFINED));
    RValue_InitCopy(&b, &a);
    RefDynamicArrayOfRValue* shared = a.arr;
    ASSERT_EQ(shared->m_refCount, 2);
    g_CurrentArrayOwner = 6;
    *RValue_ArrayElementForWrite(&a, 0) = V_Real(2);
    EXPECT_NE(a.arr, shared);
    EXPECT_EQ(a.arr->m_refCount, 1);
    EXPECT_EQ(a.arr->m_owner, 6);
    EXPECT_EQ(a.arr->m_items[0].real, 2.0);
    EXPECT_EQ(b.arr, shared);
    EXPECT_EQ(shared->m_refCount, 1);
    EXPECT_EQ(shared->m_items[0].real, 1.0);

    // The flag stops both write routes, even though the array now has one reference and the
    // current owner.
    a.arr->m_arrayFlags |= ARRAY_FLAG_IMMUTABLE;
    EXPECT_EQ(Raised([&] { RValue_ArrayElementForWrite(&a, 0); }), "Unable to write to immutable array");
    RValue two = V_Real(2);
    EXPECT_EQ(Raised([&] { RValue_ArraySetAt(&a, &two, nullptr, 0); }), "Unable to write to immutable array");
}

// A bad index does not raise here: the call returns false, sets the result to real 0 and leaves
// the details in g_ArrayIndexError. Indexing something that is not an array does raise.
TEST_F(ArrayAccess, GetArrayElementRecordsIndexErrors)
{
    RValue& a = Array({V_Real(1), V_Real(2), V_Real(3), V_Real(4)});
    RValue& result = Keep(V_String("old"));
    EXPECT_FALSE(RValue_GetArrayElement(&result, &a, nullptr, -1, false, false));
    EXPECT_EQ(RValue_Kind(&result), VALUE_REAL);
    EXPECT_EQ(result.v64, 0);
    EXPECT_TRUE(g_ArrayIndexError.pending);
    EXPECT_EQ(g_ArrayIndexError.index, -1);
    EXPECT_EQ(g_ArrayIndexError.secondIndex, 0);
    EXPECT_EQ(g_ArrayIndexError.length, 4);
    EXPECT_EQ(g_ArrayIndexError.last, -1);

    EXPECT_TRUE(RValue_GetArrayElement(&result, &a, nullptr, 3, false, false));
    EXPECT_EQ(result.real, 4.0);
    // With no index the whole array is the result, shared and not copied, so its count rises to 2.
    EXPECT_TRUE(RValue_GetArrayElement(&result, &a, nullptr, ARRAY_INDEX_NONE, false, false));
    EXPECT_EQ(result.arr, a.arr);
    EXPECT_EQ(a.arr->m_refCount, 2);
    RValue_Release(&result);

    RValue number = V_Real(1);
    EXPECT_EQ(Raised([&] { RValue_GetArrayElement(&result, &number, nullptr, 0, false, false); }),
              "trying to index a variable which is not an array");
}

TEST_F(ArrayAccess, GetArrayElementForWriteHandsOutNestedArrays)
{
    RValue& a = Array({V_Real(1)});
    RValue& result = Keep(V_Kind(VALUE_UNDEFINED));
    // Asked for write access, the call turns the number in slot 0 into an empty array and returns
    // a pointer to the slot itself. g_pReferencedElementArray then names the array that contains
    // the slot, until a plain read clears it.
    ASSERT_TRUE(RValue_GetArrayElement(&result, &a, nullptr, 0, true, false));
    ASSERT_EQ(RValue_Kind(&result), VALUE_PTR);
    EXPECT_EQ(result.ptr, &a.arr->m_items[0]);
    EXPECT_EQ(RValue_Kind(&a.arr->m_items[0]), VALUE_ARRAY);
    EXPECT_EQ(a.arr->m_items[0].arr->m_length, 0);
    EXPECT_EQ(g_pReferencedElementArray, a.arr);

    // With growth, a write past the end of a number variable makes and grows the array.
    RValue& n = Keep(V_Real(3));
    ASSERT_TRUE(RValue_GetArrayElement(&result, &n, nullptr, 4, true, true));
    ASSERT_EQ(RValue_Kind(&n), VALUE_ARRAY);
    EXPECT_EQ(n.arr->m_length, 5);
    RValue_GetArrayElement(&result, &n, nullptr, 1, false, false);
    EXPECT_EQ(g_pReferencedElementArray, nullptr);
}

TEST_F(ArrayAccess, StoringAnElementOfTheSameArrayPastItsEnd)
{
    RValue& a = Array({V_String("first"), V_String("second")});
    // The source is a slot of the array being grown, so its value must be secured before growth
    // can move the storage. The indices run from 14 to 273, well past the two slots it starts
    // with.
    for (int32_t i = 2; i < 40; i++)
        RValue_ArraySetAt(&a, &a.arr->m_items[0], nullptr, i * 7);
    EXPECT_EQ(a.arr->m_length, 39 * 7 + 1);
    EXPECT_EQ(V_Text(a.arr->m_items[39 * 7]), "first");
    // 38 stores plus the original make 39 references.
    EXPECT_EQ(a.arr->m_items[0].str->count, 39);
    RValue one = V_Real(1);
    RValue_ArraySetAt(&a, &one, nullptr, -2);
    EXPECT_TRUE(g_ArrayIndexError.pending);
    EXPECT_EQ(g_ArrayIndexError.index, -2);
}

TEST_F(ArrayAccess, AssignAtWithAnIndexMakesArrays)
{
    RValue& s = Keep(V_Kind(VALUE_UNDEFINED));
    s.obj = ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    s.kind = VALUE_OBJECT;
    RValue seven = V_Real(7);
    // An index turns even a struct into an array: slot 1 is written, so the length is 2.
    RValue_AssignAt(&s, &seven, nullptr, 1);
    ASSERT_EQ(RValue_Kind(&s), VALUE_ARRAY);
    EXPECT_EQ(s.arr->m_length, 2);
    EXPECT_EQ(s.arr->m_items[1].real, 7.0);

    RValue& whole = Array({V_Real(5)});
    // With no index the value itself is replaced, and both now share one array.
    RValue_AssignAt(&s, &whole, nullptr, ARRAY_INDEX_NONE);
    EXPECT_EQ(s.arr, whole.arr);
    EXPECT_EQ(whole.arr->m_refCount, 2);
}

// A property whose getter answers 10 × the index it is read with, and whose setter records its arguments.
RValue g_setterSeen[2];
void TenTimes(CInstance*, CInstance*, RValue& result, int argc, RValue** args)
{
    // Answers -1 unless it is called with a single int64, so the test also shows how the index is
    // passed.
    result = V_Real(argc == 1 && RValue_Kind(args[0]) == VALUE_INT64 ? 10.0 * args[0]->v64 : -1);
}
// argc counts the index alone, yet args holds two entries: the new value first, then the index.
// The copies take no reference, which is enough for the numbers passed here.
void Record(CInstance*, CInstance*, RValue&, int argc, RValue** args)
{
    if (argc == 1) {
        g_setterSeen[0] = *args[0];
        g_setterSeen[1] = *args[1];
    }
}

TEST_F(ArrayAccess, PropertyObjectsStandInForValues)
{
    ZyObjectBase* target = ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    RValue bound = Object(Property_Create(target, TenTimes, Record));
    RValue& result = Keep(V_Kind(VALUE_UNDEFINED));
    RValue_GetArrayElement(&result, &bound, nullptr, 4, false, false);
    EXPECT_EQ(result.real, 40.0);
    RValue x = V_Real(3);
    RValue_AssignAt(&bound, &x, nullptr, 2);
    EXPECT_EQ(g_setterSeen[0].real, 3.0);
    EXPECT_EQ(g_setterSeen[1].v64, 2);

    RValue unbound = Object(Property_Create(nullptr, TenTimes, nullptr));
    EXPECT_EQ(Raised([&] { RValue_GetArrayElement(&result, &unbound, nullptr, ARRAY_INDEX_NONE, false, false); }),
              "Dynamically bound property called with NULL self");
    // This property lacks both a self and a setter; the missing setter is what gets reported.
    EXPECT_EQ(Raised([&] { RValue_AssignAt(&unbound, &x, nullptr, ARRAY_INDEX_NONE); }), "Unable to set property");
    RValue noGetter = Object(Property_Create(target, nullptr, nullptr));
    EXPECT_EQ(Raised([&] { RValue_GetArrayElement(&result, &noGetter, nullptr, 0, false, false); }),
              "Unable to get property");
    RValue unset = V_Kind(VALUE_UNSET);
    EXPECT_EQ(Raised([&] { RValue_ArrayElementOrNull(&unset, 0); }), "ARRAY argument is unset");
    // A number is not an error here, unlike unset; the answer is null.
    EXPECT_EQ(RValue_ArrayElementOrNull(&x, 0), nullptr);
}

TEST_F(ArrayAccess, TextOfArrays)
{
    EXPECT_EQ(Print(Array({V_Real(1), V_String("a"), V_Bool(true)})), "[ 1,\"a\",1 ]");
    EXPECT_EQ(Print(Array({})), "[  ]");

    RValue& self = Array({V_Real(1)});
    RValue_InitCopy(&self.arr->m_items[0], &self);
    EXPECT_EQ(Print(self), "[ \"Warning: recursive array found\" ]");

    RValue& inner = Array({V_Real(0)});
    RValue& outer = Array({V_Real(0), V_Real(0)});
    RValue_InitCopy(&outer.arr->m_items[0], &inner);
    RValue_InitCopy(&outer.arr->m_items[1], &inner);
    // The same array twice side by side is not recursion: only an array met again while it is
    // still being written gets the warning.
    EXPECT_EQ(Print(outer), "[ [ 0 ],[ 0 ] ]");

    RValue& a = Array({V_Real(0)});
    RValue& b = Array({V_Real(0)});
    RValue_Assign(&a.arr->m_items[0], &b);
    RValue_Assign(&b.arr->m_items[0], &a);
    EXPECT_EQ(Print(a), "[ [ \"Warning: recursive array found\" ] ]");
}

TEST_F(ArrayAccess, DeepNestingStopsAtTheCap)
{
    RValue& top = Array({V_Real(0)});
    RValue* at = &top;
    // No array repeats here, so it is the depth cap, not the cycle check, that has to stop the
    // writer; the 2000 levels must exceed VALUE_TEXT_MAX_NESTING.
    for (int depth = 1; depth < 2000; depth++) {
        RValue next = Array({V_Real(0)});
        RValue_Assign(&at->arr->m_items[0], &next);
        at = &at->arr->m_items[0];
    }
    std::string text = Print(top);
    size_t warning = text.find("\"Warning: recursive array found\"");
    ASSERT_NE(warning, std::string::npos);
    // Each level opens with the two characters "[ ", so the warning starts at twice the number of
    // levels written.
    EXPECT_EQ(warning, static_cast<size_t>(2 * VALUE_TEXT_MAX_NESTING));
    EXPECT_EQ(text.find("Warning", warning + 2), std::string::npos);
}

TEST_F(ArrayAccess, StructsAndFunctionsAsText)
{
    // A struct with no toString member gives empty text.
    RValue plain = Object(ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false));
    EXPECT_EQ(Print(plain), "");

    CScriptRef* f = new CScriptRef(0, VALUE_UNSET);
    RValue result = V_Kind(VALUE_UNDEFINED);
    Method_ToString(result, reinterpret_cast<CInstance*>(f), nullptr, 0, nullptr);
    EXPECT_EQ(V_Text(result), "function");
    f->m_name = "f";
    Method_ToString(result, reinterpret_cast<CInstance*>(f), nullptr, 0, nullptr);
    EXPECT_EQ(V_Text(result), "function f");
    RValue_Release(&result);
}

// Adding PrototypeToString as a toString member is what makes Print write this struct out. The
// object's own members come first and the prototype's after them.
TEST_F(ArrayAccess, PrototypeToStringWritesMembersAlongTheChain)
{
    ZyObjectBase* prototype = ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    prototype->AddInt("depth", 2, 0);
    ZyObjectBase* object = ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    object->m_prototype = prototype;
    object->AddObject("toString", JS_NewBuiltinFunction(ZyObjectBase::PrototypeToString, 0, false), 6);
    RValue& self = Keep(Object(object));
    // A member holding the object itself is met while the object is being written.
    object->AddObject("me", object, 0);
    std::string text = Print(self);
    EXPECT_EQ(text.rfind("{ ", 0), 0u) << text;
    // The tail is 13 characters long. The order of the object's own members is not fixed, so they
    // are searched for instead of compared as a whole.
    EXPECT_EQ(text.substr(text.size() - 13), ", depth : 2 }") << text;
    EXPECT_NE(text.find("me : \"Warning: recursive struct found\""), std::string::npos) << text;
    EXPECT_NE(text.find("toString : "), std::string::npos) << text;

    RValue result = V_Kind(VALUE_UNDEFINED);
    ZyObjectBase* lone = ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    lone->AddString("name", "ship", 0);
    lone->AddValue("nothing", &result, 0);
    ZyObjectBase::PrototypeToString(result, reinterpret_cast<CInstance*>(lone), nullptr, 0, nullptr);
    std::string lonely = V_Text(result);
    EXPECT_TRUE(lonely == "{ name : ship, nothing : undefined }" || lonely == "{ nothing : undefined, name : ship }")
        << lonely;
    RValue_Release(&result);
}

TEST_F(ArrayAccess, OperatorsMeetingArrays)
{
    RValue& a = Array({V_Real(1)});
    RValue three = V_Real(3);
    // The message carries both operands as text with their kind numbers, 2 for an array and 0 for
    // a real.
    EXPECT_EQ(Raised([&] { RValue_AddAssign(&a, &three); }), "invalid type for += lhs=[ 1 ] (type=2), rhs=3 (type=0)");
    // Ordering an array against an integer raises, while equality just answers that they differ.
    EXPECT_EQ(Raised([&] { RValue_LessInt(&a, 1); }), "Illegal array use");
    EXPECT_EQ(Raised([&] { EXPECT_FALSE(RValue_EqualsInt(&a, 1)); }), "<none>");
    EXPECT_EQ(Raised([&] { EXPECT_TRUE(RValue_NotEqualsInt(&a, 1)); }), "<none>");
}

} // namespace
