// The peer's reads and its one write, called with request bytes: windows of the six data structures,
// set element, buffer pages, instances, structs and arrays by address.
#include <gtest/gtest.h>

#include <functional>

#include "core/array.h"
#include "core/object_base.h"
#include "data/buffer.h"
#include "data/ds_grid.h"
#include "data/ds_list.h"
#include "data/ds_map.h"
#include "data/ds_native.h"
#include "data/ds_priority.h"
#include "data/ds_queue.h"
#include "data/ds_stack.h"
#include "debugger/debug_reads.h"
#include "debugger/debug_wire.h"
#include "support/debug_client.h"
#include "support/gc_test_roots.h"
#include "support/script_values.h"
#include "support/room_fixture.h"

namespace {

using Reader = std::function<void(DebugReader*, IBuffer*)>;

// Runs one reader directly on the payload of a request, without a socket, a login or a packet
// header. The reply therefore starts with the first word the reader itself writes.
DebugReply Answer(const Reader& read, const std::string& request)
{
    IBuffer* buffer = Buffer_Make(64, BUFFER_GROW, 1);
    DebugReader r = DebugReader_Make(reinterpret_cast<const uint8_t*>(request.data()), int32_t(request.size()), 0);
    read(&r, buffer);
    DebugReply reply;
    // The bytes are copied up to the write position, not the allocated size, and before the buffer
    // is destroyed, so the reply does not depend on it.
    reply.bytes.assign(reinterpret_cast<char*>(buffer->m_data), size_t(buffer->m_position));
    Buffer_Destroy(buffer);
    return reply;
}

// Puts a container straight into a table and returns its index, which is how the requests name it.
// Cases do not delete what they store here, since TearDown calls DS_FreeAll.
template <class T>
int32_t Keep(DsTable* table, T* container)
{
    int32_t slot = DsTable_TakeSlot(table);
    table->items[slot] = container;
    return slot;
}

// Builds a request for a single window: the count 1, then type, index and start. Negative numbers
// travel as their 32-bit pattern, so a start of -1 is sent as 0xFFFFFFFF.
std::string Item(uint32_t type, int32_t index, int32_t start)
{
    return DebugWire_Le32(1) + DebugWire_Le32(type) + DebugWire_Le32(uint32_t(index)) +
           DebugWire_Le32(uint32_t(start));
}

// The reals of a window's value records.
std::vector<double> Reals(DebugReply& r, uint32_t count)
{
    // Each record is a kind word and an 8-byte real, 12 bytes together. The loop ends at the first
    // short read, so a reply that is cut off gives a result of the wrong size instead of running
    // on through a large count.
    std::vector<double> v;
    for (uint32_t i = 0; i < count && !r.shortRead; i++) {
        r.U32();
        v.push_back(r.F64());
    }
    return v;
}

} // namespace

class DebugReadsTest : public RoomFixture {
protected:
    void TearDown() override
    {
        // The containers are released while the room fixture is still set up; its own TearDown
        // comes after that.
        DS_FreeAll();
        RoomFixture::TearDown();
    }
    // Each value equals its position, so the first and last values of a window show directly where
    // it began and ended.
    int32_t List(int n)
    {
        auto* list = new CDS_List();
        for (int i = 0; i < n; i++) {
            RValue v = V_Real(i);
            list->Add(&v);
        }
        return Keep(&g_DsLists, list);
    }
    // Checks the four words that precede every window and returns the reply positioned at the part
    // that depends on the type. A negative start asks for the whole structure, yet it is echoed as
    // 0.
    DebugReply Ds(uint32_t type, int32_t index, int32_t start)
    {
        DebugReply r = Answer(Debug_SendDsContents, Item(type, index, start));
        EXPECT_EQ(r.U32(), 1u);
        EXPECT_EQ(r.U32(), type);
        EXPECT_EQ(r.U32(), uint32_t(index));
        EXPECT_EQ(r.U32(), uint32_t(start < 0 ? 0 : start)) << "the start echoed, 0 when negative";
        return r;
    }

