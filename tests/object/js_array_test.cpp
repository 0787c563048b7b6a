// Arrays: the constructor, the element store, "length" both ways, Array.isArray and reads by index value.
#include "js_fixture.h"

#include <cmath>
#include <limits>
#include <vector>

#include "core/rvalue.h"
#include "core/string_record.h"
#include "object/js_call.h"
#include "object/js_get_put.h"
#include "object/js_language_entries.h"
#include "object/js_object.h"

namespace {

// Checks script arrays at two levels: through property calls such as JS_Get, JS_Put and
// JS_DefineOwnProperty, and directly on the element store behind an array, whose slot count is
// what "length" reports. The fixture gives every test a fresh plain object as the Array prototype,
// so a test may add properties to it. Tests that expect a refusal open a CatchingScope, make the
// call, then ask TookRangeError, which also resets the exception state for the next step. Objects
// that must outlive later allocations go through Keep or a GCContextScope.
class JSArray : public JSTest {
public:
    void SetUp() override
    {
        JSTest::SetUp();
        ScriptObjectsOn();
        g_JSArrayPrototype = Keep(JS_NewPlainObject());
    }

    // The RangeError "NoMessage" was thrown since the last check; clears the exception state.
    static bool TookRangeError()
    {
        // The kind is tested before the object pointer is followed, and the answer is worked out
        // before the release below, because it reads through the exception value.
        bool thrown = JS_ExceptionActive && RValue_Kind(&JS_ExceptionValue) == VALUE_OBJECT
                      && JS_ExceptionValue.obj && JS_ExceptionValue.obj->m_prototype == g_JSRangeErrorPrototype
                      && Member(JS_ExceptionValue.obj, "message") == "NoMessage";
        // Cleared whatever the answer is, so one table case can't leave an exception pending for
        // the next.
        JS_ExceptionActive = false;
        RValue_Release(&JS_ExceptionValue);
        return thrown;
    }

    // Growth replaces the slots inside the store and not the store itself, so a test may fetch
    // this pointer once and go on using it after writes.
    static ZyObjectBase* Store(const RValue& array) { return JS_Array_Elements(array.obj); }

    // Reads through JS_Get, so the accessor runs, instead of looking at the slot count. The kind
    // check is an EXPECT because ASSERT macros can only be used in functions returning void.
    static double Length(ZyObjectBase* array)
    {
        RValue out = V_Kind(VALUE_UNSET);
        JS_Get(array, &out, "length");
        EXPECT_EQ(RValue_Kind(&out), uint32_t{VALUE_REAL});
        return out.real;
    }

