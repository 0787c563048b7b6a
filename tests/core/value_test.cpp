/*
 * Checks the ownership rules of the tagged value type: what releasing, copying and assigning do to
 * the payload, the flags and the reference counts behind it. Values are built from raw bits, so a
 * test can set a kind word with mark bits or a payload that ordinary setters would not give.
 * Strings and arrays are counted, struct pointers are copied without a count, and an owned pointer
 * is deleted on release. Array tests also depend on the global current owner, which their fixture
 * resets. The last test covers the context stack, which has to be empty when it starts.
 */
#include "core/rvalue.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/object_base.h"

namespace {

// Writes the payload as raw bits over the first 8 bytes, whichever member the kind would use, and
// stores the kind word unmasked. A pointer member assigned afterwards replaces the payload.
RValue MakeValue(uint32_t kind, uint64_t payload, uint32_t flags = 0)
{
    RValue v;
    std::memcpy(&v, &payload, 8);
    v.flags = flags;
    v.kind = kind;
    return v;
}

// Reads the same 8 bytes back through memcpy, so the bits can be compared without going through a
// union member that the kind does not use.
uint64_t PayloadBits(const RValue& v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    return bits;
}

RValue UndefinedValue()
{
    return MakeValue(VALUE_UNDEFINED, 0);
}

// Reports its destruction through an outside counter, which lets a test see a delete without
// touching the dead object. The counter must outlive the object, so tests declare it first.
class CountedOwned : public COwnedObject {
public:
    explicit CountedOwned(int* deaths) : m_deaths(deaths) {}
    ~CountedOwned() override { ++*m_deaths; }
    int* m_deaths;
};

// The current owner is a global that array copies and releases read, so a value left behind would
// become the owner of arrays in later tests.
struct ArrayOwnerReset : ::testing::Test {
    void TearDown() override { g_CurrentArrayOwner = 0; }
};

} // namespace

// Each kind is tried with every combination of the two top bits, and the name must not change: 2
// and 2 | 0x80000000 are both "array". For objects the name also depends on what is pointed at,
// and a null pointer still reads as "struct".
TEST(RValueLayout, KindWordIsMaskedEverywhere)
{
    ZyObjectBase plain(0, VALUE_UNSET);
    ZyObjectBase function(0, VALUE_UNSET);
    function.m_objectKind = OBJECT_KIND_SCRIPTREF;

    struct Case {
        uint32_t kind;
        ZyObjectBase* object;
        const char* name;
    } cases[] = {
        {0, nullptr, "number"}, {1, nullptr, "string"}, {2, nullptr, "array"}, {3, nullptr, "ptr"},
        {4, nullptr, "vec3"}, {5, nullptr, "undefined"}, {6, &plain, "struct"}, {6, &function, "method"},
        {6, nullptr, "struct"}, {7, nullptr, "int32"}, {8, nullptr, "vec4"}, {9, nullptr, "vec44"},
        {10, nullptr, "int64"}, {11, nullptr, "accessor"}, {12, nullptr, "null"}, {13, nullptr, "bool"},
        {14, nullptr, "iterator"}, {15, nullptr, "unknown"}, {0xFFFFFF, nullptr, "unknown"},
    };
    for (const Case& c : cases) {
        for (uint32_t mark : {0u, 0x40000000u, 0x80000000u, 0xC0000000u}) {
            RValue v = MakeValue(c.kind | mark, 0);
            // Set after the value is built, since it shares storage with the payload. For the
            // other kinds it is simply null.
            v.obj = c.object;
            EXPECT_STREQ(RValue_KindName(&v), c.name) << "kind " << c.kind << " mark " << mark;
        }
    }
}

