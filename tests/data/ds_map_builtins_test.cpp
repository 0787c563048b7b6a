// The ds_map builtins: add, replace and set rules, nested marks, illegal keys, walking and arrays.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/rvalue.h"
#include "data/ds_map.h"
#include "ds_builtin_call.h"
#include "support/ds_values.h"

using namespace dstest;

namespace {

// Runs the ds_map builtins by name against the shared tables and checks results, stored values and
// nested ownership. Numbers come back as plain values, while strings and arrays come back holding
// a reference that the test releases. The nested tests rely on marks: a marked value ties another
// list or map to its parent, so destroying the parent destroys it too. The walking test checks
// that stepping key by key and asking for an array give one order.
struct DsMapBuiltins : DsTablesFixture {};

// Takes a value already fetched and checks that its kind is real. The check does not stop the
// test, so the number is returned even when the kind is wrong.
double Real(const RValue& v)
{
    EXPECT_EQ(RValue_Kind(&v), VALUE_REAL);
    return v.real;
}

} // namespace

TEST_F(DsMapBuiltins, AddReplaceAndSetResults)
{
    RValue m = R(CallReal("ds_map_create"));
    RValue a = V_String("a"), b = V_String("b"), c = V_String("c");
    EXPECT_EQ(CallReal("ds_map_add", {m, a, R(1)}), 1);
    EXPECT_EQ(CallReal("ds_map_add", {m, a, R(2)}), 0) << "a present key";
    EXPECT_EQ(CallReal("ds_map_find_value", {m, a}), 1) << "keeps its value";
    // Replace stores the value in both cases, and its result only tells whether the key was there
    // before: 1 for the present key, 0 for the new one.
    EXPECT_EQ(CallReal("ds_map_replace", {m, a, R(3)}), 1);
    EXPECT_EQ(CallReal("ds_map_find_value", {m, a}), 3);
    EXPECT_EQ(CallReal("ds_map_replace", {m, b, R(4)}), 0) << "a new key";
    EXPECT_EQ(CallReal("ds_map_find_value", {m, b}), 4);

    EXPECT_EQ(CallReal("ds_map_set_post", {m, a, R(5)}), 3) << "the previous value";
    EXPECT_EQ(CallReal("ds_map_set_post", {m, c, R(6)}), 6) << "an absent key gives the new value";
    EXPECT_EQ(CallReal("ds_map_set_pre", {m, c, R(7)}), 7);
    // A lookup of an absent key gives undefined and adds nothing, so the size stays at the three
    // text keys.
    RValue absent = Call("ds_map_find_value", {m, R(99)});
    EXPECT_TRUE(Builtin_GivesUndefined(absent));
    EXPECT_EQ(CallReal("ds_map_size", {m}), 3);

    // Decision: -0.0 and 0.0 are one key.
    EXPECT_EQ(CallReal("ds_map_add", {m, R(0.0), R(1)}), 1);
    // The two zeros have different bit patterns, so a key hashed from its raw bits would end up as
    // two entries.
    EXPECT_EQ(CallReal("ds_map_add", {m, R(-0.0), R(2)}), 0);
    EXPECT_EQ(CallReal("ds_map_find_value", {m, R(-0.0)}), 1);

    RValue_Release(&a);
    RValue_Release(&b);
    RValue_Release(&c);
}

TEST_F(DsMapBuiltins, NestedListsAndMaps)
{
    RValue m = R(CallReal("ds_map_create"));
    RValue l = R(CallReal("ds_list_create"));
    RValue k = V_String("k"), j = V_String("j"), n = V_String("n");
    // List 0 exists at this point, so the refusal is about the value's kind and not about a
    // missing list. The replace form below accepts the same int32 0 and marks it as a list.
    EXPECT_EQ(RaisedMessage([&] { Call("ds_map_add_list", {m, k, V_Int32(0)}); }), "Invalid list index for value")
        << "an int32 is no plain real";
    EXPECT_EQ(RaisedMessage([&] { Call("ds_map_add_list", {m, k, R(5)}); }), "Invalid list index for value");
    EXPECT_EQ(RaisedMessage([&] { Call("ds_map_add_map", {m, k, R(7)}); }), "Invalid map index for value");
    EXPECT_EQ(CallReal("ds_map_size", {m}), 0) << "nothing added";

    EXPECT_EQ(CallReal("ds_map_replace_list", {m, k, V_Int32(0)}), 0) << "replace reads any number";
    RValue found = Call("ds_map_find_value", {m, k});
    // The stored kind is int32 plus a mark. The raw comparison shows that a find hands back the
    // plain kind.
    EXPECT_EQ(found.kind, VALUE_INT32) << "without marks";
    RValue isList = Call("ds_map_is_list", {m, k});
    EXPECT_EQ(isList.real, 1);
    RValue isMap = Call("ds_map_is_map", {m, k});
    EXPECT_EQ(isMap.real, 0);

    // A map nested in itself would be reached again while it is being destroyed, so the call
    // refuses it.
    EXPECT_EQ(RaisedMessage([&] { Call("ds_map_replace_map", {m, j, m}); }), "Unable to use same map for replace");
    RValue inner = R(CallReal("ds_map_create"));
    EXPECT_EQ(CallReal("ds_map_add_map", {m, n, inner}), 1);

    Call("ds_map_destroy", {m});
    EXPECT_EQ(CallReal("ds_exists", {l, R(DS_KIND_LIST)}), 0) << "the marked list went with the map";
    EXPECT_EQ(CallReal("ds_exists", {inner, R(DS_KIND_MAP)}), 0);
    RValue_Release(&k);
    RValue_Release(&j);
    RValue_Release(&n);
}

