// CDS_Stack, CDS_Queue and CDS_Priority: order, growth, compaction, copying and the slots they keep.
#include <gtest/gtest.h>

#include "data/ds_priority.h"
#include "data/ds_queue.h"
#include "data/ds_stack.h"
#include "support/ds_values.h"

using namespace dstest;

// Drives the three container classes directly and looks at their slots, capacities and reference
// counts as well as their results. Removing from a stack or queue hands back a pointer to the
// slot, which keeps its value until it is overwritten or cleared, while a priority queue's removal
// moves the value into the caller's variable. Two probes show who holds what: the count on a
// shared string, and a deaths counter that goes up when an owned object is destroyed. The counts
// in the tests follow from which slots still hold a value at that moment.
TEST(DsStack, PushPopTopAndSlotReuse)
{
    CDS_Stack stack;
    EXPECT_EQ(stack.Pop(), nullptr);
    EXPECT_EQ(stack.Top(), nullptr);
    RValue s = V_String("held"), n = V_Real(2);
    stack.Push(&s);
    stack.Push(&n);
    EXPECT_EQ(stack.Top()->real, 2.0);
    EXPECT_EQ(stack.Pop()->real, 2.0);
    RValue* popped = stack.Pop();
    EXPECT_EQ(Text(*popped), "held");
    EXPECT_EQ(s.str->count, 2) << "the popped slot still holds its reference";
    EXPECT_TRUE(stack.Empty());
    stack.Push(&n);
    EXPECT_EQ(s.str->count, 1) << "pushing into the slot releases what it held";
    // One entry plus twenty more makes 21, which no longer fits the first 16 slots, so the
    // capacity goes to 32.
    for (int i = 0; i < 20; ++i)
        stack.Push(&n);
    EXPECT_EQ(stack.Size(), 21);
    EXPECT_EQ(stack.m_capacity, 32);
    RValue_Release(&s);
}

TEST(DsStack, CopyReleasesOldSlotsAndSelfCopyKeeps)
{
    int deaths = 0;
    CDS_Stack big, small;
    RValue n = V_Real(1);
    for (int i = 0; i < 20; ++i)
        big.Push(&n);
    RValue owned = OwnedPtr(&deaths);
    // The owned object sits beyond the 16 slots the copy will have, so releasing only as many
    // slots as the source has would miss it.
    big.Push(&owned); // slot 20, past the small stack's capacity
    small.Push(&n);
    big.Copy(&small);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(big.Size(), 1);
    EXPECT_EQ(big.m_capacity, 16);
    // Copying onto itself must be noticed before the old contents are released, or there would be
    // nothing left to copy.
    big.Copy(&big);
    EXPECT_EQ(big.Top()->real, 1.0);
    // A null source acts as a clear and gives up the slot array too.
    big.Copy(nullptr);
    EXPECT_TRUE(big.Empty());
    EXPECT_EQ(big.m_items, nullptr);
}

TEST(DsQueue, CompactsOnTheTwentyFirstDequeueOfForty)
{
    CDS_Queue queue;
    EXPECT_EQ(queue.Dequeue(), nullptr);
    for (int i = 0; i < 40; ++i) {
        RValue v = V_Real(i);
        queue.Enqueue(&v);
    }
    EXPECT_EQ(queue.Head()->real, 0.0);
    EXPECT_EQ(queue.Tail()->real, 39.0);
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(queue.Dequeue()->real, i);
        EXPECT_EQ(queue.Size(), 39 - i);
    }
    // Twenty removals only advance the head; the entries have not moved yet.
    EXPECT_EQ(queue.m_head, 20);
    // This removal leaves 40 - 21 = 19 entries, which move to slots 0 to 18, so head becomes 0 and
    // tail 19. The returned value sits in slot 20, outside the overwritten range, and can still be
    // read.
    EXPECT_EQ(queue.Dequeue()->real, 20.0);
    EXPECT_EQ(queue.m_head, 0);
    EXPECT_EQ(queue.m_tail, 19);
    EXPECT_EQ(queue.Size(), 19);
    for (int i = 21; i < 40; ++i)
        ASSERT_EQ(queue.Dequeue()->real, i);
    EXPECT_TRUE(queue.Empty());
    EXPECT_EQ(queue.Head(), nullptr);
    EXPECT_EQ(queue.Tail(), nullptr);
}