TEST(RValueRelease, PlainKindsOnlyBecomeUndefined)
{
    ZyObjectBase object(0, VALUE_UNSET);
    for (uint32_t kind : {uint32_t(VALUE_UNDEFINED), uint32_t(VALUE_REAL), uint32_t(VALUE_OBJECT), uint32_t(VALUE_INT64),
                          uint32_t(VALUE_UNSET)}) {
        // Payload and flags start nonzero so that the checks can tell clearing from leaving alone.
        // The object case swaps in a real pointer, whose target must not be changed by the
        // release.
        RValue v = MakeValue(kind, 0x4045000000000000ull, 0x1234);
        if (kind == VALUE_OBJECT)
            v.obj = &object;
        RValue_Release(&v);
        EXPECT_EQ(v.kind, uint32_t(VALUE_UNDEFINED)) << kind;
        EXPECT_EQ(v.flags, 0u) << kind;
        EXPECT_EQ(PayloadBits(v), 0u) << kind;
    }
    EXPECT_EQ(object.m_objectKind, OBJECT_KIND_STRUCT); // untouched
}

// The count runs 1, 2, 1: the copy adds a reference, and releasing the first value takes back only
// its own, so the text is still readable through the second.
TEST(RValueRelease, StringGivesBackOneReference)
{
    RValue a = UndefinedValue();
    RValue_SetString(&a, "shared");
    RValue b;
    RValue_InitCopy(&b, &a);
    ASSERT_EQ(a.str->count, 2);
    RValue_Release(&a);
    EXPECT_EQ(b.str->count, 1);
    EXPECT_STREQ(b.str->text, "shared");
    RValue_Release(&b);
}

TEST_F(ArrayOwnerReset, ArrayReleaseLowersCountAndAdoptsOwnerButNeverFrees)
{
    RefDynamicArrayOfRValue array; // lives on the stack: any free by a value would be caught
    array.m_refCount = 2;
    g_CurrentArrayOwner = 77;
    // The mark bit is there on purpose: release has to mask the kind word before it can recognise
    // an array.
    RValue v = MakeValue(VALUE_ARRAY | 0x80000000u, 0);
    v.arr = &array;
    RValue_Release(&v);
    EXPECT_EQ(array.m_refCount, 1);
    EXPECT_EQ(array.m_owner, 77);
    EXPECT_EQ(v.kind, uint32_t(VALUE_UNDEFINED));

    // Down to zero: still not freed, and an owner it already has is kept.
    g_CurrentArrayOwner = 5;
    v = MakeValue(VALUE_ARRAY, 0);
    v.arr = &array;
    RValue_Release(&v);
    EXPECT_EQ(array.m_refCount, 0);
    EXPECT_EQ(array.m_owner, 77);
}

TEST(RValueRelease, OwnedPtrIsDeletedOnceOnlyWithFlagBit3)
{
    int deaths = 0;
    CountedOwned* owned = new CountedOwned(&deaths);
    RValue v = MakeValue(VALUE_PTR, 0, RVALUE_FLAG_OWNED);
    v.ptr = owned;
    RValue_Release(&v);
    EXPECT_EQ(deaths, 1);
    RValue_Release(&v); // now undefined: nothing more happens
    EXPECT_EQ(deaths, 1);

    CountedOwned kept(&deaths);
    // These flags set bits 0, 1, 2 and 4 but leave bit 3 clear, so none of them may trigger a
    // delete. The object is a local, and deleting it would be an error in itself.
    RValue p = MakeValue(VALUE_PTR, 0, 0x7 | 0x10);
    p.ptr = &kept;
    RValue_Release(&p);
    EXPECT_EQ(deaths, 1);

    // The owned flag with a null pointer has nothing to delete, and the value still becomes
    // undefined.
    RValue null = MakeValue(VALUE_PTR, 0, RVALUE_FLAG_OWNED);
    RValue_Release(&null);
    EXPECT_EQ(null.kind, uint32_t(VALUE_UNDEFINED));
}