    GCTestRootContainer m_roots; // what the case keeps lives through every collection
};

TEST_F(DebugReadsTest, ListWindowsOfFiftyAndWholeReadsUpToFifty)
{
    int32_t list = List(120);
    struct Case {
        int32_t start;
        int32_t count;
        double first;
    };
    // The count is the size less the start, capped at 50: 120 - 100 gives 20. A start past the end
    // is not clamped, so 130 gives -10, sent as a signed number with no values after it.
    for (Case c : {Case{0, 50, 0}, Case{50, 50, 50}, Case{100, 20, 100}, Case{130, -10, 0}}) {
        DebugReply r = Ds(DEBUG_DS_LIST, list, c.start);
        EXPECT_EQ(r.U32(), 120u);
        EXPECT_EQ(r.I32(), c.count) << c.start;
        std::vector<double> v = Reals(r, c.count > 0 ? uint32_t(c.count) : 0);
        if (c.count > 0) {
            EXPECT_EQ(v.front(), c.first);
            EXPECT_EQ(v.back(), c.first + c.count - 1);
        }
        EXPECT_EQ(r.Left(), 0u) << c.start;
    }
    int32_t thirty = List(30);
    // A start of -1 asks for everything, which works up to 50 elements. The list of 30 comes
    // whole, while the list of 60 reports its size and then a count of 0.
    DebugReply r = Ds(DEBUG_DS_LIST, thirty, -1);
    EXPECT_EQ(r.U32(), 30u);
    EXPECT_EQ(r.U32(), 30u);
    EXPECT_EQ(Reals(r, 30).back(), 29.0);
    int32_t sixty = List(60);
    r = Ds(DEBUG_DS_LIST, sixty, -1);
    EXPECT_EQ(r.U32(), 60u);
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_EQ(r.Left(), 0u);
}

TEST_F(DebugReadsTest, StackFromTheTopAndAFreedMapIsMissing)
{
    auto* stack = new CDS_Stack();
    for (double d : {1.0, 2.0, 3.0}) {
        RValue v = V_Real(d);
        stack->Push(&v);
    }
    int32_t s = Keep(&g_DsStacks, stack);
    // Positions count from the top. After pushing 1, 2 and 3 the top is 3 at position 0, so a
    // start of 1 leaves two values, 2 and then 1.
    DebugReply r = Ds(DEBUG_DS_STACK, s, 1);
    EXPECT_EQ(r.U32(), 3u);
    EXPECT_EQ(r.U32(), 2u);
    EXPECT_EQ(Reals(r, 2), (std::vector<double>{2, 1}));

    // The index outlives the map it named. It must be answered like an index that was never used,
    // with a single word of all ones in place of the size.
    int32_t map = CreateDsMap(1, "k", 1.0, nullptr);
    DsMap_Destroy(map);
    r = Ds(DEBUG_DS_MAP, map, 0);
    EXPECT_EQ(r.U32(), 0xFFFFFFFFu);
    EXPECT_EQ(r.Left(), 0u);
    for (int32_t index : {-1, 1000}) {
        r = Ds(DEBUG_DS_LIST, index, 0);
        EXPECT_EQ(r.U32(), 0xFFFFFFFFu) << index;
    }
    r = Ds(9, 0, 0);
    EXPECT_EQ(r.Left(), 0u) << "an unlisted type adds nothing";
}

