// Array builtins: their exact error texts, growth, copies within one array, and sorts whose
// comparator sorts, grows or raises.
#include <gtest/gtest.h>

#include <string>

#include "core/function_object.h"
#include "core/rvalue.h"
#include "data/math_builtins.h"
#include "math_call.h"
#include "object/js_call.h"
#include "script/runtime_error.h"
#include "support/builtin_calls.h"

using namespace mathtest;

namespace {

// The slots are grown first and then overwritten with the values bit by bit, without raising any
// count. The array therefore takes over each reference, and the caller must not release the values
// it passed in.
RValue Arr(std::initializer_list<RValue> values)
{
    RValue v = V_Kind(VALUE_ARRAY);
    v.arr = RefDynamicArrayOfRValue::Create();
    int32_t i = 0;
    RefDynamicArrayOfRValue::Grow(v.arr, int64_t(values.size()));
    for (const RValue& x : values)
        v.arr->m_items[i++] = x; // takes the value's reference
    return v;
}

// An array of the strings given, one character each.
RValue Letters(const char* letters)
{
    RValue v = Arr({});
    RefDynamicArrayOfRValue::Grow(v.arr, int64_t(std::strlen(letters)));
    for (int32_t i = 0; letters[i]; i++) {
        // The string maker needs a NUL-terminated text, so each letter gets a two-byte buffer. The
        // array takes over the new string's reference.
        char one[2] = {letters[i], 0};
        v.arr->m_items[i] = S(one);
    }
    return v;
}

// Turns a value into a short text so that whole arrays can be compared in one line: [0,[0,0,z]] is
// a number followed by a nested array. It recurses without a depth limit, so it must not be given
// an array that contains itself.
std::string Show(const RValue& v)
{
    switch (RValue_Kind(&v)) {
    case VALUE_REAL: {
        char text[32];
        std::snprintf(text, sizeof text, "%g", v.real);
        return text;
    }
    // A bool keeps its truth value in the real member, so it is read from there.
    case VALUE_BOOL: return v.real > 0.5 ? "true" : "false";
    case VALUE_STRING: return V_Text(v);
    case VALUE_UNDEFINED:
    case BUILTIN_UNWRITTEN_KIND: return "undefined"; // the call path's preset, left
    case VALUE_ARRAY: {
        std::string s = "[";
        // A null array pointer prints as "[]", the same as an array of length 0.
        for (int32_t i = 0; v.arr && i < v.arr->m_length; i++)
            s += (i ? "," : "") + Show(v.arr->m_items[i]);
        return s + "]";
    }
    default: return "?";
    }
}

// The builtin called with a counted copy of `array` first; its message, or "<none>".
template <typename... Rest>
std::string RaisedBy(BuiltinFunction f, const RValue& array, Rest... rest)
{
    // The array goes in as a counted copy, so the caller's value keeps its own reference whatever
    // the call does. The result is released only when the builtin returns normally.
    return Raised([&] {
        RValue first;
        RValue_InitCopy(&first, &array);
        RValue r = Call(f, {first, rest...});
        RValue_Release(&r);
    });
}

// Calls with the array shared (its count raised for the call) and the rest of the arguments.
template <typename... Rest>
RValue With(BuiltinFunction f, const RValue& array, Rest... rest)
{
    // The copy shares the same array object, so changes made by the builtin show through the
    // caller's value. The caller owns the returned value.
    RValue first;
    RValue_InitCopy(&first, &array);
    return Call(f, {first, rest...});
}

// For calls made only for their effect on the array; the result may hold a reference, so it is
// released and not just dropped.
template <typename... Rest>
void Do(BuiltinFunction f, const RValue& array, Rest... rest)
{
    RValue r = With(f, array, rest...);
    RValue_Release(&r);
}

// Both globals outlive a test: a copy to a negative index leaves the error pending, and one test
// sets an owner. They are reset here so that no test depends on the one before it.
struct ArrayFixture : ::testing::Test {
    void TearDown() override
    {
        g_ArrayIndexError.pending = false;
        g_CurrentArrayOwner = 0;
    }
};

} // namespace