// The destination is filled with a known pattern first, so each kind shows how many bytes the copy
// wrote: 8 for the plain 8-byte kinds, the low 4 for int32, none for the vectors, accessor and
// null. Kind word and flags are carried over in every case.
TEST(RValueCopy, PayloadRulesByKind)
{
    const uint64_t source = 0x1122334455667788ull;
    const uint64_t prefill = 0xAAAAAAAAAAAAAAAAull;
    struct Case {
        uint32_t kind;
        uint64_t expected;
    } cases[] = {
        {VALUE_REAL, source}, {VALUE_PTR, source}, {VALUE_UNDEFINED, source}, {VALUE_INT64, source},
        {VALUE_BOOL, source}, {VALUE_ITERATOR, source},
        {VALUE_INT32, 0xAAAAAAAA55667788ull}, // exactly the low 4 bytes
        {VALUE_VEC3, prefill}, {VALUE_VEC4, prefill}, {VALUE_VEC44, prefill}, {VALUE_ACCESSOR, prefill},
        {VALUE_NULL, prefill},
    };
    for (const Case& c : cases) {
        for (uint32_t mark : {0u, 0x40000000u}) {
            RValue src = MakeValue(c.kind | mark, source, 0xF00D);
            RValue dst = MakeValue(VALUE_REAL, prefill, 0);
            RValue_InitCopy(&dst, &src);
            EXPECT_EQ(PayloadBits(dst), c.expected) << "kind " << c.kind;
            EXPECT_EQ(dst.kind, c.kind | mark) << "the whole kind word is carried";
            EXPECT_EQ(dst.flags, 0xF00Du);
        }
    }
}

TEST(RValueCopy, MarkedStringRaisesAndReleasesLikeAString)
{
    RValue a = UndefinedValue();
    RValue_SetString(&a, "marked");
    // The mark changes the kind word but not the fact that the value holds a counted string.
    // Comparing the unmasked word would skip the count, and the two releases below would then give
    // back one reference too many.
    a.kind |= 0x40000000u;
    RValue b;
    RValue_InitCopy(&b, &a);
    EXPECT_EQ(a.str, b.str);
    EXPECT_EQ(a.str->count, 2);
    RValue_Release(&b);
    EXPECT_EQ(a.str->count, 1);
    RValue_Release(&a);
}

TEST_F(ArrayOwnerReset, ArrayCopyRaisesCountAndTakesOwnerWhenNone)
{
    RefDynamicArrayOfRValue array;
    // The array has no owner yet, so the first copy gives it 42. The second copy runs with owner 9
    // and must leave 42 in place while still raising the count from 2 to 3.
    g_CurrentArrayOwner = 42;
    RValue src = MakeValue(VALUE_ARRAY, 0);
    src.arr = &array;
    RValue dst;
    RValue_InitCopy(&dst, &src);
    EXPECT_EQ(dst.arr, &array);
    EXPECT_EQ(array.m_refCount, 2);
    EXPECT_EQ(array.m_owner, 42);

    g_CurrentArrayOwner = 9;
    RValue third;
    RValue_InitCopy(&third, &src);
    EXPECT_EQ(array.m_refCount, 3);
    EXPECT_EQ(array.m_owner, 42);

    RValue nullArray = MakeValue(VALUE_ARRAY, 0);
    // A null array pointer has no count to raise, so it is copied as null and not dereferenced.
    RValue_InitCopy(&dst, &nullArray);
    EXPECT_EQ(dst.arr, nullptr);
}

TEST(RValueCopy, StructAndMethodCopyThePointerOnly)
{
    ZyObjectBase object(0, VALUE_UNSET);
    ZyObjectBase holder(0, VALUE_UNSET);
    // A context object is on the stack while the struct value is copied. It is popped straight
    // after, because the context test further down expects an empty stack at its start.
    GC_PushContext(&holder);
    RValue src = MakeValue(VALUE_OBJECT, 0, 3);
    src.obj = &object;
    RValue dst = UndefinedValue();
    RValue_InitCopy(&dst, &src);
    GC_PopContext(1);
    EXPECT_EQ(dst.obj, &object);
    EXPECT_EQ(dst.kind, uint32_t(VALUE_OBJECT));
    EXPECT_EQ(dst.flags, 3u);
}