TEST_F(DebugReadsTest, MapQueueAndPriorityWindows)
{
    int32_t map = CreateDsMap(2, "a", 1.0, nullptr, "b", 2.0, nullptr);
    // With two entries and a start of 1 exactly one is left. Which key that is depends on the
    // map's own order, so either is accepted and the value is checked against the key that came.
    DebugReply r = Ds(DEBUG_DS_MAP, map, 1);
    EXPECT_EQ(r.U32(), 2u);
    EXPECT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.U32(), 1u) << "a string key";
    std::string key = r.String();
    EXPECT_TRUE(key == "a" || key == "b");
    r.U32();
    EXPECT_EQ(r.F64(), key == "a" ? 1.0 : 2.0);

    auto* queue = new CDS_Queue();
    for (double d : {5.0, 6.0, 7.0}) {
        RValue v = V_Real(d);
        queue->Enqueue(&v);
    }
    int32_t q = Keep(&g_DsQueues, queue);
    r = Ds(DEBUG_DS_QUEUE, q, 0);
    EXPECT_EQ(r.U32(), 3u);
    EXPECT_EQ(r.U32(), 3u);
    EXPECT_EQ(Reals(r, 3), (std::vector<double>{5, 6, 7}));

    // A priority entry is longer than the others: the value record is followed by its priority as
    // a bare 8-byte real without a kind word.
    auto* priority = new CDS_Priority();
    RValue value = V_Real(9), level = V_Real(0.25);
    priority->Add(&value, &level);
    int32_t p = Keep(&g_DsPriorities, priority);
    r = Ds(DEBUG_DS_PRIORITY, p, 0);
    EXPECT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.U32(), 1u);
    EXPECT_EQ(Reals(r, 1), (std::vector<double>{9}));
    EXPECT_EQ(r.F64(), 0.25);
}

TEST_F(DebugReadsTest, GridColumnsOneAtATimeOrWholeUpToFourHundredCells)
{
    auto* grid = new CDS_Grid(4, 3);
    for (int x = 0; x < 4; x++)
        for (int y = 0; y < 3; y++) {
            // The value names its cell, column times ten plus row, so a mix-up of columns and rows
            // would show: column 2 must read 20, 21, 22.
            RValue v = V_Real(10 * x + y);
            grid->SetCell(x, y, &v);
        }
    int32_t g = Keep(&g_DsGrids, grid);
    // For grids the start is a column number and one column is sent at a time. The reply gives
    // width 4, height 3 and a column count of 1 before the cells.
    DebugReply r = Ds(DEBUG_DS_GRID, g, 2);
    EXPECT_EQ(r.U32(), 4u);
    EXPECT_EQ(r.U32(), 3u);
    EXPECT_EQ(r.U32(), 1u);
    EXPECT_EQ(Reals(r, 3), (std::vector<double>{20, 21, 22}));
    EXPECT_EQ(r.Left(), 0u);
    // Valid columns are 0 to 3, so 4 is the first one refused. Width and height are still sent,
    // and all ones stands where the column count would be.
    for (int32_t start : {4, 100}) {
        r = Ds(DEBUG_DS_GRID, g, start);
        r.U32();
        r.U32();
        EXPECT_EQ(r.U32(), 0xFFFFFFFFu) << "a column past the width " << start;
        EXPECT_EQ(r.Left(), 0u);
    }
    struct Case {
        int32_t width, height;
        uint32_t columns;
    };
    // The limit is on cells, not columns. 20 by 20 is exactly 400 and comes whole, as 400 records
    // or 4800 bytes; 21 by 20 is 420 and gives a column count of 0 with no cells.
    for (Case c : {Case{20, 20, 20}, Case{21, 20, 0}}) {
        int32_t whole = Keep(&g_DsGrids, new CDS_Grid(c.width, c.height));
        r = Ds(DEBUG_DS_GRID, whole, -1);
        r.U32();
        r.U32();
        EXPECT_EQ(r.U32(), c.columns);
        EXPECT_EQ(r.Left(), size_t(c.columns) * size_t(c.height) * 12) << "value records of 12 bytes";
    }
}