TEST_F(ArrayFixture, CreateSetAndGetWithTheirIndexTexts)
{
    RValue three = Call(F_ArrayCreate, {Num(3)});
    EXPECT_EQ(Show(three), "[0,0,0]");
    RValue two = Call(F_ArrayCreate, {Num(2), S("x")});
    EXPECT_EQ(Show(two), "[x,x]");
    // The fill value is shared, not duplicated: both elements point at one string record.
    EXPECT_EQ(two.arr->m_items[0].str, two.arr->m_items[1].str);
    RValue none = Call(F_ArrayCreate, {Num(-1)});
    EXPECT_EQ(Show(none), "[]");

    // Writing at index 5 of an empty array grows it to 6 and fills the gap with zeros. A negative
    // index is still refused, and so is any index at or past the end in the post form.
    Do(F_ArraySetBuiltin, none, Num(5), S("e"));
    EXPECT_EQ(Show(none), "[0,0,0,0,0,e]");
    RValue empty = Arr({});
    EXPECT_EQ(RaisedBy(F_ArraySetBuiltin, empty, Num(-1), Num(1)), "array_set :: variable Index [-1] out of range [0]");
    EXPECT_EQ(RaisedBy(F_ArrayGetBuiltin, three, Num(3)), "array_get :: Index [3] out of range [3]");
    EXPECT_EQ(RaisedBy(F_ArrayGetBuiltin, three, Num(-1)), "array_get :: Index [-1] out of range [3]");
    EXPECT_EQ(RaisedBy(F_ArrayGetBuiltin, Num(7), Num(0)), "array_get :: argument 0 is not an array 0(00000000)");
    EXPECT_EQ(RaisedBy(F_ArraySetBuiltin, three, Num(0)), "array_set :: takes 3 arguments");
    EXPECT_EQ(RaisedBy(F_ArraySetBuiltin, S("no"), Num(0), Num(1)), "array_set :: argument 0 is not an array");
    EXPECT_EQ(RaisedBy(F_ArraySetPost, three, Num(3), Num(1)), "array_set_post :: variable Index [3] out of range [3]");
    EXPECT_EQ(Show(three), "[0,0,0]") << "the post form cannot append";
    {
        // Inside this scope the error is only flagged and the call returns, which shows the value
        // an out-of-range read yields: 0.
        CatchingScope catching;
        RValue got = With(F_ArrayGetBuiltin, three, Num(9));
        EXPECT_EQ(Show(got), "0");
        EXPECT_TRUE(g_ErrorFlag);
    }
    // The for-write read makes the element an array and points at it; a number flag is not a bool.
    RValue slot = With(F_ArrayGetBuiltin, three, Num(2), V_Bool(true));
    ASSERT_EQ(RValue_Kind(&slot), VALUE_PTR);
    // The pointer leads into the array's own storage, so it is valid only until the array grows or
    // shrinks.
    EXPECT_EQ(slot.ptr, &three.arr->m_items[2]);
    EXPECT_EQ(Show(three), "[0,0,[]]");
    RValue plain = With(F_ArrayGetBuiltin, three, Num(1), Num(1));
    EXPECT_EQ(Show(plain), "0");
    // Puts a number back over the nested array that the for-write read created.
    Do(F_ArraySetBuiltin, three, Num(2), Num(0));
    // The pre form returns the value just written, "p". The post form returns the one it replaced,
    // so writing "q" next also gives "p".
    RValue pre = With(F_ArraySetPre, three, Num(1), S("p"));
    EXPECT_EQ(Show(pre), "p");
    RValue post = With(F_ArraySetPost, three, Num(1), S("q"));
    EXPECT_EQ(Show(post), "p");
    EXPECT_EQ(Show(three), "[0,q,0]");

    // array_set writes into the object every holder shares, whatever the owners.
    RValue shared;
    RValue_InitCopy(&shared, &three);
    // The array's owner (77) differs from the current owner (5), and yet the write must not split
    // off a private copy: the other holder has to see the 9.
    three.arr->m_owner = 77;
    g_CurrentArrayOwner = 5;
    Do(F_ArraySetBuiltin, three, Num(0), Num(9));
    EXPECT_EQ(shared.arr, three.arr);
    EXPECT_EQ(Show(shared), "[9,q,0]");
    // Through a pointer value, as compiled code passes arrays by reference.
    RValue ref = V_Ptr(&three);
    RValue got = Call(F_ArrayGetBuiltin, {ref, Num(1)});
    EXPECT_EQ(Show(got), "q");
    F_ArraySet(&ref, 2, &got);
    EXPECT_EQ(Show(three), "[9,q,q]");
    RValue direct = V_Kind(VALUE_UNDEFINED);
    // The result is written into the value passed in and returned by address. That is why the next
    // call, which is given a number instead of an array, still shows the 9 from this one.
    EXPECT_EQ(Show(*F_ArrayGet(&direct, &ref, 0, false)), "9");
    RValue number = Num(3);
    EXPECT_EQ(Show(*F_ArrayGet(&direct, &number, 0, false)), "9") << "a non-array leaves the result alone";
    // The slot and ref values only point at storage owned elsewhere, so they are left out of the
    // releases.
    for (RValue* v : {&three, &two, &none, &empty, &pre, &post, &shared, &got, &direct})
        RValue_Release(v);
}