TEST(DsQueue, CompactionHoldsEachOwnedPointerOnce)
{
    int deaths = 0;
    {
        CDS_Queue queue;
        for (int i = 0; i < 40; ++i) {
            RValue v = OwnedPtr(&deaths);
            queue.Enqueue(&v);
        }
        for (int i = 0; i < 21; ++i)
            queue.Dequeue();
        // Slots 0 to 18 were overwritten, which is 19 deaths. The dequeued slots 19 and 20 keep
        // their objects for now.
        EXPECT_EQ(deaths, 19) << "compaction released the dequeued slots it overwrote";
    }
    // The remaining 21 go with the queue: slots 19 and 20 and the 19 entries still waiting. A
    // higher count would mean a moved pointer was released from both its old and its new slot.
    EXPECT_EQ(deaths, 40);
}

TEST(DsQueue, CompactionLeavesCountedStaleCopiesButMovesOwnedPointers)
{
    int deaths = 0;
    RValue s = V_String("held");
    {
        CDS_Queue queue;
        for (int i = 0; i < 40; ++i) {
            // Odd slots share one string and even slots each own an object, so the two kinds can
            // be followed separately. The string's count becomes 21: twenty slots plus the test's
            // own.
            if (i % 2) {
                queue.Enqueue(&s);
            } else {
                RValue owned = OwnedPtr(&deaths);
                queue.Enqueue(&owned);
            }
        }
        EXPECT_EQ(s.str->count, 21);
        for (int i = 0; i < 21; ++i)
            queue.Dequeue();
        ASSERT_EQ(queue.m_head, 0);
        ASSERT_EQ(queue.m_tail, 19);
        // Slots 0..18 received slots 21..39; the texts in 0..18, 19 and 21..39 each hold a reference.
        EXPECT_EQ(deaths, 10) << "the ten owned pointers overwritten in slots 0..18";
        // The test's own reference, ten strings moved into slots 0 to 18, the one in slot 19, and
        // ten old copies left in slots 21 to 39.
        EXPECT_EQ(s.str->count, 1 + 10 + 1 + 10);
        // An old copy of a string has its own counted reference and may stay. An owned pointer can
        // have only one holder, so its old slot must be blanked, or clearing would release the
        // object twice.
        for (int i = 21; i < 40; ++i) {
            const RValue& slot = queue.m_items[i];
            if (i % 2) {
                EXPECT_EQ(Text(slot), "held") << i;
            } else {
                EXPECT_EQ(slot.kind, uint32_t(VALUE_REAL)) << i;
                EXPECT_EQ(slot.flags, 0u) << i;
                EXPECT_EQ(slot.v64, 0) << i;
            }
        }
        // Slot i received slot 21 + i, so the even slots now hold strings and the odd ones
        // pointers, the reverse of the filling order.
        for (int i = 0; i < 19; ++i)
            EXPECT_EQ(RValue_Kind(&queue.m_items[i]), uint32_t((21 + i) % 2 ? VALUE_STRING : VALUE_PTR)) << i;
        queue.Clear();
        EXPECT_EQ(s.str->count, 1);
        // Ten died in the compaction; the clear adds the one left in slot 20 and the nine that had
        // moved. The destructor that follows must find nothing more to release.
        EXPECT_EQ(deaths, 20);
    }
    EXPECT_EQ(deaths, 20);
    RValue_Release(&s);
}