    // The argument reserves slots only: a capacity of 4 still gives a length of 0.
    static ZyObjectBase* NewArray(uint32_t capacity)
    {
        RValue array = V_Kind(VALUE_UNDEFINED);
        JS_Array_New(&array, capacity);
        return Keep(array.obj);
    }
};

// A single numeric argument is a count, while a single string or several arguments become the
// elements. Each row runs twice, through F_JS_Array and through F_JS_New, and both must give the
// same result.
TEST_F(JSArray, ConstructorCalledOrConstructed)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* what;
        std::vector<RValue> args;
        // A refused row still expects an Array, with length 0, so its element kind is not looked
        // at.
        bool rangeError;
        uint32_t length;
        uint32_t element0; // kind of element 0 when there is one
    } cases[] = {
        {"3", {V_Real(3)}, false, 3, VALUE_UNSET},
        {"3.5", {V_Real(3.5)}, true, 0, 0},
        {"-1", {V_Real(-1)}, true, 0, 0},
        {"NaN", {V_Real(nan)}, true, 0, 0},
        {"int32 -1", {V_Int32(-1)}, true, 0, 0},
        {"int64 5", {V_Int64(5)}, false, 5, VALUE_UNSET},
        {"2^32 - 1, beyond the length limit", {V_Real(4294967295.0)}, true, 0, 0},
        {"2^26 + 1", {V_Real(double(ARRAY_MAX_LENGTH) + 1)}, true, 0, 0},
        {"x", {V_String("x")}, false, 1, VALUE_STRING},
        {"1, 2", {V_Real(1), V_Real(2)}, false, 2, VALUE_REAL},
        {"none", {}, false, 0, 0},
    };
    ZyObjectBase* constructor = JS_NewArrayConstructor();
    GCContextScope keep(constructor);
    CatchingScope catching;
    for (const auto& c : cases) {
        for (bool constructed : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (constructed ? " constructed" : " called"));
            // Copied for each run because the constructed run puts the constructor in front, which
            // must not show up in the called run or in the const table.
            std::vector<RValue> args = c.args;
            RValue result = V_Kind(VALUE_UNDEFINED);
            if (constructed) {
                // F_JS_New takes the constructor as its first argument and the script's arguments
                // after it, so the row "3" is passed with a count of 2.
                args.insert(args.begin(), Obj(constructor));
                F_JS_New(result, nullptr, nullptr, int(args.size()), args.data());
            } else {
                F_JS_Array(result, nullptr, nullptr, int(args.size()), args.data());
            }
            EXPECT_EQ(TookRangeError(), c.rangeError);
            ASSERT_EQ(RValue_Kind(&result), uint32_t{VALUE_OBJECT});
            EXPECT_STREQ(result.obj->m_className, "Array");
            ZyObjectBase* store = Store(result);
            ASSERT_NE(store, nullptr);
            EXPECT_EQ(store->m_slotCount, c.length);
            EXPECT_EQ(Length(result.obj), double(c.length));
            if (c.length > 0) {
                EXPECT_EQ(RValue_Kind(&store->m_slots[0]), c.element0);
                // A count leaves its slots unset up to the last one; otherwise the last slot has
                // the kind of the last argument. For "1, 2" that is slot 1, a real.
                uint32_t last = c.element0 == VALUE_UNSET ? uint32_t(VALUE_UNSET) : RValue_Kind(&c.args.back());
                EXPECT_EQ(RValue_Kind(&store->m_slots[c.length - 1]), last);
            }
            if (c.element0 == VALUE_STRING) {
                EXPECT_EQ(V_Text(store->m_slots[0]), "x");
                EXPECT_EQ(store->m_slots[0].flags, 6u);
            }
        }
    }
    // The string in the "x" row is owned by the table. The rows are const, so the release goes
    // through a copy of each value.
    for (const auto& c : cases)
        for (RValue v : c.args)
            RValue_Release(&v);
}

// The refused count still answers with an empty Array, which must outlive the making of the error.
TEST_F(JSArray, ARefusedCountKeepsItsEmptyArrayThroughACollectionAtEveryAllocation)
{
    CatchingScope catching;
    RValue count = V_Real(-1);
    RValue result = V_Kind(VALUE_UNDEFINED);
    {
        // The stress covers only the call itself. It ends before the checks, and the result is
        // then held by a scope of its own.
        GCStressScope stress(1);
        F_JS_Array(result, nullptr, nullptr, 1, &count);
    }
    EXPECT_TRUE(TookRangeError());
    ASSERT_EQ(RValue_Kind(&result), uint32_t{VALUE_OBJECT});
    GCContextScope keep(result.obj);
    EXPECT_STREQ(result.obj->m_className, "Array");
    EXPECT_EQ(Length(result.obj), 0.0);
}

TEST_F(JSArray, ANewArrayHasItsPrototypeLengthAccessorAndHiddenInstancePrototype)
{
    ZyObjectBase* array = NewArray(4);
    EXPECT_STREQ(array->m_className, "Array");
    EXPECT_EQ(array->m_prototype, g_JSArrayPrototype);
    EXPECT_TRUE(array->IsExtensible());
    // Cell looks at the stored property itself; JS_Get would run the accessor and give back a
    // number instead of the two-slot object.
    RValue* length = Cell(array, "length");
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length->flags, 6u);
    ASSERT_EQ(RValue_Kind(length), uint32_t{VALUE_OBJECT});
    EXPECT_EQ(length->obj->m_objectKind, OBJECT_KIND_TWO_SLOT);
    EXPECT_EQ(Store(Obj(array))->m_slotCapacity, 4u);
    EXPECT_EQ(Store(Obj(array))->m_slotCount, 0u);

    ZyObjectBase* instancePrototype = Object_ReservedObject(array, PROPERTY_CELL_INSTANCE_PROTOTYPE);
    ASSERT_NE(instancePrototype, nullptr);
    EXPECT_EQ(instancePrototype->m_prototype, g_JSObjectPrototype);
    RValue* constructor = Cell(instancePrototype, "constructor");
    ASSERT_NE(constructor, nullptr);
    // The hidden prototype points back at the array, so the two objects refer to each other.
    EXPECT_EQ(constructor->obj, array);
    EXPECT_EQ(constructor->flags, 6u);
    // No name leads there.
    RValue out = V_Kind(VALUE_UNSET);
    JS_Get(array, &out, "constructor");
    EXPECT_EQ(RValue_Kind(&out), uint32_t{VALUE_UNSET});

    // The getter gives 0 for anything but an Array.
    RValue result = V_Kind(VALUE_UNDEFINED);
    ZyObjectBase* plain = JS_NewPlainObject();
    // The plain object gets an element store made with 5, so a getter that looked only at the
    // store would not answer 0.
    PropertyMap_SetReservedObject(plain, PROPERTY_CELL_ELEMENTS, JS_NewElementStore(5, VALUE_UNDEFINED), 0);
    F_JS_Array_GetLength(result, reinterpret_cast<CInstance*>(plain), nullptr, 0, nullptr);
    EXPECT_EQ(result.real, 0.0);
}

