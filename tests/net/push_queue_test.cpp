// Push notifications: the unsupported builtins and the queue listing its events newest first.
#include <gtest/gtest.h>

#include <string>

#include "core/rvalue.h"
#include "net/net_setup.h"
#include "net/push_queue.h"
#include "script/builtin_table.h"
#include "support/builtin_calls.h"
#include "support/script_values.h"

namespace {

// Each builtin is looked up by name and called by its index, so the names, the fallback answers
// and the printed text are all checked through the route a script call takes.
TEST(PushNotifications, BuiltinsReportNoSupport)
{
    // Registration comes first because the loop finds each builtin by name.
    InitPushFunctions();
    struct Case {
        const char* name;
        int argc;
        double expected;
        // Compared with the whole captured output, so an empty string asserts that the call prints
        // nothing.
        const char* logged;
    } cases[] = {
        {"push_local_notification", 4, 0, "Push notification functionality not supported on this platform\n"},
        {"push_get_first_local_notification", 1, -1, ""},
        {"push_get_next_local_notification", 1, -1, ""},
        {"push_cancel_local_notification", 1, -1, ""},
        {"push_get_application_badge_number", 0, -1, ""},
        {"push_set_application_badge_number", 1, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Four values cover the largest argc in the table; calls with a smaller count get the same
        // array and a lower argc.
        RValue args[4] = {V_Real(1), V_Real(2), V_Real(3), V_Real(4)};
        testing::internal::CaptureStdout();
        RValue result = Builtin_CallIndex(Builtin_Index(c.name), c.argc, args);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.logged);
        EXPECT_EQ(RValue_Kind(&result), VALUE_REAL);
        EXPECT_EQ(result.real, c.expected);
    }
    Code_Function_Free();
}

TEST(PushNotifications, QueueListsNewestFirst)
{
    PushQ_Init();
    // Drops events left by an earlier test; with one still queued, the null check on the second
    // event's next would fail.
    PushQ_Clear();
    testing::internal::CaptureStdout();
    PushQ_Queue(1, 10, "first");
    PushQ_Queue(2, 20, "second");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Queue PushEvent: type=10\nQueue PushEvent: type=20\n");
    // The head is the event queued last, so the list reads 2, then 1, then null.
    const PushEvent* event = PushQ_Head();
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->value, 2);
    EXPECT_EQ(event->type, 20);
    EXPECT_STREQ(event->text, "second");
    ASSERT_NE(event->next, nullptr);
    EXPECT_STREQ(event->next->text, "first");
    EXPECT_EQ(event->next->next, nullptr);
    // Nothing consumes them on this platform.
    PushQ_Process();
    // Comparing pointers shows that the pass neither removed nor replaced the head event.
    EXPECT_EQ(PushQ_Head(), event);
    PushQ_Clear();
    EXPECT_EQ(PushQ_Head(), nullptr);
}

// An event holds its own copy of the text, so the producer's buffer may change or go right after.
TEST(PushNotifications, EventOwnsACopyOfItsText)
{
    struct Case {
        // Empty text and null are different cases: "" must give a non-null copy, while null stays
        // null.
        const char* text;
    } cases[] = {{"notice"}, {""}, {nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        std::string source = c.text ? c.text : "";
        PushEvent event = {};
        PushEvent_Init(&event, 7, 3, c.text ? source.c_str() : nullptr);
        EXPECT_EQ(event.value, 7);
        EXPECT_EQ(event.type, 3);
        EXPECT_EQ(event.next, nullptr);
        if (c.text) {
            ASSERT_NE(event.text, nullptr);
            EXPECT_NE(event.text, source.c_str());
            // Overwrites the producer's string after the event was made; an event that merely kept
            // the pointer would no longer read "notice" or "".
            source.assign("changed");
            EXPECT_STREQ(event.text, c.text);
        } else {
            EXPECT_EQ(event.text, nullptr);
        }
        // Also runs for the null case, so freeing an event without text has to work and leave the
        // pointer null.
        PushEvent_FreeText(&event);
        EXPECT_EQ(event.text, nullptr);
    }
}

} // namespace
