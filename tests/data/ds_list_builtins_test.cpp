// The ds builtins of handles and lists: slots, the bad-index table, appends, inserts, sets, marks, finds.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/rvalue.h"
#include "data/ds_list.h"
#include "data/ds_map.h"
#include "ds_builtin_call.h"
#include "support/ds_values.h"

using namespace dstest;

namespace {

// Calls the ds list builtins by name, as a script would, and checks their returned values, error
// text and effect on the shared handle tables. Handles are plain numbers here: a create returns
// one, later calls pass it back, and the value stays tied to a table slot until destroyed. Several
// tests expect the first list they create to be handle 0, so each needs to start from empty
// tables. The fixture also puts g_DsPrecision back after each test, because ds_set_precision
// changes it for the whole process.
struct DsListBuiltins : DsTablesFixture {
    // Read while the fixture object is built, before the test body runs, so it holds the precision
    // from before any ds_set_precision call in that test.
    double savedPrecision = g_DsPrecision;
    void TearDown() override
    {
        g_DsPrecision = savedPrecision;
        DsTablesFixture::TearDown();
    }
};

} // namespace

TEST_F(DsListBuiltins, HandlesReuseTheLowestSlotAndGrowBy16)
{
    EXPECT_EQ(CallReal("ds_list_create"), 0);
    EXPECT_EQ(CallReal("ds_list_create"), 1);
    EXPECT_EQ(CallReal("ds_list_create"), 2);
    // Frees slot 1 while 0 and 2 stay live. The next create must take 1 again, and only then does
    // numbering go on at 3.
    Call("ds_list_destroy", {R(1)});
    EXPECT_EQ(CallReal("ds_list_create"), 1);
    EXPECT_EQ(CallReal("ds_list_create"), 3);
    // Handles 4 to 15 bring the live lists to sixteen, which fills the table exactly: capacity is
    // still 16 here, and the next create, handle 16, is the one that takes it to 32.
    for (int i = 4; i < 16; ++i)
        CallReal("ds_list_create");
    EXPECT_EQ(g_DsLists.capacity, 16);
    EXPECT_EQ(CallReal("ds_list_create"), 16);
    EXPECT_EQ(g_DsLists.capacity, 32);

    // Destroy is the exception to the bad-index rule: a handle that is already gone raises
    // nothing, for lists and maps alike. That is why neither destroy builtin has a row in
    // BadIndexTable.
    EXPECT_EQ(RaisedMessage([] { Call("ds_list_destroy", {R(16)}); }), "");
    EXPECT_EQ(RaisedMessage([] { Call("ds_list_destroy", {R(16)}); }), "") << "a repeated destroy does nothing";
    double m = CallReal("ds_map_create");
    Call("ds_map_destroy", {R(m)});
    EXPECT_EQ(RaisedMessage([&] { Call("ds_map_destroy", {R(m)}); }), "");
}

TEST_F(DsListBuiltins, ExistsNeverRaises)
{
    // The kind argument is written as the bare number for a list. The same handle 0 gives 0, then
    // 1, then 0 again as the list is created and destroyed, and an unused or negative handle also
    // answers 0.
    RValue list = V_Real(2);
    EXPECT_EQ(CallReal("ds_exists", {R(0), list}), 0) << "no list yet";
    CallReal("ds_list_create");
    EXPECT_EQ(CallReal("ds_exists", {R(0), list}), 1);
    EXPECT_EQ(CallReal("ds_exists", {R(0), R(7)}), 0);
    EXPECT_EQ(CallReal("ds_exists", {R(-1), R(DS_KIND_MAP)}), 0);
    Call("ds_list_destroy", {R(0)});
    EXPECT_EQ(CallReal("ds_exists", {R(0), list}), 0);
}