TEST_F(JSArray, WritesGrowTheStoreAndFillTheGapWithUndefined)
{
    ZyObjectBase* array = NewArray(0);
    ZyObjectBase* store = Store(Obj(array));
    RValue seven = V_Real(7);
    // Writing index 3 into an empty array makes the length 4 and leaves slots 0 to 2 to be filled.
    JS_Put(array, &seven, "3", false);
    EXPECT_EQ(Length(array), 4.0);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(RValue_Kind(&store->m_slots[i]), uint32_t{VALUE_UNDEFINED}) << i;
    EXPECT_EQ(store->m_slots[3].real, 7.0);

    // Both rows start at capacity 8. Index 8 needs 9 slots and gets 12, half as much again; index
    // 20 needs 21, more than 12, and gets exactly 21.
    const struct {
        uint32_t index;
        uint32_t capacity;
    } growth[] = {{8, 12}, {20, 21}};
    for (const auto& g : growth) {
        ZyObjectBase* eight = JS_NewElementStore(0, VALUE_UNSET);
        ASSERT_TRUE(JS_Array_SetElement(eight, 7, &seven));
        ASSERT_EQ(eight->m_slotCapacity, 8u);
        EXPECT_TRUE(JS_Array_SetElement(eight, g.index, &seven));
        EXPECT_EQ(eight->m_slotCapacity, g.capacity) << g.index;
        EXPECT_EQ(eight->m_slotCount, g.index + 1);
    }

    // Reads at or past the length never reach the prototype; the empty name is element 0.
    g_JSArrayPrototype->AddReal("5", 55, 7);
    RValue out = V_Kind(VALUE_UNSET);
    // The length is 4, so "5" lies past it and "4" below lies exactly at it. A lookup that went on
    // to the prototype would return 55 here.
    JS_Get(array, &out, "5");
    EXPECT_EQ(RValue_Kind(&out), uint32_t{VALUE_UNDEFINED});
    JS_Get(array, &out, "4");
    EXPECT_EQ(RValue_Kind(&out), uint32_t{VALUE_UNDEFINED});
    // Element 0 was gap filler until now; a real value there lets the read by empty name be told
    // from a miss.
    RValue first = V_Real(1);
    JS_Put(array, &first, "0", false);
    JS_Get(array, &out, "");
    EXPECT_EQ(out.real, 1.0);
}

TEST_F(JSArray, WritesBeyondTheLengthLimitAreRefusedAndLeaveTheArray)
{
    ZyObjectBase* array = NewArray(0);
    ZyObjectBase* store = Store(Obj(array));
    RValue one = V_Real(1);
    JS_Put(array, &one, "1", false);
    CatchingScope catching;
    // The limit itself is the first index refused, since index n needs a length of n + 1.
    for (uint32_t index : {uint32_t(ARRAY_MAX_LENGTH), 2000000000u, 0xFFFFFFFEu}) {
        SCOPED_TRACE(index);
        // At store level a refusal is just a false return, with count and capacity unchanged; the
        // property path is what turns it into an exception.
        EXPECT_FALSE(JS_Array_SetElement(store, index, &one));
        EXPECT_EQ(store->m_slotCount, 2u);
        EXPECT_EQ(store->m_slotCapacity, 2u);
    }
    // Through the property path the refusal is a RangeError.
    JS_Put(array, &one, "2000000000", false);
    EXPECT_TRUE(TookRangeError());
    RValue descriptor = Flagged(V_Real(1), 7);
    JS_DefineOwnProperty(array, "2000000000", &descriptor, false);
    EXPECT_TRUE(TookRangeError());
    EXPECT_EQ(store->m_slotCount, 2u);
    EXPECT_EQ(store->m_slotCapacity, 2u);
    // So is a length beyond it.
    RValue huge = V_Real(4e9);
    JS_Put(array, &huge, "length", false);
    EXPECT_TRUE(TookRangeError());
    EXPECT_EQ(Length(array), 2.0);
    EXPECT_EQ(store->m_slotCapacity, 2u);
}

