/*
 * Checks the counted string records that values share, and the plain text helpers beside them. A
 * value takes a record either by creating one from text or by adding a count to an existing one,
 * and RValue_Release drops that count and frees the record with the last holder. The tests follow
 * the counts through copying, replacing and appending, including the shared one-byte records that
 * are not freed. Counts belong to the main thread, while the string lock can be taken from other
 * threads.
 */
#include "core/string_record.h"
#include "core/text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "core/memory_manager.h"
#include "core/rvalue.h"

namespace {

// A value that holds nothing. RValue_SetString releases what its target held before, so a target
// with uninitialised fields could make it release a garbage pointer.
RValue Undefined()
{
    RValue v;
    v.v64 = 0;
    v.flags = 0;
    v.kind = VALUE_UNDEFINED;
    return v;
}

} // namespace

TEST(RefString, NullTextGivesAnEmptyRecord)
{
    RefString* record = RefString_Create(nullptr);
    EXPECT_EQ(record->count, 1);
    EXPECT_EQ(record->length, 0);
    EXPECT_EQ(record->text, nullptr);
    RefString_Release(record);

    RefString local;
    // Init fills a record that lives on the stack, so only its text is freed below.
    // RefString_Release is for records that were allocated themselves.
    RefString_Init(&local, "h\xC3\xA9llo");
    EXPECT_EQ(local.count, 1);
    EXPECT_EQ(local.length, 6); // bytes, not characters
    EXPECT_STREQ(local.text, "h\xC3\xA9llo");
    MemoryManager::Free(local.text);
}

TEST(RefString, SharedRecordOutlivesTheFirstRelease)
{
    char text[] = "shared text";
    RValue a = Undefined();
    RValue_SetString(&a, text);
    text[0] = 'X'; // the record holds its own copy
    // May stay uninitialised, because RValue_InitCopy overwrites its target without releasing
    // anything.
    RValue b;
    RValue_InitCopy(&b, &a);
    RValue_Release(&a);
    EXPECT_STREQ(b.str->text, "shared text");
    EXPECT_EQ(b.str->count, 1);
    RValue_Release(&b); // frees it; a second free would be reported by the sanitizer
}

TEST(RefString, SetAndInitStringFlagsAndNullText)
{
    RValue v = Undefined();
    v.flags = 0x55;
    // InitString keeps the flags and SetString clears them. InitString also releases nothing, so
    // its target must not hold a string yet.
    RValue_InitString(&v, "init");
    EXPECT_EQ(v.flags, 0x55u);
    EXPECT_EQ(v.kind, uint32_t(VALUE_STRING));
    EXPECT_STREQ(v.str->text, "init");

    RValue_SetString(&v, nullptr); // releases "init"
    EXPECT_EQ(v.flags, 0u);
    EXPECT_EQ(v.kind, uint32_t(VALUE_STRING));
    // Null text still gives the value a record; only the text inside it is null. Code that reads
    // str->text has to allow for that.
    ASSERT_NE(v.str, nullptr);
    EXPECT_EQ(v.str->text, nullptr);
    EXPECT_EQ(v.str->length, 0);
    RValue_Release(&v);
}

TEST(RefString, SetStringFromTheValuesOwnText)
{
    RValue v = Undefined();
    RValue_SetString(&v, "same text again");
    RefString* old = v.str;
    // The source text lies inside the record being replaced, so the new record must be made before
    // the old one is released. This also keeps the two addresses different.
    RValue_SetString(&v, v.str->text);
    EXPECT_NE(v.str, old);
    EXPECT_STREQ(v.str->text, "same text again");
    EXPECT_EQ(v.str->count, 1);
    RValue_Release(&v);
}

TEST(RefString, SetStringRecordSharesTheStoredRecord)
{
    RefString* stored = RefString_Create("caption");
    RValue v = Undefined();
    v.flags = 9;
    RValue_SetStringRecord(&v, stored);
    EXPECT_EQ(v.str, stored);
    EXPECT_EQ(v.flags, 0u);
    // One count belongs to the stored pointer and one to the value, so releasing the value leaves
    // the record alive.
    EXPECT_EQ(stored->count, 2);
    RValue_Release(&v);
    EXPECT_EQ(stored->count, 1);
    EXPECT_STREQ(stored->text, "caption");

    // Setting the record a value already holds keeps it alive.
    RValue_SetStringRecord(&v, stored);
    RValue_SetStringRecord(&v, stored);
    EXPECT_EQ(stored->count, 2);
    RValue_Release(&v);
    RefString_Release(stored);
}