TEST_F(DsMapBuiltins, IllegalKeyIsStoredUnderCatching)
{
    RValue m = R(CallReal("ds_map_create"));
    RValue vec = V_Kind(VALUE_VEC3);
    EXPECT_EQ(RaisedMessage([&] { Call("ds_map_set", {m, vec, R(1)}); }), "Illegal key type for ds_map");
    // Without catching, the raise leaves Set before anything is stored. Under catching the call
    // carries on after reporting the error, which is why the entry exists afterwards.
    CatchingScope catching;
    Call("ds_map_set", {m, vec, R(1)});
    EXPECT_TRUE(g_ErrorFlag);
    EXPECT_EQ(CallReal("ds_map_size", {m}), 1) << "stored anyway";
}

TEST_F(DsMapBuiltins, WalkingMatchesKeysToArray)
{
    RValue m = R(CallReal("ds_map_create"));
    for (int i = 0; i < 40; ++i) {
        RValue key = V_String(("key" + std::to_string(i)).c_str());
        Call("ds_map_add", {m, key, R(i)});
        RValue_Release(&key);
    }
    RValue keys = Call("ds_map_keys_to_array", {m});
    ASSERT_EQ(RValue_Kind(&keys), VALUE_ARRAY);
    ASSERT_EQ(keys.arr->m_length, 40);

    std::vector<std::string> walked;
    RValue key = Call("ds_map_find_first", {m});
    while (RValue_Kind(&key) == VALUE_STRING) {
        walked.push_back(Text(key));
        // The next key is looked up from the current one, so the current one may be released only
        // after this call.
        RValue next = Call("ds_map_find_next", {m, key});
        RValue_Release(&key);
        key = next;
    }
    EXPECT_TRUE(Builtin_GivesUndefined(key)) << "after the last key";
    ASSERT_EQ(walked.size(), 40u);
    EXPECT_EQ(std::set<std::string>(walked.begin(), walked.end()).size(), 40u) << "each key once";
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(walked[i], Text(keys.arr->m_items[i])) << i;
    RValue last = Call("ds_map_find_last", {m});
    EXPECT_EQ(Text(last), walked.back());
    RValue previous = Call("ds_map_find_previous", {m, last});
    // With 40 keys the last is at 39, so the one before it is at 38.
    EXPECT_EQ(Text(previous), walked[38]);
    RValue_Release(&last);
    RValue_Release(&previous);
    RValue_Release(&keys);

    // Appending into a given array from its length on.
    RValue given = V_Kind(VALUE_UNDEFINED);
    // Assigning at position 1 turns the undefined value into an array of length 2. The 40 map
    // values are appended from position 2, which gives the 42 expected below.
    RValue_AssignAt(&given, &m, nullptr, 1);
    RValue values = Call("ds_map_values_to_array", {m, given});
    ASSERT_EQ(RValue_Kind(&values), VALUE_ARRAY);
    EXPECT_EQ(values.arr->m_length, 42);
    EXPECT_EQ(RValue_Kind(&values.arr->m_items[2]), VALUE_REAL);
    RValue_Release(&values);
    RValue_Release(&given);

    RValue notArray = V_String("x");
    EXPECT_EQ(RaisedMessage([&] { Call("ds_map_keys_to_array", {m, notArray}); }), "expected array got string\n");
    CatchingScope catching;
    // Under catching the argument that is no array is left aside and a new array is filled from
    // position 0, so its length is 40 exactly.
    RValue fresh = Call("ds_map_keys_to_array", {m, notArray});
    ASSERT_EQ(RValue_Kind(&fresh), VALUE_ARRAY) << "a new array from position 0";
    EXPECT_EQ(fresh.arr->m_length, 40);
    RValue_Release(&fresh);
    RValue_Release(&notArray);
}

TEST_F(DsMapBuiltins, CopyClearTextAndBuckets)
{
    RValue m = R(CallReal("ds_map_create", {R(16)}));
    // The argument asks for 16 buckets; the mask is one less, so hash & 15 picks the bucket.
    EXPECT_EQ(DsMap_Get(static_cast<int32_t>(m.real))->m_table->mask, 15);
    RValue a = V_String("a");
    Call("ds_map_add", {m, a, R(1)});
    RValue copy = R(CallReal("ds_map_create"));
    Call("ds_map_copy", {copy, m});
    EXPECT_EQ(CallReal("ds_map_find_value", {copy, a}), 1);
    RValue text = Call("ds_map_write", {m});
    Call("ds_map_clear", {copy});
    EXPECT_EQ(CallReal("ds_map_empty", {copy}), 1);
    Call("ds_map_read", {copy, text});
    EXPECT_EQ(CallReal("ds_map_find_value", {copy, a}), 1);
    RValue exists = Call("ds_map_exists", {copy, a});
    // This answer has the real kind, unlike the bool that ds_list_is_map returns.
    EXPECT_EQ(Real(exists), 1);
    Call("ds_map_delete", {copy, a});
    EXPECT_EQ(CallReal("ds_map_exists", {copy, a}), 0);
    RValue_Release(&text);
    RValue_Release(&a);
}