TEST_F(ArrayFixture, TwoLevelsAndMeasures)
{
    RValue grid = Arr({});
    // Both levels grow from nothing: the outer array to 2 entries, then entry 1 becomes an array
    // of 3. Entry 0 stays a plain 0, which the first error below relies on.
    Do(F_ArraySet2DBuiltin, grid, Num(1), Num(2), S("z"));
    EXPECT_EQ(Show(grid), "[0,[0,0,z]]");
    RValue got = With(F_ArrayGet2D, grid, Num(1), Num(2));
    EXPECT_EQ(Show(got), "z");
    EXPECT_EQ(RaisedBy(F_ArrayGet2D, grid, Num(0), Num(0)), "array_get_2D :: first referenced entry is not an array");
    EXPECT_EQ(RaisedBy(F_ArrayGet2D, grid, Num(5), Num(0)), "array_get_2d :: variable Index [5] out of range [2]");
    EXPECT_EQ(RaisedBy(F_ArrayGet2D, grid, Num(1), Num(3)), "array_get_2d :: variable Index [3] out of range [3]");
    EXPECT_EQ(RaisedBy(F_ArraySet2DBuiltin, grid, Num(1), Num(0)), "array_set_2d :: takes 4 arguments");
    EXPECT_EQ(RaisedBy(F_ArraySet2DPost, grid, Num(1), Num(7), Num(1)),
              "array_set_2d_post :: variable Index [7] out of range [3]");
    // Entry 0 is still a number, so the pre form turns it into a row before writing the 4. The
    // post form then finds that row, returns the 4 and leaves 8.
    RValue pre = With(F_ArraySet2DPre, grid, Num(0), Num(0), Num(4));
    EXPECT_EQ(Show(pre), "4");
    RValue post = With(F_ArraySet2DPost, grid, Num(0), Num(0), Num(8));
    EXPECT_EQ(Show(post), "4");
    // Row 2 equals the current length, so a new row is appended, holding the "z" read earlier.
    F_ArraySet2D(&grid, 2, 0, &got);
    EXPECT_EQ(Show(grid), "[[8],[0,0,z],[z]]");

    RValue mixed = Arr({Arr({Num(1), Num(2)}), Num(7)});
    EXPECT_EQ(Show(With(F_ArrayLength2D, mixed, Num(0))), "2");
    // A row that is not an array measures 0, and so does a row index outside the array. Neither
    // raises an error.
    EXPECT_EQ(Show(With(F_ArrayLength2D, mixed, Num(1))), "0");
    EXPECT_EQ(Show(With(F_ArrayLength2D, mixed, Num(-1))), "0");
    EXPECT_EQ(Show(With(F_ArrayHeight2D, mixed)), "2");
    EXPECT_EQ(Show(With(F_ArrayLength, mixed)), "2");
    EXPECT_EQ(Show(Call(F_ArrayLength, {Num(4)})), "undefined");
    for (RValue* v : {&grid, &got, &pre, &post, &mixed})
        RValue_Release(v);
}