// Every list and map builtin that takes an index refuses the count and -1 with one message and,
// under error catching, hands back its default.
TEST_F(DsListBuiltins, BadIndexTable)
{
    struct Row {
        const char* name;
        int argc;
        double defaultReal; // NAN: undefined
    };
    // Defaults differ even between sister builtins, so each row states its own: ds_list_size gives
    // 0 but ds_map_size gives undefined, and the two list mark builtins give -1. A new builtin
    // that takes an index needs a row here with its argument count.
    const Row rows[] = {
        {"ds_list_clear", 1, NAN},          {"ds_list_copy", 2, NAN},         {"ds_list_size", 1, 0},
        {"ds_list_empty", 1, NAN},          {"ds_list_add", 2, NAN},          {"ds_list_insert", 3, NAN},
        {"ds_list_replace", 3, NAN},        {"ds_list_delete", 2, NAN},       {"ds_list_find_index", 2, NAN},
        {"ds_list_find_value", 2, NAN},     {"ds_list_is_map", 2, NAN},       {"ds_list_is_list", 2, NAN},
        {"ds_list_mark_as_list", 2, -1},    {"ds_list_mark_as_map", 2, -1},   {"ds_list_sort", 2, NAN},
        {"ds_list_shuffle", 1, NAN},        {"ds_list_write", 1, NAN},        {"ds_list_read", 2, NAN},
        {"ds_list_set", 3, NAN},            {"ds_list_set_post", 3, NAN},     {"ds_list_set_pre", 3, NAN},
        {"ds_map_clear", 1, NAN},           {"ds_map_copy", 2, NAN},          {"ds_map_size", 1, NAN},
        {"ds_map_empty", 1, NAN},           {"ds_map_add", 3, 0},             {"ds_map_set", 3, NAN},
        {"ds_map_set_pre", 3, 0},           {"ds_map_set_post", 3, NAN},      {"ds_map_add_list", 3, 0},
        {"ds_map_add_map", 3, 0},           {"ds_map_replace", 3, 0},         {"ds_map_replace_list", 3, 0},
        {"ds_map_replace_map", 3, 0},       {"ds_map_delete", 2, NAN},        {"ds_map_exists", 2, NAN},
        {"ds_map_keys_to_array", 1, NAN},   {"ds_map_values_to_array", 1, NAN}, {"ds_map_find_value", 2, NAN},
        {"ds_map_is_map", 2, NAN},          {"ds_map_is_list", 2, NAN},       {"ds_map_find_previous", 2, NAN},
        {"ds_map_find_next", 2, NAN},       {"ds_map_find_first", 1, NAN},    {"ds_map_find_last", 1, NAN},
        {"ds_map_write", 1, NAN},           {"ds_map_read", 2, NAN},
    };
    // One live list and map each, so the count is 1 and index 1 names nothing; argument 2 is 0
    // (ds_map_set_pre hands it back).
    CallReal("ds_list_create");
    CallReal("ds_map_create");
    RValue text = V_String("");
    for (const Row& row : rows) {
        for (double index : {1.0, -1.0}) {
            // Rows share one array of three arguments, and argc decides how many of them the
            // builtin is told about. The two read builtins get a string as argument 2 instead of
            // the number.
            RValue args[3] = {R(index), R(0), R(0)};
            if (std::string(row.name) == "ds_list_read" || std::string(row.name) == "ds_map_read")
                args[1] = text;
            // Stops the test on a name that is not registered, before its index is used for a
            // call.
            ASSERT_TRUE(Builtin(row.name));
            int32_t at = Builtin_Index(row.name);
            EXPECT_EQ(Raised([&] {
                RValue result = Builtin_CallIndex(at, row.argc, args);
                RValue_Release(&result);
            }),
                      "Data structure with index does not exist.")
                << row.name << " " << index;
            // The same call runs twice. The first run, above, must raise; this one runs under
            // catching, where the call returns and its default can be inspected. The scope ends
            // with each pass of the loop, so the next row's first call raises again.
            CatchingScope catching;
            RValue result = Builtin_CallIndex(at, row.argc, args);
            EXPECT_TRUE(g_ErrorFlag) << row.name;
            // NaN compares unequal even to itself, so the undefined rows have to be picked out
            // with isnan and not by comparing result.real.
            if (std::isnan(row.defaultReal)) {
                EXPECT_TRUE(Builtin_GivesUndefined(result)) << row.name;
            } else {
                EXPECT_EQ(RValue_Kind(&result), VALUE_REAL) << row.name;
                EXPECT_EQ(result.real, row.defaultReal) << row.name;
            }
            RValue_Release(&result);
        }
    }
    RValue_Release(&text);
}