TEST(DsQueue, ClearThenEnqueueStartsFreshAndCopy)
{
    CDS_Queue queue;
    RValue s = V_String("x");
    for (int i = 0; i < 20; ++i)
        queue.Enqueue(&s);
    queue.Clear();
    EXPECT_EQ(s.str->count, 1);
    // Clearing gives up the array, so the next enqueue starts again at 16 slots.
    EXPECT_EQ(queue.m_capacity, 0);
    queue.Enqueue(&s);
    EXPECT_EQ(queue.m_capacity, 16);
    EXPECT_EQ(queue.Size(), 1);

    CDS_Queue copy;
    for (int i = 0; i < 30; ++i)
        copy.Enqueue(&s);
    copy.Copy(&queue);
    EXPECT_EQ(copy.Size(), 1);
    // The test, queue and copy hold one reference each; the thirty that copy held before were
    // released.
    EXPECT_EQ(s.str->count, 3);
    queue.Copy(&queue);
    EXPECT_EQ(Text(*queue.Head()), "x");
    EXPECT_EQ(Held(&copy).size(), 16u) << "every slot of the capacity is visited";
    RValue_Release(&s);
}

TEST(DsPriority, MinMaxTiesAndRemovalOrder)
{
    CDS_Priority queue;
    RValue a = V_String("a"), b = V_String("b"), c = V_String("c");
    RValue p3 = V_Real(3), p1 = V_Real(1), out = Undef();
    queue.Add(&a, &p3);
    queue.Add(&b, &p1);
    queue.Add(&c, &p1);
    EXPECT_EQ(Text(*queue.FindMin()), "b");
    queue.DeleteMin(&out);
    EXPECT_EQ(Text(out), "b");
    // b was in slot 1; c moved down from slot 2 into its place, and slot 2 was reset to a plain
    // number so that it holds no second reference.
    ASSERT_EQ(queue.Size(), 2);
    EXPECT_EQ(Text(queue.m_values[0]), "a");
    EXPECT_EQ(Text(queue.m_values[1]), "c");
    EXPECT_EQ(queue.m_values[2].kind, uint32_t(VALUE_REAL));
    queue.DeleteMax(&out);
    EXPECT_EQ(Text(out), "a");
    // This takes c, the last entry, so the DeleteMin after it runs on an empty queue and must
    // replace the old result with 0.
    queue.DeleteMax(&out);
    queue.DeleteMin(&out);
    EXPECT_EQ(out.kind, uint32_t(VALUE_REAL));
    EXPECT_EQ(out.real, 0.0);
    EXPECT_EQ(queue.FindMax(), nullptr);
    // Back to the test's own reference: writing a new result into out released the string it held
    // before.
    EXPECT_EQ(a.str->count, 1);
    EXPECT_EQ(b.str->count, 1);
    for (RValue* v : {&a, &b, &c})
        RValue_Release(v);
}

TEST(DsPriority, ChangeFindAndDeleteValue)
{
    CDS_Priority queue;
    RValue v = V_Real(5), other = V_Real(6), p1 = V_Real(1), p2 = V_Real(2), p9 = V_Real(9);
    queue.Add(&v, &p1);
    queue.Add(&v, &p2);
    queue.Add(&other, &p2);
    // The same value is stored twice, and only the first match changes: priorities 1, 2, 2 become
    // 9, 2, 2.
    queue.ChangePriority(&v, &p9);
    EXPECT_EQ(queue.m_priorities[0].real, 9.0);
    EXPECT_EQ(queue.m_priorities[1].real, 2.0);
    EXPECT_EQ(queue.FindPriority(&v)->real, 9.0);
    RValue missing = V_Real(7);
    EXPECT_EQ(queue.FindPriority(&missing), nullptr);
    // Neither call may add or remove anything for a value that is not there; the size stays 3.
    queue.ChangePriority(&missing, &p1);
    queue.DeleteValue(&missing);
    EXPECT_EQ(queue.Size(), 3);
    queue.DeleteValue(&v);
    ASSERT_EQ(queue.Size(), 2);
    EXPECT_EQ(queue.m_values[0].real, 6.0) << "the last entry moved into the hole";
    EXPECT_EQ(queue.m_values[2].kind, uint32_t(VALUE_REAL));
}