TEST_F(ArrayFixture, EqualsComparesNestedArraysWithTheEpsilon)
{
    // A difference of 0.000001 counts as equal and 0.1 does not, and lengths must match. The last
    // pair sets an empty array against 0: different kinds are unequal even when both could be
    // taken as empty.
    struct {
        RValue a, b;
        bool equal;
    } cases[] = {
        {Arr({Num(1), Arr({Num(2), Num(3)})}), Arr({Num(1), Arr({Num(2), Num(3)})}), true},
        {Arr({Num(1)}), Arr({Num(1.000001)}), true},
        {Arr({Num(1)}), Arr({Num(1.1)}), false},
        {Arr({Num(1)}), Arr({Num(1), Num(2)}), false},
        {Arr({S("a")}), Arr({S("a")}), true},
        {Arr({Arr({})}), Arr({Num(0)}), false},
    };
    for (auto& c : cases) {
        RValue r = Call(F_ArrayEquals, {c.a, c.b});
        EXPECT_EQ(Show(r), c.equal ? "true" : "false") << Show(c.a) << " " << Show(c.b);
    }
    RValue one = Arr({Num(1)});
    EXPECT_EQ(RaisedBy(F_ArrayEquals, one, Num(1)), "array_equals :: argument 1 is not an array");
    EXPECT_EQ(RaisedBy(F_ArrayEquals, Num(1), Num(1)), "array_equals :: argument 0 is not an array");
    EXPECT_EQ(RaisedBy(F_ArrayEquals, one), "array_equals :: takes 2 arguments");
    // An array holding itself compares without running off the stack.
    RValue self = Arr({Num(0)});
    // Element 0 now refers to the array that contains it, with its own counted reference, so a
    // plain recursive comparison would never reach an end.
    RValue_InitCopy(&self.arr->m_items[0], &self);
    RValue other = Arr({Num(0)});
    RValue_InitCopy(&other.arr->m_items[0], &other);
    RValue selfCopy;
    RValue_InitCopy(&selfCopy, &self);
    RValue otherCopy;
    RValue_InitCopy(&otherCopy, &other);
    RValue r = Call(F_ArrayEquals, {selfCopy, otherCopy});
    // The two arrays have the same shape and no differing element could ever be found, yet the
    // expected answer is false.
    EXPECT_EQ(Show(r), "false");
    RValue_Release(&one);
}

TEST_F(ArrayFixture, CopyWithinOneArrayReadsTheOldElementsAndGrows)
{
    // Overlap must not feed copied elements back in: moving b,c,d from 1 to 2 gives a,b,b,c,d,
    // where a naive forward loop would repeat b to the end. A count past the source's end is cut
    // short, so {3, 0, 5} moves only d and e. From -1, slot 0 still reads a and slot 1 takes
    // element 0. Writing at 7 fills the gap with zeros.
    struct {
        double from, to, count;
        const char* expected;
    } cases[] = {
        {1, 2, 3, "[a,b,b,c,d]"},
        {2, 1, 3, "[a,c,d,e,e]"},
        {0, 4, 3, "[a,b,c,d,a,b,c]"},
        {3, 0, 5, "[d,e,c,d,e]"},
        {-1, 0, 2, "[a,a,c,d,e]"},
        {0, 7, 1, "[a,b,c,d,e,0,0,a]"},
    };
    for (const auto& c : cases) {
        RValue array = Letters("abcde");
        RValue source;
        RValue_InitCopy(&source, &array);
        // Arguments run target, target index, source, source index, count. Source and target are
        // two values holding the same array object.
        Do(F_ArrayCopy, array, Num(c.to), source, Num(c.from), Num(c.count));
        EXPECT_EQ(Show(array), c.expected) << c.from << " to " << c.to;
        RValue_Release(&array);
    }
    RValue a = Letters("ab");
    RValue b = Letters("xyz");
    Do(F_ArrayCopy, a, Num(1), b, Num(0), Num(3));
    EXPECT_EQ(Show(a), "[a,x,y,z]");
    // The x would land at index -1 and is dropped, while the y lands at index 0. Nothing is
    // raised; the bad index is only recorded as pending, which the fixture clears.
    Do(F_ArrayCopy, a, Num(-1), b, Num(0), Num(2));
    EXPECT_EQ(Show(a), "[y,x,y,z]");
    EXPECT_TRUE(g_ArrayIndexError.pending);
    EXPECT_EQ(RaisedBy(F_ArrayCopy, a, Num(0), Num(1), Num(0), Num(1)), "array_copy :: argument 2 is not an array");
    EXPECT_EQ(RaisedBy(F_ArrayCopy, a, Num(0), b, Num(0)), "array_copy :: takes 5 arguments");
    RValue_Release(&a);
    RValue_Release(&b);
}