// A string with a count of 1 is the risky case: releasing the target before copying would free the
// record that the source, being the same value, still needs.
TEST(RValueAssign, SelfAssignmentTouchesNoCount)
{
    RValue s = UndefinedValue();
    RValue_SetString(&s, "self");
    RefString* record = s.str;
    RValue_Assign(&s, &s);
    EXPECT_EQ(s.str, record);
    EXPECT_EQ(record->count, 1);
    RValue_Release(&s);

    RefDynamicArrayOfRValue array;
    RValue a = MakeValue(VALUE_ARRAY, 0);
    a.arr = &array;
    RValue_AssignFrom(&a, &a);
    EXPECT_EQ(array.m_refCount, 1);
}

TEST_F(ArrayOwnerReset, AssigningTheArrayAlreadyHeldKeepsItsCount)
{
    RefDynamicArrayOfRValue array;
    array.m_refCount = 2;
    array.m_owner = 3;
    RValue a = MakeValue(VALUE_ARRAY, 0);
    a.arr = &array;
    // A plain struct copy adds no reference, so the count of 2 is set by hand to cover both
    // values.
    RValue b = a;
    RValue_Assign(&a, &b);
    EXPECT_EQ(array.m_refCount, 2);
    EXPECT_EQ(a.arr, &array);
}

TEST(RValueAssign, SameStringRecordStaysAlive)
{
    // Both values counted.
    RValue a = UndefinedValue();
    RValue_SetString(&a, "keep");
    RValue b;
    RValue_InitCopy(&b, &a);
    RValue_Assign(&a, &b);
    EXPECT_EQ(a.str->count, 2);
    EXPECT_STREQ(a.str->text, "keep");
    RValue_Release(&b);

    // The source is a count-less copy of the target, as builtin arguments are.
    RValue shallow = a;
    // The record has two holders but a count of 1. Releasing the target first would drop it to 0
    // and free the text before it could be copied back, so the shared record has to survive the
    // assignment.
    RValue_Assign(&a, &shallow);
    ASSERT_EQ(a.str, shallow.str);
    EXPECT_EQ(a.str->count, 1);
    EXPECT_STREQ(a.str->text, "keep");
    RValue_Release(&a);
}

TEST(RValueAssign, ReleasesTheOldContentAndCopiesTheNew)
{
    RValue target = UndefinedValue();
    RValue_SetString(&target, "old");
    RValue source = UndefinedValue();
    RValue_SetString(&source, "new");
    RValue_Assign(&target, &source);
    EXPECT_EQ(target.str, source.str);
    EXPECT_EQ(source.str->count, 2);
    // These are the bits of the double 1.0. Assigning a number over the string must give back the
    // target's reference, taking the count from 2 to 1.
    RValue number = MakeValue(VALUE_REAL, 0x3FF0000000000000ull);
    RValue_Assign(&target, &number);
    EXPECT_EQ(target.kind, uint32_t(VALUE_REAL));
    EXPECT_EQ(target.real, 1.0);
    EXPECT_EQ(source.str->count, 1);
    RValue_Release(&source);
}

TEST(GcContext, PopNeverGoesBelowEmpty)
{
    ZyObjectBase a(0, VALUE_UNSET);
    ZyObjectBase b(0, VALUE_UNSET);
    EXPECT_EQ(GC_ContextTop(), nullptr);
    GC_PushContext(&a);
    GC_PushContext(&b);
    EXPECT_EQ(GC_ContextTop(), &b);
    GC_PopContext(1);
    EXPECT_EQ(GC_ContextTop(), &a);
    // Zero and negative counts pop nothing. The later pop of 3 with one entry left stops at empty.
    GC_PopContext(0);
    GC_PopContext(-2);
    EXPECT_EQ(GC_ContextTop(), &a);
    GC_PopContext(3);
    EXPECT_EQ(GC_ContextTop(), nullptr);
}
