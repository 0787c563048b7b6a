// The ds_stack, ds_queue and ds_priority builtins: order of removal, empty results, errors, direct entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/ds_direct.h"
#include "ds_builtin_call.h"
#include "support/ds_values.h"
#include "support/builtin_calls.h"

using namespace dstest;

namespace {

// Runs the stack, queue and priority builtins by name, the way a script call would, and compares
// their results as short texts. Each test creates its containers through the builtins, passes the
// returned index back in as the first argument, and reads results through Shown, which also
// releases them. Errors are caught as messages, so a bad index and an empty container can be told
// apart. One test goes through the direct stack entries, and the last walks the builtin table
// itself to cover every function of the three families.
struct DsSequenceBuiltins : DsTablesFixture {};

// The result as a number, or "undefined", or its kind.
std::string Shown(RValue v)
{
    // Numbers are cut to whole ones, so 2.5 would show as "2"; the tests here use whole numbers
    // only. A kind with no text of its own shows its code, which makes a surprising result
    // readable in the failure.
    std::string text = RValue_Kind(&v) == VALUE_REAL        ? std::to_string(static_cast<int>(v.real))
                       : Builtin_GivesUndefined(v)          ? "undefined"
                       : RValue_Kind(&v) == VALUE_STRING    ? Text(v)
                                                            : "kind " + std::to_string(RValue_Kind(&v));
    // Released only after the text is built, since a string's characters belong to the value. The
    // caller must not use the result again.
    RValue_Release(&v);
    return text;
}

// The three families raise this same text, so one constant serves every bad index check below.
constexpr const char* MISSING = "Data structure with index does not exist.";

} // namespace

TEST_F(DsSequenceBuiltins, StackPopsInReverse)
{
    RValue s = R(CallReal("ds_stack_create"));
    Call("ds_stack_push", {s, R(1), R(2)});
    Call("ds_stack_push", {s, R(3)});
    EXPECT_EQ(CallReal("ds_stack_size", {s}), 3);
    EXPECT_EQ(Shown(Call("ds_stack_top", {s})), "3");
    std::string popped;
    // Four pops for three values: the last one finds the stack empty and gives undefined without
    // raising.
    for (int i = 0; i < 4; ++i)
        popped += Shown(Call("ds_stack_pop", {s})) + " ";
    EXPECT_EQ(popped, "3 2 1 undefined ");
    EXPECT_EQ(Shown(Call("ds_stack_top", {s})), "undefined");
    EXPECT_EQ(CallReal("ds_stack_empty", {s}), 1);

    // A push with no value raises the missing index error even though the stack exists; the
    // enqueue builtin stays silent in the same case.
    EXPECT_EQ(RaisedMessage([&] { Call("ds_stack_push", {s}); }), MISSING) << "the index alone";
    EXPECT_EQ(CallReal("ds_stack_size", {s}), 0);

    Call("ds_stack_push", {s, R(4), R(5)});
    RValue copy = R(CallReal("ds_stack_create"));
    Call("ds_stack_copy", {copy, s});
    RValue text = Call("ds_stack_write", {copy});
    RValue read = R(CallReal("ds_stack_create"));
    // The contents go from s to copy, then to text, then to read. Popping 5 before 4 at the end
    // shows that neither step reversed the order.
    Call("ds_stack_read", {read, text});
    RValue_Release(&text);
    EXPECT_EQ(Shown(Call("ds_stack_pop", {read})), "5");
    EXPECT_EQ(Shown(Call("ds_stack_pop", {read})), "4");
    // Clearing the source must leave the copy with its two values.
    Call("ds_stack_clear", {s});
    EXPECT_EQ(CallReal("ds_stack_size", {s}), 0);
    EXPECT_EQ(CallReal("ds_stack_size", {copy}), 2);

    Call("ds_stack_destroy", {s});
    EXPECT_EQ(RaisedMessage([&] { Call("ds_stack_destroy", {s}); }), MISSING) << "a second destroy";
}