TEST_F(ArrayFixture, PushPopInsertDeleteAndResize)
{
    RValue a = Arr({});
    // One call takes any number of values and appends them in argument order.
    Do(F_ArrayPush, a, Num(1), Num(2), Num(3));
    EXPECT_EQ(Show(a), "[1,2,3]");
    RValue last = With(F_ArrayPop, a);
    EXPECT_EQ(Show(last), "3");
    EXPECT_EQ(Show(a), "[1,2]");
    RValue empty = Arr({});
    // Popping an empty array gives undefined instead of an error.
    EXPECT_EQ(Show(With(F_ArrayPop, empty)), "undefined");

    // Inserting at 4 into two elements pads with zeros up to that index. A delete count beyond the
    // end is cut short, a negative one deletes nothing, and deleting at an index equal to the
    // length is allowed and has no effect. A negative size empties the array.
    struct {
        const char* start;
        BuiltinFunction f;
        std::initializer_list<double> args;
        const char* expected;
    } edits[] = {
        {"ab", F_ArrayInsert, {1}, "[a,x,y,b]"},
        {"ab", F_ArrayInsert, {4}, "[a,b,0,0,x,y]"},
        {"ab", F_ArrayInsert, {0}, "[x,y,a,b]"},
        {"abc", F_ArrayDelete, {1, 100}, "[a]"},
        {"abc", F_ArrayDelete, {3, 1}, "[a,b,c]"},
        {"abc", F_ArrayDelete, {0, 1}, "[b,c]"},
        {"abc", F_ArrayDelete, {1, -5}, "[a,b,c]"},
        {"abc", F_ArrayResize, {1}, "[a]"},
        {"a", F_ArrayResize, {4}, "[a,0,0,0]"},
        {"abc", F_ArrayResize, {-5}, "[]"},
    };
    for (const auto& e : edits) {
        RValue array = Letters(e.start);
        std::vector<double> n(e.args);
        // An insert takes its index from the row and always adds "x" and "y"; the other edits use
        // the row's one or two numbers as they are.
        if (e.f == F_ArrayInsert)
            Do(e.f, array, Num(n[0]), S("x"), S("y"));
        else if (n.size() == 2)
            Do(e.f, array, Num(n[0]), Num(n[1]));
        else
            Do(e.f, array, Num(n[0]));
        EXPECT_EQ(Show(array), e.expected) << e.start << " " << n[0];
        RValue_Release(&array);
    }
    RValue abc = Letters("abc");
    // With three elements, index 4 raises although index 3 was accepted above: the bound is the
    // length itself.
    EXPECT_EQ(RaisedBy(F_ArrayDelete, abc, Num(4), Num(1)), "array_delete :: index is not within the array bounds");
    EXPECT_EQ(RaisedBy(F_ArrayDelete, abc, Num(-1), Num(1)), "array_delete :: base index cannot be negative");
    EXPECT_EQ(RaisedBy(F_ArrayInsert, abc, Num(-1), Num(1)), "array_insert :: base index cannot be negative");
    EXPECT_EQ(RaisedBy(F_ArrayResize, Num(1), Num(1)), "array_resize :: argument 0 is not an array");
    // The largest size allowed is 1 << 26, which is 67108864, so one more is refused. The check
    // after it confirms that the array kept its three elements.
    EXPECT_EQ(RaisedBy(F_ArrayResize, abc, Num((1 << 26) + 1)),
              "index out of bounds request 67108864 maximum size is 67108864");
    EXPECT_EQ(Show(abc), "[a,b,c]");
    // The flag is set directly on the array. It blocks sorting as well as resizing, even though a
    // sort keeps the length.
    abc.arr->m_arrayFlags |= ARRAY_FLAG_IMMUTABLE;
    EXPECT_EQ(RaisedBy(F_ArrayResize, abc, Num(1)), "Unable to resize an immutable array");
    EXPECT_EQ(RaisedBy(F_ArrayDelete, abc, Num(0), Num(1)), "Unable to resize an immutable array");
    EXPECT_EQ(RaisedBy(F_ArraySort, abc, V_Bool(true)), "Unable to resize an immutable array");
    EXPECT_EQ(Show(abc), "[a,b,c]");
    for (RValue* v : {&a, &last, &empty, &abc})
        RValue_Release(v);
}