TEST(DsPriority, DeleteValueLeavesNoSecondReference)
{
    int deaths = 0;
    {
        CDS_Priority queue;
        RValue key = V_Real(1), p = V_Real(0);
        RValue owned = OwnedPtr(&deaths);
        queue.Add(&key, &p);
        queue.Add(&key, &owned); // the last entry, holding an owned priority
        queue.DeleteValue(&key); // entry 0 goes; the last one moves into it
        // The entry that moved is still in the queue, so its owned priority must be alive. Left in
        // the old slot as well, it would be released twice by the clear.
        EXPECT_EQ(deaths, 0);
        queue.Clear();
        EXPECT_EQ(deaths, 1);
    }
    EXPECT_EQ(deaths, 1);
}

// The value handed out by a removal keeps its object alive and is its one owner.
TEST(DsPriority, DeleteMinHandsOutAnOwnedPointerOnce)
{
    for (bool max : {false, true}) {
        int deaths = 0;
        {
            CDS_Priority queue;
            RValue owned = OwnedPtr(&deaths), other = V_Real(5), low = V_Real(0), high = V_Real(9);
            // The owned value gets the end of the range that is about to be removed: 9 when
            // testing DeleteMax, 0 when testing DeleteMin.
            queue.Add(&owned, max ? &high : &low);
            queue.Add(&other, max ? &low : &high);
            RValue out = V_Real(0);
            if (max)
                queue.DeleteMax(&out);
            else
                queue.DeleteMin(&out);
            ASSERT_EQ(RValue_Kind(&out), VALUE_PTR);
            EXPECT_EQ(deaths, 0) << "removed, but still held by the result";
            EXPECT_EQ(static_cast<CountedOwned*>(out.ptr)->m_deaths, &deaths);
            // The queue no longer holds the object, so clearing it must not destroy what out now
            // owns.
            queue.Clear();
            EXPECT_EQ(deaths, 0);
            RValue_Release(&out);
            EXPECT_EQ(deaths, 1);
        }
        EXPECT_EQ(deaths, 1);
    }
}

TEST(DsPriority, TextPrioritiesAndCopy)
{
    CDS_Priority queue;
    RValue ten = V_String("10"), nine = V_String("9"), x = V_Real(1), y = V_Real(2);
    queue.Add(&x, &nine);
    queue.Add(&y, &ten);
    EXPECT_EQ(queue.FindMin()->real, 2.0) << "\"10\" sorts below \"9\" as text";
    CDS_Priority copy;
    // Gives the copy twenty references to "10" to let go of; afterwards the count is 3, for the
    // test, queue and copy.
    for (int i = 0; i < 20; ++i)
        copy.Add(&x, &ten);
    copy.Copy(&queue);
    EXPECT_EQ(copy.Size(), 2);
    EXPECT_EQ(ten.str->count, 3);
    queue.Copy(&queue);
    EXPECT_EQ(queue.FindMax()->real, 1.0);
    // The whole capacity of both arrays is visited, 16 values and 16 priorities, though only two
    // entries are in use.
    EXPECT_EQ(Held(&queue).size(), 32u);
    copy.Copy(nullptr);
    EXPECT_EQ(ten.str->count, 2);
    RValue_Release(&ten);
    RValue_Release(&nine);
}

TEST(DsSequences, ProxyKindCodes)
{
    ZyObjectBase object(0, VALUE_UNSET);
    // The containers are declared after the object, so they are destroyed before it while it is
    // still valid.
    RValue s = Kind(VALUE_OBJECT, &object), n = V_Real(0);
    CDS_Stack stack;
    CDS_Queue queue;
    CDS_Priority priority;
    stack.Push(&s);
    queue.Enqueue(&s);
    // Here the object is the priority and not the value, so the proxy has to appear for either of
    // the two.
    priority.Add(&n, &s);
    EXPECT_EQ(stack.m_proxy->m_containerKind, int32_t(DS_KIND_STACK));
    EXPECT_EQ(queue.m_proxy->m_containerKind, int32_t(DS_KIND_QUEUE));
    EXPECT_EQ(priority.m_proxy->m_containerKind, int32_t(DS_KIND_PRIORITY));
    queue.Clear();
    EXPECT_EQ(queue.m_proxy, nullptr);
}