// One-byte texts come from a shared table: holders that append get a record of their own, and the
// last holder's release leaves the shared record whole and counted as before for the next holder.
TEST(RefString, OneByteRecordsAreSharedAndNeverWrittenNorFreed)
{
    // The table covers codes 0 to 127, which are the ones UTF-8 writes as a single byte.
    EXPECT_EQ(RefString_OneByte(128), nullptr);
    EXPECT_EQ(RefString_OneByte(0x20AC), nullptr);
    // Code 0 stands for the empty text, so its length is 0 and not 1.
    RefString* empty = RefString_OneByte(0);
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty->text, "");
    EXPECT_EQ(empty->length, 0);

    RefString* b = RefString_OneByte('b');
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(RefString_OneByte('b'), b);
    EXPECT_NE(RefString_OneByte('c'), b);
    const RValue* shown = RefString_OneByteValue('b');
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(RValue_Kind(shown), VALUE_STRING);
    EXPECT_EQ(shown->str, b);
    EXPECT_EQ(RefString_OneByteValue(200), nullptr);
    EXPECT_STREQ(b->text, "b");
    EXPECT_EQ(b->length, 1);
    // The count is compared with its own earlier value, as the table decides what an idle record's
    // count is.
    int32_t held = b->count;
    // The second round repeats the work on the record the first one left behind, and would fail if
    // that had been changed or freed.
    for (int32_t round = 0; round < 2; round++) {
        RValue first = Undefined(), second = Undefined(), tail = Undefined();
        RValue_InitCopy(&first, shown);
        RValue_InitCopy(&second, &first);
        RValue_InitString(&tail, "cd");
        // Appending needs a record of its own here, because second and the table still hold the
        // "b" record. Extending that in place would turn every later "b" into "bcd".
        RValue_AddAssign(&first, &tail);
        EXPECT_STREQ(first.str->text, "bcd");
        EXPECT_NE(first.str, b);
        RValue_Release(&second);  // the last holder of the shared record
        EXPECT_STREQ(b->text, "b");
        EXPECT_EQ(b->length, 1);
        EXPECT_EQ(b->count, held);
        RValue_Release(&first);
        RValue_Release(&tail);
    }
}

TEST(RefString, FinalReleaseUnderAHeldLockDoesNotDeadlock)
{
    RValue v = Undefined();
    RValue_SetString(&v, "locked");
    // Taken twice to show that one thread may nest the lock. The release of the last count in
    // between must not block on it either.
    RefString_Lock();
    RefString_Lock();
    RValue_Release(&v);
    RefString_Unlock();
    RefString_Unlock();
    // The lock must be free again after two unlocks. If one level were still held, this thread
    // would wait forever and the join would hang.
    std::thread other([] {
        RefString_Lock();
        RefString_Unlock();
    });
    other.join();
}

#ifdef VANTREL_CHECKED
TEST(RefStringDeathTest, CountsChangeOnlyOnTheMainThread)
{
    // The threadsafe style starts the test program anew for each death check instead of only
    // forking, which suits statements that start threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    RValue v = Undefined();
    RValue_SetString(&v, "main");
    EXPECT_DEATH(
        {
            std::thread t([&v] {
                RValue copy;
                RValue_InitCopy(&copy, &v);
            });
            t.join();
        },
        "off the main thread");
    EXPECT_DEATH(
        {
            std::thread t([&v] { RValue_Release(&v); });
            t.join();
        },
        "off the main thread");
    RefDynamicArrayOfRValue array;
    EXPECT_DEATH(
        {
            std::thread t([&array] { RefDynamicArrayOfRValue::IncRef(&array); });
            t.join();
        },
        "off the main thread");
    RValue_Release(&v);
}
#endif

TEST(StringHelpers, ConcatDupAndBoundedLength)
{
    // A null side counts as empty, but two nulls give null while two empty texts give an allocated
    // empty string. The result is a new block even when one side is null, so the caller can always
    // free it.
    struct ConcatCase {
        const char* a;
        const char* b;
        const char* expected;
    } concat[] = {
        {"ab", "cd", "abcd"}, {"ab", nullptr, "ab"}, {nullptr, "cd", "cd"}, {nullptr, nullptr, nullptr},
        {"", "", ""}, {"", "x", "x"},
    };
    for (const ConcatCase& c : concat) {
        char* joined = String_Concat(c.a, c.b);
        if (!c.expected) {
            EXPECT_EQ(joined, nullptr);
            continue;
        }
        ASSERT_NE(joined, nullptr);
        EXPECT_STREQ(joined, c.expected);
        EXPECT_NE(joined, c.a);
        EXPECT_NE(joined, c.b);
        MemoryManager::Free(joined);
    }

    EXPECT_EQ(ZyStrDup(nullptr), nullptr);
    const char* original = "dup";
    char* copy = ZyStrDup(original);
    EXPECT_NE(copy, original);
    EXPECT_STREQ(copy, "dup");
    MemoryManager::Free(copy);

    const char withNul[4] = {'a', 'b', '\0', 'c'};
    const char full[4] = {'a', 'b', 'c', 'd'}; // no NUL: must not read past the limit
    EXPECT_EQ(String_BoundedLength(withNul, 4), 2);
    EXPECT_EQ(String_BoundedLength(full, 4), 4);
    // The limit wins over the text: 2 is returned although more characters follow.
    EXPECT_EQ(String_BoundedLength(full, 2), 2);
    EXPECT_EQ(String_BoundedLength(withNul, 0), 0);
}