namespace {

RValue g_other;  // an array the comparator sorts, or grows
// Counts comparator calls so that one of them can fail at a chosen call. It keeps running across
// sorts, so it must be zeroed before use.
int g_calls;

// Returns second minus first, so a positive result puts the larger number in front: for 3 and 5 it
// gives 2, and 5 comes first.
void Descending(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    g_calls++;
    result = Num(args[1].real - args[0].real);
}

// Runs a complete sort inside every comparison of the outer one, so any sort state kept in a
// single shared place would be overwritten halfway. Its answer is still the descending order.
void SortsAnother(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Do(F_ArraySort, g_other, V_Bool(true));
    Descending(result, self, other, argc, args);
}

// Appends to g_other on every comparison. When that is the array being sorted, its storage may
// move while the sort is running, so the sort cannot keep a pointer into it.
void PushesOnto(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Do(F_ArrayPush, g_other, Num(100), Num(200), Num(300));
    Descending(result, self, other, argc, args);
}

void Raises(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // The first two comparisons succeed and the third raises, so the error strikes when the sort
    // has started but cannot have finished.
    if (++g_calls == 3)
        RaiseError("comparator failed");
    result = Num(args[0].real - args[1].real);
    (void)self, (void)other, (void)argc;
}

// Wraps a native function as an object value, the form in which the sort builtin takes a
// comparator.
RValue Function(BuiltinFunction native)
{
    RValue f = V_Kind(VALUE_OBJECT);
    f.obj = JS_NewBuiltinFunction(native, 2, false);
    return f;
}

} // namespace

TEST_F(ArrayFixture, SortsByOrderOrComparatorWithoutMemoryErrors)
{
    RValue a = Arr({Num(3), Num(1), Num(2)});
    Do(F_ArraySort, a, V_Bool(true));
    EXPECT_EQ(Show(a), "[1,2,3]");
    Do(F_ArraySort, a, V_Bool(false));
    EXPECT_EQ(Show(a), "[3,2,1]");
    // A number serves as the order flag too: 1 sorts ascending, just as true does.
    Do(F_ArraySort, a, Num(1));
    EXPECT_EQ(Show(a), "[1,2,3]");
    Do(F_ArraySort, a, Function(Descending));
    EXPECT_EQ(Show(a), "[3,2,1]");
    EXPECT_EQ(RaisedBy(F_ArraySort, Num(1), V_Bool(true)), "array_sort :: argument 0 is not an array");

    RValue big = Arr({});
    // 17 and 40 share no factor, so this yields each number from 0 to 39 exactly once in mixed
    // order. Sorted in descending order, slot 0 must hold 39 and slot 39 must hold 0.
    for (int i = 0; i < 40; i++)
        Do(F_ArrayPush, big, Num((i * 17) % 40));
    g_other = Arr({Num(5), Num(4), Num(3), Num(2), Num(1)});
    // The outer array is sorted in descending order while each comparison sorts the other one in
    // ascending order; both results must be right.
    Do(F_ArraySort, big, Function(SortsAnother));
    EXPECT_EQ(Show(g_other), "[1,2,3,4,5]");
    EXPECT_EQ(Show(big.arr->m_items[0]), "39");
    EXPECT_EQ(Show(big.arr->m_items[39]), "0");
    // The global is about to be pointed at another array, so its reference is given back first.
    RValue_Release(&g_other);

    // The array grows under the sort: the sorted values land in its first slots, the pushes stay after.
    RValue_InitCopy(&g_other, &big);
    Do(F_ArraySort, big, Function(PushesOnto));
    // Each comparison adds 100, 200 and 300. Although these are larger than 39, they take no part
    // in the sort already under way, so slot 40 holds the first 100 pushed.
    EXPECT_GT(big.arr->m_length, 40);
    EXPECT_EQ(Show(big.arr->m_items[0]), "39");
    EXPECT_EQ(Show(big.arr->m_items[40]), "100");
    RValue_Release(&g_other);

    RValue c = Arr({Num(4), Num(2), Num(9), Num(1), Num(7)});
    // Earlier sorts have raised the counter, and without this reset it would never equal 3 during
    // the next sort.
    g_calls = 0;
    EXPECT_EQ(RaisedBy(F_ArraySort, c, Function(Raises)), "comparator failed");
    EXPECT_EQ(Show(c), "[4,2,9,1,7]") << "a failed sort leaves the array as it was";
    for (RValue* v : {&a, &big, &c})
        RValue_Release(v);
}