TEST_F(DebugReadsTest, SetElementInRangeOnlyAndTextWithoutItsZero)
{
    int32_t list = List(5);
    // The request names the type, the list, the position, a further word left at 0 and whether the
    // value is text, then the value itself. The single reply word is 1 when the element was set
    // and 0 when it was refused.
    auto set = [&](int32_t position, const std::string& value, bool text) {
        std::string request = DebugWire_Le32(DEBUG_DS_LIST) + DebugWire_Le32(uint32_t(list)) +
                              DebugWire_Le32(uint32_t(position)) + DebugWire_Le32(0) + DebugWire_Le32(text ? 1 : 0) +
                              value;
        DebugReply r = Answer(Debug_SetDsElement, request);
        return r.U32();
    };
    // Position 5 is one past the end of a list of five. It must be refused rather than appended,
    // which is why the size is checked again afterwards.
    EXPECT_EQ(set(5, DebugWire_LeF64(8), false), 0u);
    EXPECT_EQ(set(-1, DebugWire_LeF64(8), false), 0u);
    auto* items = static_cast<CDS_List*>(DsTable_Get(&g_DsLists, list));
    EXPECT_EQ(items->Size(), 5);
    EXPECT_EQ(set(4, DebugWire_LeF64(8), false), 1u);
    EXPECT_EQ(items->m_items[4].real, 8.0);
    // Bytes without a terminator are taken as they are and ended.
    EXPECT_EQ(set(1, DebugWire_ByteString("abc"), true), 1u);
    EXPECT_EQ(V_Text(items->m_items[1]), "abc");
    // The length claims 1000 bytes but only two follow, so the write is refused instead of reading
    // beyond the request.
    EXPECT_EQ(set(2, DebugWire_Le32(1000) + "xy", true), 0u) << "a string past the request";
}

TEST_F(DebugReadsTest, BufferPagesClampToTheLastPage)
{
    int32_t big = Buffer_New(3000, BUFFER_FIXED, 1);
    int32_t empty = Buffer_New(0, BUFFER_GROW, 1);
    struct Case {
        int32_t index;
        uint32_t page;
        uint32_t offset, count;
    };
    // Pages are 1024 bytes. Page 2 of 3000 bytes starts at 2048 and holds the remaining 952; page
    // 7 does not exist and falls back to that same page. For the empty buffer any page becomes
    // offset 0 with no bytes.
    for (Case c : {Case{big, 2, 2048, 952}, Case{big, 7, 2048, 952}, Case{big, 0, 0, 1024}, Case{empty, 3, 0, 0}}) {
        DebugReply r = Answer([](DebugReader* q, IBuffer* b) { Debug_WriteBuffers(q, b, -1); },
                              DebugWire_Le32(1) + DebugWire_Le32(uint32_t(c.index)) + DebugWire_Le32(c.page));
        EXPECT_EQ(r.U32(), 1u);
        EXPECT_EQ(r.U32(), uint32_t(c.index));
        r.U32(); // size
        r.U32();
        r.U32();
        r.U32();
        EXPECT_EQ(r.U32(), c.offset) << c.page;
        EXPECT_EQ(r.U32(), c.count) << c.page;
        EXPECT_EQ(r.Left(), c.count);
    }
    // Here the third argument of Debug_WriteBuffers is the index of the big buffer. That buffer
    // exists, yet it must be answered like the two missing indexes, with all ones after its
    // number.
    for (int32_t missing : {-1, 5000, big}) {
        DebugReply r = Answer([&](DebugReader* q, IBuffer* b) { Debug_WriteBuffers(q, b, big); },
                              DebugWire_Le32(1) + DebugWire_Le32(uint32_t(missing)) + DebugWire_Le32(0));
        r.U32();
        r.U32();
        EXPECT_EQ(r.U32(), 0xFFFFFFFFu) << missing << ": none, or the request's own wrapper";
    }
    Buffer_Free(big);
    Buffer_Free(empty);
}