TEST_F(DsListBuiltins, AddInsertAndSetPositions)
{
    RValue l = R(CallReal("ds_list_create"));
    Call("ds_list_add", {l, R(1), R(2), R(3)});
    EXPECT_EQ(CallReal("ds_list_size", {l}), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(CallReal("ds_list_find_value", {l, R(i)}), i + 1);
    // The message is the one used for a bad handle, although the list exists: a call with too few
    // arguments reports the same text.
    EXPECT_EQ(RaisedMessage([&] { Call("ds_list_add", {l}); }), "Data structure with index does not exist.")
        << "a valid list and no value";

    // The size is 3, so position 3 appends and the size becomes 4. Position 5 is then one beyond
    // the last place an insert accepts, which would be 4, and the list stays as it was.
    Call("ds_list_insert", {l, R(3), R(9)});
    EXPECT_EQ(CallReal("ds_list_find_value", {l, R(3)}), 9) << "insert at the size appends";
    Call("ds_list_insert", {l, R(5), R(7)});
    EXPECT_EQ(CallReal("ds_list_size", {l}), 4) << "at size + 1 nothing happens";

    // The post form returns what the slot held before the store: position 2 held 3 and now holds
    // 30.
    RValue post = Call("ds_list_set_post", {l, R(2), R(30)});
    EXPECT_EQ(RValue_Kind(&post), VALUE_REAL);
    EXPECT_EQ(post.real, 3) << "the previous item";
    EXPECT_EQ(CallReal("ds_list_find_value", {l, R(2)}), 30);

    RValue fresh = R(CallReal("ds_list_create"));
    // Setting position 5 of an empty list makes six items, with positions 0 to 4 filled with the
    // number 0. Position 6 is the first one outside and reads undefined.
    Call("ds_list_set", {fresh, R(5), R(8)});
    EXPECT_EQ(CallReal("ds_list_size", {fresh}), 6);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(CallReal("ds_list_find_value", {fresh, R(i)}), 0) << i;
    RValue outside = Call("ds_list_find_value", {fresh, R(6)});
    EXPECT_TRUE(Builtin_GivesUndefined(outside));
}

// A set past the end skips slots: those a clear emptied read undefined, the one a delete freed reads 0.
TEST_F(DsListBuiltins, SlotsSkippedBySetKeepWhatTheirRoomHeld)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*before)(const RValue& list);
        double skipped[3]; // what positions 0 to 2 read; NaN for undefined
    };
    const Case cases[] = {
        {"after a clear", [](const RValue& l) { Call("ds_list_clear", {l}); }, {NAN, NAN, NAN}},
        {"after deleting the last item",
         [](const RValue& l) {
             // The clear leaves the old slots undefined, the three adds fill positions 0 to 2
             // again, and the delete turns slot 2 into the number 0. The size is then 2, so the
             // set at 3 skips only slot 2 and the row expects 5, 6, 0.
             Call("ds_list_clear", {l});
             Call("ds_list_add", {l, R(5), R(6), R(7)});
             Call("ds_list_delete", {l, R(2)});
         },
         {5, 6, 0}},
    };
    for (const Case& c : cases) {
        RValue l = R(CallReal("ds_list_create"));
        // Four adds use slots 0 to 3 within the first 16, so the later set at position 3 needs no
        // new storage and exposes what the old slots still hold.
        Call("ds_list_add", {l, R(1), R(2), R(3), R(4)});
        c.before(l);
        Call("ds_list_set", {l, R(3), R(9)});
        EXPECT_EQ(CallReal("ds_list_size", {l}), 4) << c.name;
        for (int i = 0; i < 3; ++i) {
            RValue item = Call("ds_list_find_value", {l, R(i)});
            if (std::isnan(c.skipped[i])) {
                EXPECT_EQ(RValue_Kind(&item), VALUE_UNDEFINED) << c.name << " position " << i;
            } else {
                EXPECT_EQ(RValue_Kind(&item), VALUE_REAL) << c.name << " position " << i;
                EXPECT_EQ(item.real, c.skipped[i]) << c.name << " position " << i;
            }
        }
        EXPECT_EQ(CallReal("ds_list_find_value", {l, R(3)}), 9) << c.name;
    }
}