TEST_F(DsSequenceBuiltins, StackDirectEntriesMatchTheBuiltins)
{
    RValue s = R(CallReal("ds_stack_create"));
    RValue one = R(1), two = R(2);
    // The direct push takes pointers, with the index first and the values after it; its count
    // includes the index, so 3 means two values.
    RValue* values[] = {&s, &one, &two};
    F_DsStackPush(3, values);
    EXPECT_EQ(CallReal("ds_stack_size", {s}), 2);
    EXPECT_EQ(RaisedMessage([&] { F_DsStackPush(1, values); }), MISSING);
    // The direct pop takes a bare index; 0 is the stack created at the top of this test.
    RValue* popped = F_DsStackPop(0);
    ASSERT_NE(popped, nullptr);
    EXPECT_EQ(Shown(*popped), "2");
    EXPECT_EQ(Shown(*F_DsStackPop(0)), "1");
    // An empty stack gives a pointer to an undefined value, not null; null is kept for a bad index
    // when the error does not throw.
    RValue* empty = F_DsStackPop(0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(RValue_Kind(empty), VALUE_UNDEFINED);
    RValue* bad = reinterpret_cast<RValue*>(1);
    EXPECT_EQ(RaisedMessage([&] { bad = F_DsStackPop(5); }), MISSING);
    // From here to the end of the test a bad index returns to the caller: the pop gives null and
    // the push comes back with g_ErrorFlag set.
    CatchingScope catching;
    EXPECT_EQ(F_DsStackPop(5), nullptr);
    RValue badIndex = R(5);
    RValue* badValues[] = {&badIndex, &one};
    F_DsStackPush(2, badValues);
    EXPECT_TRUE(g_ErrorFlag);
}

TEST_F(DsSequenceBuiltins, QueueTakesFromTheFront)
{
    RValue q = R(CallReal("ds_queue_create"));
    Call("ds_queue_enqueue", {q, R(1), R(2), R(3)});
    EXPECT_EQ(Shown(Call("ds_queue_dequeue", {q})), "1");
    EXPECT_EQ(Shown(Call("ds_queue_tail", {q})), "3");
    EXPECT_EQ(Shown(Call("ds_queue_head", {q})), "2");
    EXPECT_EQ(CallReal("ds_queue_size", {q}), 2);
    // An empty message means nothing was raised, and the size check after it shows that nothing
    // was added either.
    EXPECT_EQ(RaisedMessage([&] { Call("ds_queue_enqueue", {q}); }), "") << "the index alone is silent";
    EXPECT_EQ(CallReal("ds_queue_size", {q}), 2);

    RValue text = Call("ds_queue_write", {q});
    RValue read = R(CallReal("ds_queue_create"));
    Call("ds_queue_read", {read, text});
    RValue_Release(&text);
    EXPECT_EQ(Shown(Call("ds_queue_dequeue", {read})), "2");
    // Copied from q after the dequeue on read, so a head of 2 also shows that read had its own
    // entries.
    RValue copy = R(CallReal("ds_queue_create"));
    Call("ds_queue_copy", {copy, q});
    EXPECT_EQ(Shown(Call("ds_queue_head", {copy})), "2");

    Call("ds_queue_clear", {q});
    EXPECT_EQ(CallReal("ds_queue_empty", {q}), 1);
    // All three ways of looking at an empty queue agree on undefined, and none of them raises.
    for (const char* name : {"ds_queue_dequeue", "ds_queue_head", "ds_queue_tail"})
        EXPECT_EQ(Shown(Call(name, {q})), "undefined") << name;
    Call("ds_queue_destroy", {q});
    EXPECT_EQ(RaisedMessage([&] { Call("ds_queue_destroy", {q}); }), MISSING);
}

TEST_F(DsSequenceBuiltins, QueueKeepsOrderThroughCompaction)
{
    RValue q = R(CallReal("ds_queue_create"));
    // Forty entries and more than twenty removals are enough to make the queue move its remaining
    // entries to the front. The 21st dequeue does that, so its result, 21, has to survive the
    // move, and the tail must still be 40.
    for (int i = 1; i <= 40; ++i)
        Call("ds_queue_enqueue", {q, R(i)});
    for (int i = 1; i <= 20; ++i)
        ASSERT_EQ(Shown(Call("ds_queue_dequeue", {q})), std::to_string(i));
    EXPECT_EQ(CallReal("ds_queue_size", {q}), 20);
    EXPECT_EQ(Shown(Call("ds_queue_dequeue", {q})), "21");
    EXPECT_EQ(Shown(Call("ds_queue_tail", {q})), "40");
}

TEST_F(DsSequenceBuiltins, PriorityTiesFollowStorageOrder)
{
    RValue a = V_String("a"), b = V_String("b"), c = V_String("c");
    struct Case {
        double pa, pb, pc;
        const char* find;     // find_min or find_max
        const char* first;    // its answer before
        const char* remove;   // the removal
        const char* removed;  // what it returns
        const char* after;    // the find's answer after
    };
    // Ties go to the entry stored first, and a removal moves the last entry into the hole. In the
    // second row b and c tie at 1 and b is found first; deleting a moves c into slot 0, ahead of
    // b, so the same find then answers c. In the other rows b itself is removed and c is the one
    // left with that priority.
    const Case cases[] = {
        {5, 1, 1, "ds_priority_find_min", "b", "ds_priority_delete_min", "b", "c"},
        {0, 1, 1, "ds_priority_find_max", "b", "ds_priority_delete_min", "a", "c"},
        {0, 1, 1, "ds_priority_find_max", "b", "ds_priority_delete_max", "b", "c"},
    };
    for (const Case& k : cases) {
        RValue p = R(CallReal("ds_priority_create"));
        Call("ds_priority_add", {p, a, R(k.pa)});
        Call("ds_priority_add", {p, b, R(k.pb)});
        Call("ds_priority_add", {p, c, R(k.pc)});
        EXPECT_EQ(Shown(Call(k.find, {p})), k.first) << k.find;
        EXPECT_EQ(Shown(Call(k.remove, {p})), k.removed) << k.remove;
        EXPECT_EQ(Shown(Call(k.find, {p})), k.after) << k.find << " after " << k.remove;
        EXPECT_EQ(CallReal("ds_priority_size", {p}), 2);
        Call("ds_priority_destroy", {p});
    }

    RValue p = R(CallReal("ds_priority_create"));
    // On an empty queue the removals give 0 while the finds give undefined.
    EXPECT_EQ(Shown(Call("ds_priority_delete_max", {p})), "0");
    EXPECT_EQ(Shown(Call("ds_priority_delete_min", {p})), "0");
    EXPECT_EQ(Shown(Call("ds_priority_find_max", {p})), "undefined");
    EXPECT_EQ(Shown(Call("ds_priority_find_min", {p})), "undefined");
    EXPECT_EQ(CallReal("ds_priority_empty", {p}), 1);

    Call("ds_priority_add", {p, a, R(3)});
    Call("ds_priority_add", {p, b, R(4)});
    // c was never added, so the change must neither store it nor disturb the others.
    Call("ds_priority_change_priority", {p, c, R(9)});
    EXPECT_EQ(Shown(Call("ds_priority_find_priority", {p, c})), "undefined") << "an absent value changes nothing";
    // Raising a from 3 to 9 takes it past b at 4, which the find_max below confirms.
    Call("ds_priority_change_priority", {p, a, R(9)});
    EXPECT_EQ(Shown(Call("ds_priority_find_priority", {p, a})), "9");
    EXPECT_EQ(Shown(Call("ds_priority_find_max", {p})), "a");
    Call("ds_priority_delete_value", {p, a});
    EXPECT_EQ(Shown(Call("ds_priority_find_max", {p})), "b");

    RValue text = Call("ds_priority_write", {p});
    RValue read = R(CallReal("ds_priority_create"));
    Call("ds_priority_read", {read, text});
    RValue_Release(&text);
    EXPECT_EQ(Shown(Call("ds_priority_find_priority", {read, b})), "4");
    RValue copy = R(CallReal("ds_priority_create"));
    Call("ds_priority_copy", {copy, p});
    EXPECT_EQ(CallReal("ds_priority_size", {copy}), 1);
    Call("ds_priority_clear", {p});
    EXPECT_EQ(CallReal("ds_priority_size", {p}), 0);
    Call("ds_priority_destroy", {p});
    EXPECT_EQ(RaisedMessage([&] { Call("ds_priority_destroy", {p}); }), MISSING);
    RValue_Release(&a);
    RValue_Release(&b);
    RValue_Release(&c);
}

// Every builtin of the three kinds that takes an index refuses the count and -1.
TEST_F(DsSequenceBuiltins, BadIndexRaisesInEveryBuiltin)
{
    // With one container of each kind, 0 is the only valid index, so the 1 and -1 used below lie
    // just outside on either side.
    CallReal("ds_stack_create");
    CallReal("ds_queue_create");
    CallReal("ds_priority_create");
    RValue text = V_String("");
    Builtin("ds_stack_create");
    int checked = 0;
    // Walking the table, and not a written list, brings in a newly added builtin without a change
    // here.
    for (int32_t i = 0; i < g_BuiltinFunctions.count; ++i) {
        std::string name = g_BuiltinFunctions.rows[i].name;
        bool family = name.rfind("ds_stack_", 0) == 0 || name.rfind("ds_queue_", 0) == 0 ||
                      name.rfind("ds_priority_", 0) == 0;
        // The create functions take no index, so they have nothing to refuse.
        if (!family || name.find("_create") != std::string::npos)
            continue;
        ++checked;
        for (double index : {1.0, -1.0}) {
            // Three arguments go to every builtin, whatever it needs; the read functions get a
            // string in second place because that is where they take their text.
            RValue args[3] = {R(index), R(0), R(0)};
            if (name.find("_read") != std::string::npos)
                args[1] = text;
            EXPECT_EQ(Raised([&] {
                RValue result = Builtin_CallIndex(i, 3, args);
                RValue_Release(&result);
            }),
                      MISSING)
                << name << " " << index;
        }
    }
    // Stack, queue and priority functions in that order. The total fails when one is added or
    // lost, and keeps a loop that matched nothing from passing.
    EXPECT_EQ(checked, 10 + 11 + 15);
    RValue_Release(&text);
}