TEST_F(DebugReadsTest, InstancesByIdStructsAndArraysOnlyWhenLive)
{
    int32_t object = Object_Add("obj_read");
    CInstance* live = Add(object);
    CInstance* gone = Add(object);
    // The id is read before Detach, because the pointer may not be used once the instance is gone.
    int32_t goneId = gone->i_id;
    Detach(gone);
    DebugReply r = Answer(Debug_WriteInstances, DebugWire_Le32(3) + DebugWire_Le32(uint32_t(live->i_id)) +
                                                    DebugWire_Le32(uint32_t(goneId)) + DebugWire_Le32(0xFFFFFFFF));
    EXPECT_EQ(r.U32(), 3u);
    EXPECT_EQ(r.U32(), uint32_t(live->i_id));
    EXPECT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.U32(), uint32_t(live->i_id)) << "its record";
    // The record in the middle is not examined here. The last 16 bytes are the two instances not
    // found, each as its id and a 0 word, so skipping to them leaves four words to check.
    r.Raw(r.Left() - 16);
    EXPECT_EQ(r.U32(), uint32_t(goneId));
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_EQ(r.U32(), 0xFFFFFFFFu);
    EXPECT_EQ(r.U32(), 0u);

    RefDynamicArrayOfRValue* array = Keep(RefDynamicArrayOfRValue::Create());
    RefDynamicArrayOfRValue::Grow(array, 2);
    array->m_items[0] = V_Real(4);
    array->m_items[1] = V_Real(5);
    ZyObjectBase* object2 = Keep(ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, true));
    // This address is readable memory that holds no object. Whether it is accepted must depend on
    // the engine knowing the object, not on the address being valid.
    static uint8_t notAnObject[64];
    uint64_t bogus = uint64_t(uintptr_t(notAnObject));
    // Each entry is an 8-byte address and a further word, here 0. The struct is a live object but
    // no array, so it must be turned down just like the plain block of bytes.
    r = Answer(Debug_WriteArrays, DebugWire_Le32(3) + DebugWire_Le64(uint64_t(uintptr_t(array))) + DebugWire_Le32(0) +
                                      DebugWire_Le64(bogus) + DebugWire_Le32(0) +
                                      DebugWire_Le64(uint64_t(uintptr_t(object2))) + DebugWire_Le32(0));
    EXPECT_EQ(r.U32(), 3u);
    EXPECT_EQ(r.U64(), uint64_t(uintptr_t(array)));
    EXPECT_EQ(r.U32(), 2u);
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_EQ(r.U32(), 2u);
    EXPECT_EQ(Reals(r, 2), (std::vector<double>{4, 5}));
    // A refused address is still echoed, followed by a size of 0 and a count of 0, so the next
    // entry begins where the reader expects it.
    for (uint64_t address : {bogus, uint64_t(uintptr_t(object2))}) {
        EXPECT_EQ(r.U64(), address);
        EXPECT_EQ(r.U32(), 0u) << "no array there";
        r.U32();
        EXPECT_EQ(r.U32(), 0u);
    }
    // The roles are swapped: the struct is found and the array is now the wrong kind. Unlike the
    // array reader, this one sends address 0 for a refused entry instead of echoing what was
    // asked.
    r = Answer(Debug_WriteStructs, DebugWire_Le32(3) + DebugWire_Le64(uint64_t(uintptr_t(object2))) +
                                       DebugWire_Le64(bogus) + DebugWire_Le64(uint64_t(uintptr_t(array))));
    EXPECT_EQ(r.U32(), 3u);
    EXPECT_EQ(r.U64(), uint64_t(uintptr_t(object2)));
    EXPECT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.U32(), 0u) << "no members";
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(r.U64(), 0u) << "read as address 0";
        EXPECT_EQ(r.U32(), 0u);
    }
    // A count past the request stops at its end.
    r = Answer(Debug_WriteStructs, DebugWire_Le32(1000));
    EXPECT_EQ(r.U32(), 0u);
}