// Negative and huge positions: ds_list_set logs, its pre and post forms raise; nothing is stored,
// and positions near 2^31 no longer wrap the 32-bit growth.
TEST_F(DsListBuiltins, RefusedSetPositions)
{
    RValue l = R(CallReal("ds_list_create"));
    struct Case {
        double position;
        const char* logged;
        const char* raised;
    };
    // A set past the end asks for position + 17 slots. For 2147483630 that is exactly 2147483647,
    // the last 32-bit value, and for 2147483647 it lies beyond it; 67108864 is 2^26. The 0 in the
    // logged text is the list's handle, and the newline belongs to both texts.
    const Case cases[] = {
        {-1, "LIST 0 index is negative (-1)\n", "DS_LIST index is negative (-1)\n"},
        {67108864, "LIST 0 index is too large (67108864)\n", "DS_LIST index is too large (67108864)\n"},
        {2147483647, "LIST 0 index is too large (2147483647)\n", "DS_LIST index is too large (2147483647)\n"},
        {2147483630, "LIST 0 index is too large (2147483630)\n", "DS_LIST index is too large (2147483630)\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Captured([&] { Call("ds_list_set", {l, R(c.position), R(1)}); }), c.logged);
        EXPECT_EQ(RaisedMessage([&] { Call("ds_list_set_post", {l, R(c.position), R(1)}); }), c.raised);
        EXPECT_EQ(RaisedMessage([&] { Call("ds_list_set_pre", {l, R(c.position), R(1)}); }), c.raised);
        // Under catching the pre form still hands back argument 2, even though the store was
        // refused. The value 4 differs from the 1 passed before, so the result must come from this
        // call.
        CatchingScope catching;
        RValue pre = Call("ds_list_set_pre", {l, R(c.position), R(4)});
        EXPECT_EQ(RValue_Kind(&pre), VALUE_REAL) << "argument 2 all the same";
        EXPECT_EQ(pre.real, 4);
    }
    // Sixteen refused calls, four for each position, must leave the list without a single item.
    EXPECT_EQ(CallReal("ds_list_size", {l}), 0);
}

TEST_F(DsListBuiltins, MarksOwnTheNestedMap)
{
    RValue l = R(CallReal("ds_list_create"));
    RValue m = R(CallReal("ds_map_create"));
    // The map's handle goes in as an ordinary number. Only the mark set further down ties the
    // map's lifetime to the list.
    Call("ds_list_add", {l, m});
    RValue past = Call("ds_list_mark_as_map", {l, R(1)});
    EXPECT_EQ(RValue_Kind(&past), VALUE_REAL);
    EXPECT_EQ(past.real, -1) << "past the end, without an error";

    RValue marked = Call("ds_list_mark_as_map", {l, R(0)});
    // Compares the raw kind and not RValue_Kind, because a mark is an extra bit kept in the kind
    // field. This check fails if the stored item's mark leaks into the returned copy.
    EXPECT_EQ(marked.kind, VALUE_REAL) << "a copy without marks";
    RValue found = Call("ds_list_find_value", {l, R(0)});
    EXPECT_EQ(found.kind, VALUE_REAL) << "the plain number";
    EXPECT_EQ(found.real, m.real);
    RValue isMap = Call("ds_list_is_map", {l, R(0)});
    EXPECT_EQ(RValue_Kind(&isMap), VALUE_BOOL);
    EXPECT_EQ(isMap.real, 1);
    RValue isList = Call("ds_list_is_list", {l, R(0)});
    EXPECT_EQ(isList.real, 0);

    // Destroying the list destroys the map its marked item names, so the map needs no destroy of
    // its own.
    Call("ds_list_destroy", {l});
    EXPECT_EQ(CallReal("ds_exists", {m, R(DS_KIND_MAP)}), 0) << "the map went with the list";
}

TEST_F(DsListBuiltins, FindIndexUsesThePrecision)
{
    RValue l = R(CallReal("ds_list_create"));
    Call("ds_list_add", {l, R(7), R(1), R(1)});
    EXPECT_EQ(CallReal("ds_list_find_index", {l, R(1)}), 1) << "the lower of two";
    EXPECT_EQ(CallReal("ds_list_find_index", {l, R(1.4)}), -1);
    // The sign is dropped, so -0.5 sets a tolerance of 0.5. The bound is inclusive: 1.5 is 0.5
    // away from the item 1 and matches at position 1, while 1.6 is 0.6 away and gives -1.
    Call("ds_set_precision", {R(-0.5)});
    EXPECT_EQ(g_DsPrecision, 0.5);
    EXPECT_EQ(CallReal("ds_list_find_index", {l, R(1.4)}), 1);
    EXPECT_EQ(CallReal("ds_list_find_index", {l, R(1.5)}), 1);
    EXPECT_EQ(CallReal("ds_list_find_index", {l, R(1.6)}), -1);
}

TEST_F(DsListBuiltins, SortShuffleCopyAndText)
{
    RValue l = R(CallReal("ds_list_create"));
    Call("ds_list_add", {l, R(3), R(1), R(2)});
    // A second argument of 0 sorts downwards: 3, 1, 2 becomes 3, 2, 1, so position i holds 3 - i.
    Call("ds_list_sort", {l, R(0)});
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(CallReal("ds_list_find_value", {l, R(i)}), 3 - i);

    RValue copy = R(CallReal("ds_list_create"));
    // The destination comes first and the source second.
    Call("ds_list_copy", {copy, l});
    EXPECT_EQ(CallReal("ds_list_size", {copy}), 3);

    RValue text = Call("ds_list_write", {l});
    ASSERT_EQ(RValue_Kind(&text), VALUE_STRING);
    // Emptying the copy first shows that the items come from the text. Position 2 then reads 1,
    // the smallest number, so the sorted order survives the round trip.
    Call("ds_list_clear", {copy});
    EXPECT_EQ(CallReal("ds_list_empty", {copy}), 1);
    Call("ds_list_read", {copy, text});
    EXPECT_EQ(CallReal("ds_list_size", {copy}), 3);
    EXPECT_EQ(CallReal("ds_list_find_value", {copy, R(2)}), 1);
    RValue_Release(&text);

    RValue one = R(CallReal("ds_list_create"));
    Call("ds_list_add", {one, R(5)});
    Call("ds_list_shuffle", {one});
    EXPECT_EQ(CallReal("ds_list_find_value", {one, R(0)}), 5);
}