TEST_F(JSArray, LengthCutsAndExtendsReleasingEachElementOnce)
{
    ZyObjectBase* array = NewArray(0);
    ZyObjectBase* store = Store(Obj(array));
    RValue text = V_String("shared");
    RefString* record = text.str;
    JS_Put(array, &text, "0", false);
    JS_Put(array, &text, "1", false);
    // One reference is held by the local value and one by each of the two elements.
    EXPECT_EQ(record->count, 3);
    RValue ten = V_Real(10);
    JS_Put(array, &ten, "length", false);
    EXPECT_EQ(Length(array), 10.0);
    // Extending by "length" from capacity 2 gives exactly the 10 slots asked for.
    EXPECT_EQ(store->m_slotCapacity, 10u);
    for (int i = 2; i < 10; i++)
        EXPECT_EQ(RValue_Kind(&store->m_slots[i]), uint32_t{VALUE_UNDEFINED}) << i;
    EXPECT_EQ(record->count, 3);
    RValue zero = V_Real(0);
    // Cutting to 0 drops both element references and frees the slot block, leaving only the local
    // one. A double release would show as a count below 1.
    JS_Put(array, &zero, "length", false);
    EXPECT_EQ(Length(array), 0.0);
    EXPECT_EQ(store->m_slotCapacity, 0u);
    EXPECT_EQ(store->m_slots, nullptr);
    EXPECT_EQ(record->count, 1);
    RValue_Release(&text);
}

TEST_F(JSArray, DefiningIndexNamesKeepsTheDescriptorsAttributesAndHugeNamesAreProperties)
{
    ZyObjectBase* array = NewArray(0);
    ZyObjectBase* store = Store(Obj(array));
    RValue element = Flagged(V_Real(3), 7);
    JS_DefineOwnProperty(array, "0", &element, false);
    EXPECT_EQ(store->m_slots[0].flags, 7u);
    RValue pushed = V_Real(4);
    // This write goes straight to the store, yet it counts towards the array's length, which is
    // why 2 is expected below. An element stored this way gets flags 6, where the defined one kept
    // its 7.
    JS_Array_SetElement(store, 1, &pushed);
    EXPECT_EQ(store->m_slots[1].flags, 6u);
    // These start at 2^31, unlike "2000000000", which is treated as an index and refused. Cut to
    // 32 bits, 4294967296 would become 0 and overwrite the first element, so the length must stay
    // 2.
    for (const char* name : {"2147483648", "4294967296", "99999999999"}) {
        SCOPED_TRACE(name);
        RValue named = Flagged(V_Real(9), 7);
        JS_DefineOwnProperty(array, name, &named, false);
        ASSERT_NE(Cell(array, name), nullptr);
        EXPECT_EQ(Cell(array, name)->real, 9.0);
        EXPECT_EQ(Length(array), 2.0);
    }
}

TEST_F(JSArray, IsArray)
{
    // The function is only needed as the owner of the arguments object, which has indexed elements
    // too but must not count as an Array.
    ZyObjectBase* function = Keep(JS_NewBuiltinFunction(F_JS_Array_IsArray, 0, false));
    RValue arguments;
    RValue one = V_Real(1);
    JS_NewArgumentsObject(&arguments, function, 1, &one, false);
    Keep(arguments);
    const struct {
        const char* what;
        std::vector<RValue> args;
        bool is;
    } cases[] = {
        {"an Array", {Obj(NewArray(0))}, true},
        {"an arguments object", {arguments}, false},
        {"a plain object", {Obj(Keep(JS_NewPlainObject()))}, false},
        {"a number", {V_Real(3)}, false},
        {"no argument", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<RValue> args = c.args;
        RValue result = V_Kind(VALUE_UNDEFINED);
        F_JS_Array_IsArray(result, nullptr, nullptr, int(args.size()), args.data());
        EXPECT_EQ(RValue_Kind(&result), uint32_t{VALUE_BOOL});
        EXPECT_EQ(result.real != 0.0, c.is);
    }
}

TEST_F(JSArray, GetElementByIndexValue)
{
    ZyObjectBase* array = JS_TestArray(3); // 0, 1, 2
    // Sets the class name that marks an Array, so the table below tests Array reads; the plain
    // object further down takes the other path.
    array->m_className = "Array";
    RValue value = Obj(array);
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* what;
        RValue index;
        uint32_t kind;
        double real;
    } cases[] = {
        {"1.9 truncates", V_Real(1.9), VALUE_REAL, 1.0},
        {"int32 2", V_Int32(2), VALUE_REAL, 2.0},
        {"undefined", V_Kind(VALUE_UNDEFINED), VALUE_UNDEFINED, 0},
        {"the length", V_Real(3), VALUE_UNDEFINED, 0},
        {"-1", V_Real(-1), VALUE_UNDEFINED, 0},
        {"NaN", V_Real(std::numeric_limits<double>::quiet_NaN()), VALUE_UNDEFINED, 0},
        {"infinity", V_Real(inf), VALUE_UNDEFINED, 0},
        {"-infinity", V_Real(-inf), VALUE_UNDEFINED, 0},
        {"1e300", V_Real(1e300), VALUE_UNDEFINED, 0},
        {"2^32 + 1 does not wrap", V_Real(4294967297.0), VALUE_UNDEFINED, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts unset, so an undefined result proves that the call wrote it. For an Array, an
        // index out of range still returns true.
        RValue out = V_Kind(VALUE_UNSET);
        EXPECT_TRUE(JS_Array_GetElement(&value, &c.index, &out));
        ASSERT_EQ(RValue_Kind(&out), c.kind);
        if (c.kind == VALUE_REAL) {
            EXPECT_EQ(out.real, c.real);
        }
    }

    // Any other object answers own properties by string index; a miss leaves out untouched.
    ZyObjectBase* plain = JS_NewPlainObject();
    plain->AddReal("k", 5, 7);
    RValue plainValue = Obj(plain);
    RValue k = V_String("k");
    RValue missing = V_String("missing");
    RValue number = V_Real(0);
    // -3 is a marker: a miss must return false and leave it in place. It is set again after the
    // hit, which overwrites it with 5.
    RValue out = V_Real(-3);
    EXPECT_TRUE(JS_Array_GetElement(&plainValue, &k, &out));
    EXPECT_EQ(out.real, 5.0);
    out = V_Real(-3);
    EXPECT_FALSE(JS_Array_GetElement(&plainValue, &missing, &out));
    EXPECT_FALSE(JS_Array_GetElement(&plainValue, &number, &out));
    EXPECT_EQ(out.real, -3.0);
    RValue notObject = V_Real(1);
    EXPECT_FALSE(JS_Array_GetElement(&notObject, &number, &out));
    EXPECT_EQ(out.real, -3.0);
    RValue_Release(&k);
    RValue_Release(&missing);
}

// An Array answers undefined past its length, but an arguments object goes on to its named
// properties: with 3 elements, "1" is read from the elements and "5" from the property added
// below.
TEST_F(JSArray, ArgumentsReadElementsBelowTheirLengthAndTheMapBeyond)
{
    ZyObjectBase* function = Keep(JS_NewBuiltinFunction(F_JS_Array_IsArray, 0, false));
    RValue args[3] = {V_Real(10), V_Real(11), V_Real(12)};
    RValue arguments;
    JS_NewArgumentsObject(&arguments, function, 3, args, false);
    Keep(arguments);
    arguments.obj->AddReal("5", 55, 7);
    RValue out = V_Kind(VALUE_UNSET);
    JS_Arguments_GetOwn(arguments.obj, &out, "1");
    EXPECT_EQ(out.real, 11.0);
    JS_Arguments_GetOwn(arguments.obj, &out, "5");
    EXPECT_EQ(out.real, 55.0);
    // Reset because the last hit left 55 in it; "4" is in neither place and must leave the value
    // unset.
    out = V_Kind(VALUE_UNSET);
    JS_Arguments_GetOwn(arguments.obj, &out, "4");
    EXPECT_EQ(RValue_Kind(&out), uint32_t{VALUE_UNSET});
}

} // namespace
