// Container texts: exact written bytes, every reader generation, refusal of damaged texts, round trips.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/memory_manager.h"
#include "data/ds_grid.h"
#include "data/ds_list.h"
#include "data/ds_map.h"
#include "data/ds_priority.h"
#include "data/ds_queue.h"
#include "data/ds_stack.h"
#include "data/ds_text.h"
#include "core/rvalue.h"
#include "support/ds_values.h"

using namespace dstest;

namespace {

// Little-endian hex of the text's fields, built independently of the stream.
std::string HexOf(const void* bytes, size_t n)
{
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        uint8_t b = static_cast<const uint8_t*>(bytes)[i];
        // The high nibble goes first within a byte, while the bytes keep their memory order: 303
        // is 0x12F and comes out as 2F010000.
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}
std::string I32(int32_t v) { return HexOf(&v, 4); }
std::string I64(int64_t v) { return HexOf(&v, 8); }
std::string F64(double v) { return HexOf(&v, 8); }
// The length counts bytes and no terminator follows: "ab" gives 02000000 and then 6162.
std::string Str(const std::string& t) { return I32(static_cast<int32_t>(t.size())) + HexOf(t.data(), t.size()); }
// A number record is the kind word 0 and the eight bytes of the double, 24 digits in all; 1.0 ends
// in F03F.
std::string Num(double v) { return I32(0) + F64(v); }
std::string Text(const std::string& t) { return I32(1) + Str(t); }

template <typename C>
std::string Written(C& container)
{
    char* text;
    container.Write(&text);
    std::string s = text ? text : "<none>";
    MemoryManager::Free(text);
    return s;
}

RValue Array(std::initializer_list<RValue> items)
{
    RValue v{};
    v.kind = VALUE_ARRAY;
    v.arr = RefDynamicArrayOfRValue::Create();
    // The array is grown to its full length before the loop, which then fills the slots in place.
    // Each item is copied in with RValue_InitCopy, so the caller still has to release its own
    // nested arrays as well as the array returned here.
    RefDynamicArrayOfRValue::Grow(v.arr, static_cast<int64_t>(items.size()));
    int i = 0;
    for (const RValue& item : items)
        RValue_InitCopy(&v.arr->m_items[i++], &item);
    return v;
}

double Real(const RValue* v)
{
    // The expectation does not stop the test: a value of another kind is reported, and its real
    // field is still returned.
    EXPECT_EQ(RValue_Kind(v), VALUE_REAL);
    return v->real;
}

// The test on marks relies on the tables handing out 0 as the first map and the first list.
struct DsText : DsTablesFixture {};

} // namespace

TEST_F(DsText, WritersProduceTheFixedTexts)
{
    CDS_List list;
    // Two words make an empty list: 2F010000 is the marker 303, and the second is the count 0.
    EXPECT_EQ(Written(list), "2F01000000000000");
    RValue one = V_Real(1);
    list.Add(&one);
    EXPECT_EQ(Written(list), "2F0100000100000000000000000000000000F03F");
    CDS_List texts;
    RValue ab = V_String("ab");
    texts.Add(&ab);
    // The list keeps its own hold on the string, so the local one can go before the text is
    // written.
    RValue_Release(&ab);
    EXPECT_EQ(Written(texts), "2F0100000100000001000000020000006162");

    CDS_Grid grid(2, 1);
    RValue five = V_Real(5), int5 = V_Int32(5);
    grid.SetCell(0, 0, &five);
    grid.SetCell(1, 0, &int5);
    // Read in words: 603, width 2, height 1, then kind 0 with the double 5.0 (1440 at its end),
    // then kind 7 with a four-byte 5. An int32 record is thus 8 bytes where a number takes 12.
    EXPECT_EQ(Written(grid), "5B02000002000000010000000000000000000000000014400700000005000000");
    CDS_Grid tall(1, 2); // column by column: (0,0) then (0,1)
    RValue two = V_Real(2);
    tall.SetCell(0, 1, &two);
    // The cell that was never set is written as the number 0.
    EXPECT_EQ(Written(tall), I32(603) + I32(1) + I32(2) + Num(0) + Num(2));

    CDS_Stack stack;
    stack.Push(&one);
    stack.Push(&two);
    EXPECT_EQ(Written(stack), I32(103) + I32(2) + Num(1) + Num(2)) << "bottom first";

    CDS_Queue queue;
    queue.Enqueue(&one);
    queue.Enqueue(&two);
    // The dequeue moves the head to 1 and leaves the tail at 2. The header is written as tail,
    // head, capacity, which gives 2, 1, 16.
    queue.Dequeue();
    std::string slots;
    for (int i = 0; i < 16; ++i)
        slots += Num(i == 0 ? 1 : i == 1 ? 2 : 0); // every slot, the stale head included
    EXPECT_EQ(Written(queue), I32(203) + I32(2) + I32(1) + I32(16) + slots);

    CDS_Priority priority;
    RValue a = V_String("a");
    priority.Add(&a, &five);
    priority.Add(&one, &two);
    RValue_Release(&a);
    // All priorities come first and all values after them, so the entries read 5, 2 and then "a",
    // 1, not pair by pair.
    EXPECT_EQ(Written(priority), I32(503) + I32(2) + Num(5) + Num(2) + Text("a") + Num(1));

    CDS_Map map;
    RValue k = V_String("k");
    map.Add(&k, &one);
    RValue_Release(&k);
    // A map, unlike a priority queue, writes each key directly before its value.
    EXPECT_EQ(Written(map), I32(403) + I32(1) + Text("k") + Num(1));
}

TEST_F(DsText, ValueRecordsOfEveryKind)
{
    CDS_List list;
    RValue none = Kind(VALUE_STRING);      // a string value without text
    RValue empty = Kind(VALUE_ARRAY);      // an array value without an array
    RValue nested = Array({V_Real(1), V_Int64(-3)});
    RValue outer = Array({nested, V_Bool(1)});
    RValue marked = Marked(4, DS_MARK_MAP);
    RValue values[] = {none, empty, outer, V_Ptr(reinterpret_cast<void*>(0x1234)), V_Int64(-2), Undef(), V_Int32(-7), V_Bool(1), marked};
    for (RValue& v : values)
        list.Add(&v);
    // The list holds the outer array, which in turn holds the nested one, so both locals can be
    // released before the write.
    RValue_Release(&outer);
    RValue_Release(&nested);
    // The nine records in order: a text of length 0, an array of 0 items, an array of two whose
    // first item is again an array of two (1.0 and the int64 -3) and whose second is the bool 1.
    // Then follow a pointer widened to 64 bits, an int64, the undefined value as a bare kind word
    // 5, an int32, a bool stored as a double, and the marked number 4.
    std::string expected = I32(303) + I32(9) + I32(1) + I32(0) + I32(2) + I32(0)
                           + I32(2) + I32(2) + I32(2) + I32(2) + Num(1) + I32(10) + I64(-3) + I32(13) + F64(1)
                           + I32(3) + I64(0x1234) + I32(10) + I64(-2) + I32(5) + I32(7) + I32(-7) + I32(13) + F64(1)
                           + Num(4); // marks are not written
    EXPECT_EQ(Written(list), expected);

    // Kinds without a record: the kind alone, and a line on the console.
    CDS_List odd;
    // These are kinds 4 and 12. They still count towards the two records in the header, though
    // neither has a payload.
    RValue vec = Kind(VALUE_VEC3), null = Kind(VALUE_NULL);
    odd.Add(&vec);
    odd.Add(&null);
    testing::internal::CaptureStdout();
    std::string text = Written(odd);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Attempting to WriteValue for unsupported type 4\nAttempting to WriteValue for unsupported type 12\n");
    EXPECT_EQ(text, I32(303) + I32(2) + I32(4) + I32(12));
}

TEST_F(DsText, WrongMarkersAndEmptyTexts)
{
    CDS_List list;
    RValue one = V_Real(1);
    list.Add(&one);
    // 30010000 is 304 and 2C010000 is 300, the neighbours of the accepted list markers 301 to 303.
    // The empty text, text that is not hex and a null pointer must be refused in the same way.
    for (const char* text : {"30010000", "2C010000", "", "zz", static_cast<const char*>(nullptr)})
        EXPECT_FALSE(list.Read(text, false)) << (text ? text : "null");
    EXPECT_FALSE(list.Read((I32(304) + I32(0)).c_str(), false));
    ASSERT_EQ(list.Size(), 1) << "a refused text leaves the list as it was";
    EXPECT_EQ(Real(list.GetItem(0)), 1);

    CDS_List five;
    for (int i = 0; i < 5; ++i)
        five.Add(&one);
    // A valid text replaces what the list held, so a count of 0 empties it.
    EXPECT_TRUE(five.Read("2F01000000000000", false));
    EXPECT_EQ(five.Size(), 0);

    CDS_Map map;
    RValue k = V_String("k");
    map.Add(&k, &one);
    RValue_Release(&k);
    EXPECT_FALSE(map.Read("1", false));
    EXPECT_EQ(map.Size(), 0) << "the map reader clears first";
    // The map is filled again so that the second refusal, caused by a list marker, also has
    // something to clear.
    map.Add(&one, &one);
    EXPECT_FALSE(map.Read((I32(303) + I32(0)).c_str(), false));
    EXPECT_EQ(map.Size(), 0);

    // The lambdas capture nothing and so convert to plain function pointers, which lets one table
    // cover four container types.
    struct Other {
        int32_t marker;
        bool (*read)(const std::string&);
    } others[] = {
        {104, [](const std::string& t) { CDS_Stack s; return s.Read(t.c_str(), false); }},
        {204, [](const std::string& t) { CDS_Queue q; return q.Read(t.c_str(), false); }},
        {504, [](const std::string& t) { CDS_Priority p; return p.Read(t.c_str(), false); }},
        {604, [](const std::string& t) { CDS_Grid g(1, 1); return g.Read(t.c_str(), false); }},
        {100, [](const std::string& t) { CDS_Stack s; return s.Read(t.c_str(), false); }},
    };
    // The markers lie one above the newest generation, except 100, which lies one below the oldest
    // stack marker, 101. The three zero words give every reader its header fields, so the marker
    // alone decides.
    for (const Other& o : others)
        EXPECT_FALSE(o.read(I32(o.marker) + I32(0) + I32(0) + I32(0))) << o.marker;
}

TEST_F(DsText, ReadersAcceptEveryGenerationAndLowerCase)
{
    // The same list in generations 1 to 3, a number and a text.
    for (int32_t marker : {301, 302, 303}) {
        CDS_List list;
        std::string text = I32(marker) + I32(2) + Num(2.5) + Text("hi");
        // Only the hex letters change: the marker 301, 2D010000, becomes 2d010000.
        for (char& c : text)
            c = static_cast<char>(std::tolower(c));
        ASSERT_TRUE(list.Read(text.c_str(), false)) << marker;
        ASSERT_EQ(list.Size(), 2);
        EXPECT_EQ(list.m_capacity, 2) << "sized exactly";
        EXPECT_EQ(Real(list.GetItem(0)), 2.5);
        EXPECT_EQ(dstest::Text(*list.GetItem(1)), "hi");
    }
    // Generation 2 arrays: n = 1 is flat, n = 2 is two rows; generation 1 is always rows.
    CDS_List flat, rows, old;
    // After the array kind 2 come the row count 1, the row length 2 and two numbers. With a single
    // row the result is [1, 2] and no outer array.
    ASSERT_TRUE(flat.Read((I32(302) + I32(1) + I32(2) + I32(1) + I32(2) + Num(1) + Num(2)).c_str(), false));
    RefDynamicArrayOfRValue* a = flat.GetItem(0)->arr;
    ASSERT_EQ(a->m_length, 2);
    EXPECT_EQ(Real(&a->m_items[1]), 2);
    // Two rows, of lengths 1 and 2, read as [[1], [2, 3]].
    ASSERT_TRUE(rows.Read((I32(302) + I32(1) + I32(2) + I32(2) + I32(1) + Num(1) + I32(2) + Num(2) + Num(3)).c_str(), false));
    a = rows.GetItem(0)->arr;
    ASSERT_EQ(a->m_length, 2);
    ASSERT_EQ(RValue_Kind(&a->m_items[1]), VALUE_ARRAY);
    EXPECT_EQ(a->m_items[0].arr->m_length, 1);
    EXPECT_EQ(Real(&a->m_items[1].arr->m_items[1]), 3);
    // The words are those of the flat case, but under marker 301 the single row stays wrapped and
    // the result is [[1, 2]].
    ASSERT_TRUE(old.Read((I32(301) + I32(1) + I32(2) + I32(1) + I32(2) + Num(1) + Num(2)).c_str(), false));
    a = old.GetItem(0)->arr;
    ASSERT_EQ(a->m_length, 1);
    ASSERT_EQ(RValue_Kind(&a->m_items[0]), VALUE_ARRAY);
    EXPECT_EQ(a->m_items[0].arr->m_length, 2);

    // Generation 1: kinds it wrote no payload for keep their kind with zero, the rest read as undefined.
    CDS_List gen1;
    // Eight bare kind words are followed by one full number. If the reader took payload bytes for
    // any of the eight, the later records would shift and the closing 9 would be lost.
    std::string records = I32(7) + I32(10) + I32(13) + I32(3) + I32(5) + I32(6) + I32(12) + I32(14) + Num(9);
    ASSERT_TRUE(gen1.Read((I32(301) + I32(9) + records).c_str(), false));
    // Kinds 7, 10, 13 and 3 survive; 5, 6, 12 and 14 come back as undefined.
    uint32_t kinds[] = {VALUE_INT32, VALUE_INT64, VALUE_BOOL, VALUE_PTR, VALUE_UNDEFINED,
                        VALUE_UNDEFINED, VALUE_UNDEFINED, VALUE_UNDEFINED, VALUE_REAL};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(gen1.GetItem(i)->kind, kinds[i]) << i;
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(gen1.GetItem(i)->v64, 0) << i;
    EXPECT_EQ(gen1.GetItem(8)->real, 9);
}

TEST_F(DsText, LegacyRecordsAreAlwaysTexts)
{
    // With the flag set, a record is a kind word, a double and a text, and the text is what
    // counts: kind 0 with 1.0 and "7" reads as the string "7".
    std::string legacy = I32(0) + F64(1.0) + Str("7");
    CDS_List list;
    ASSERT_TRUE(list.Read((I32(303) + I32(2) + legacy + I32(2) + F64(0) + I32(0)).c_str(), true));
    EXPECT_EQ(dstest::Text(*list.GetItem(0)), "7");
    EXPECT_EQ(RValue_Kind(list.GetItem(1)), VALUE_STRING);
    EXPECT_EQ(list.GetItem(1)->str->text, nullptr) << "length 0: a string without text";
    CDS_Stack stack;
    ASSERT_TRUE(stack.Read((I32(101) + I32(1) + legacy).c_str(), true));
    EXPECT_EQ(dstest::Text(*stack.Top()), "7");
    // The flag does not apply to maps.
    CDS_Map map;
    // The map takes the number records in their usual form even with the flag set; legacy records
    // would need a text after each double.
    ASSERT_TRUE(map.Read((I32(403) + I32(1) + Num(1) + Num(2)).c_str(), true));
    RValue key = V_Real(1);
    EXPECT_EQ(Real(&map.Find(&key)->value), 2);
}

TEST_F(DsText, ATextCutShortGivesZerosAndEmptyTexts)
{
    // Three records claimed and room for them at 4 bytes each, but the payloads are missing.
    CDS_List list;
    // After the count 12 bytes remain, just enough for three records of at least 4. The first is a
    // text whose claimed length swallows the last four zero bytes, so the other two start at the
    // end and read as kind 0 with the number 0.
    std::string text = I32(303) + I32(3) + I32(1) + I32(0x7FFFFFFF) + I32(0);
    ASSERT_TRUE(list.Read(text.c_str(), false));
    ASSERT_EQ(list.Size(), 3);
    EXPECT_EQ(dstest::Text(*list.GetItem(0)), "") << "a length past the end takes what is left";
    EXPECT_EQ(Real(list.GetItem(1)), 0);
    EXPECT_EQ(Real(list.GetItem(2)), 0);
}

TEST_F(DsText, QueueTextsKeepTheStaleCopiesOfACompaction)
{
    // 32 enqueues and 17 dequeues: the seventeenth compacts, copying items 18..32 to the front.
    CDS_Queue queue;
    for (int32_t i = 1; i <= 32; ++i) {
        RValue v = Kind(VALUE_INT32);
        v.v32 = i;
        queue.Enqueue(&v);
    }
    for (int i = 0; i < 17; ++i)
        queue.Dequeue();
    auto int32 = [](int32_t v) { return I32(7) + I32(v); };
    // Fifteen items remain after 32 enqueues and 17 dequeues, now in slots 0 to 14; hence tail 15,
    // head 0 and the grown capacity 32.
    std::string expected = I32(203) + I32(15) + I32(0) + I32(32);
    for (int32_t v = 18; v <= 32; ++v)
        expected += int32(v);
    // Slots 15 and 16 lie between the compacted items and their old places, which start at slot
    // 17.
    expected += int32(16) + int32(17); // dequeued, never overwritten
    // Slots 17 to 31 complete the 32: 15 live, 2 dequeued and 15 stale.
    for (int32_t v = 18; v <= 32; ++v)
        expected += int32(v); // the stale copies
    EXPECT_EQ(Written(queue), expected);
}

TEST_F(DsText, APriorityTextCutShortAfterItsPrioritiesReadsZeroValues)
{
    // One entry: the priority "abcd", then a single byte where the value record should be.
    CDS_Priority priority;
    RValue one = V_Real(1);
    priority.Add(&one, &one);
    priority.Add(&one, &one);
    // In words: marker 503, one entry, kind 1, length 4, "abcd". The lone 00 cannot fill a kind
    // word, yet the read succeeds and leaves the number 0, and the one entry replaces the two
    // added before.
    ASSERT_TRUE(priority.Read("F7010000" "01000000" "01000000" "04000000" "61626364" "00", false));
    ASSERT_EQ(priority.Size(), 1);
    EXPECT_EQ(dstest::Text(priority.m_priorities[0]), "abcd");
    EXPECT_EQ(Real(&priority.m_values[0]), 0);
    // The same cut in a list's second record reads the same way.
    CDS_List list;
    // The count of 2 passes because 13 bytes remain and each record needs only 4 to be plausible.
    ASSERT_TRUE(list.Read((I32(303) + I32(2) + Text("abcd") + "00").c_str(), false));
    ASSERT_EQ(list.Size(), 2);
    EXPECT_EQ(dstest::Text(*list.GetItem(0)), "abcd");
    EXPECT_EQ(Real(list.GetItem(1)), 0);
}

TEST_F(DsText, DamagedCountsAreRefusedAndLeaveTheContainer)
{
    RValue one = V_Real(1);
    // Five records need at least 20 bytes, and the second case offers 16. The rows of 0x40000000
    // items are chosen for the multiplication: at 4 bytes each they come to 2^32, which is 0 in 32
    // bits and would pass a check done in that width.
    struct Case {
        const char* what;
        std::string text;
    } lists[] = {
        {"negative count", I32(303) + I32(-1)},
        {"more records than bytes", I32(303) + I32(5) + Num(1) + I32(0)},
        {"huge count", I32(303) + I32(0x7FFFFFFF) + Num(1)},
        {"negative array count", I32(303) + I32(1) + I32(2) + I32(-5)},
        {"huge array count", I32(303) + I32(1) + I32(2) + I32(0x7FFFFFFF) + Num(1)},
        {"huge generation-2 row count", I32(302) + I32(1) + I32(2) + I32(1) + I32(0x40000000)},
        {"huge generation-1 row", I32(301) + I32(1) + I32(2) + I32(1) + I32(0x40000000)},
    };
    // Each case starts with its own one-item list, so a reader that had cleared or half filled it
    // would show up in the size or the value.
    for (const Case& c : lists) {
        CDS_List list;
        list.Add(&one);
        EXPECT_FALSE(list.Read(c.text.c_str(), false)) << c.what;
        ASSERT_EQ(list.Size(), 1) << c.what;
        EXPECT_EQ(Real(list.GetItem(0)), 1) << c.what;
    }

    // Arrays nested 300 deep: refused rather than recursing without end; 256 deep reads.
    auto nestedText = [](int depth) {
        // Each level adds an array kind and the count 1, with a single number at the centre.
        std::string t = I32(303) + I32(1);
        for (int i = 0; i < depth; ++i)
            t += I32(2) + I32(1);
        return t + Num(1);
    };
    CDS_List deep;
    deep.Add(&one);
    EXPECT_FALSE(deep.Read(nestedText(300).c_str(), false));
    EXPECT_EQ(deep.Size(), 1);
    // The limit itself is accepted, so the depth check must refuse only what goes beyond it.
    EXPECT_TRUE(deep.Read(nestedText(DS_TEXT_MAX_DEPTH).c_str(), false));

    // Queue head and tail must lie within the capacity.
    std::string slots = Num(1) + Num(2);
    // Refused are a head past the tail, a tail past the capacity, a negative head and a negative
    // capacity. A head equal to the tail is an empty queue and is accepted.
    struct QueueCase {
        int32_t tail, head, capacity;
        bool accepted;
    } queues[] = {{2, 0, 2, true}, {1, 1, 2, true}, {0, 1, 2, false}, {3, 0, 2, false}, {2, -1, 2, false}, {2, 0, -1, false}};
    for (const QueueCase& q : queues) {
        CDS_Queue queue;
        queue.Enqueue(&one);
        std::string text = I32(203) + I32(q.tail) + I32(q.head) + I32(q.capacity) + (q.capacity > 0 ? slots : "");
        EXPECT_EQ(queue.Read(text.c_str(), false), q.accepted) << q.tail << "," << q.head << "," << q.capacity;
        if (!q.accepted) {
            EXPECT_EQ(queue.Size(), 1);
            EXPECT_EQ(Real(queue.Head()), 1);
        } else {
            EXPECT_EQ(queue.Size(), q.tail - q.head);
            EXPECT_EQ(queue.m_capacity, 2);
            // Every slot is loaded, not just the live ones: with tail and head both 1 the size is
            // 0, yet slot 1 holds 2.
            EXPECT_EQ(Real(&queue.m_items[1]), 2);
        }
    }

    // Grids: a side below 1 reads no cells; a product past the bytes left is refused, without wrapping.
    CDS_Grid grid(1, 1);
    EXPECT_TRUE(grid.Read((I32(603) + I32(0) + I32(5)).c_str(), false));
    EXPECT_EQ(grid.m_cells, nullptr);
    EXPECT_TRUE(grid.Read((I32(603) + I32(-3) + I32(-3)).c_str(), false));
    // The accepted reads above left no cells, so the grid gets one again for the refusals below to
    // preserve.
    grid.Resize(1, 1);
    grid.SetCell(0, 0, &one);
    // In 32 bits 0x10000 times 0x10000 wraps to 0, and 0x7FFFFFFF times 2 to -2; either could slip
    // under a limit, so the product needs a wider type.
    EXPECT_FALSE(grid.Read((I32(603) + I32(0x10000) + I32(0x10000) + Num(1)).c_str(), false));
    EXPECT_FALSE(grid.Read((I32(603) + I32(0x7FFFFFFF) + I32(2) + Num(1)).c_str(), false));
    ASSERT_EQ(grid.m_width, 1);
    EXPECT_EQ(Real(grid.Cell(0, 0)), 1);

    // Priority queues claim two records per entry.
    CDS_Priority priority;
    priority.Add(&one, &one);
    // Four entries mean eight records, at least 32 bytes, and only 24 follow. Counting one record
    // per entry would ask for 16 and let the text through.
    EXPECT_FALSE(priority.Read((I32(503) + I32(4) + Num(1) + Num(2)).c_str(), false));
    EXPECT_EQ(priority.Size(), 1);
    // Maps, cleared first, end empty.
    CDS_Map map;
    map.Add(&one, &one);
    // The count of 1 is plausible; the refusal comes from the key, an array that claims -1 items.
    EXPECT_FALSE(map.Read((I32(403) + I32(1) + I32(2) + I32(-1)).c_str(), false));
    EXPECT_EQ(map.Size(), 0);
}

TEST_F(DsText, MarksNeverComeFromAText)
{
    // A kind word carrying the map and list marks reads as a plain number: clearing the list later
    // must not destroy map 0 or list 0.
    int32_t m = DsMap_Create();
    int32_t l = DsList_Create();
    ASSERT_EQ(m, 0);
    ASSERT_EQ(l, 0);
    // The list under test is itself handle 0, so a surviving list mark would make Clear destroy
    // the very list it is working on.
    CDS_List* list = DsList_Get(l);
    std::string text = I32(303) + I32(2) + I32(static_cast<int32_t>(0x80000000u)) + F64(0)
                       + I32(static_cast<int32_t>(0x41000000u)) + F64(0);
    ASSERT_TRUE(list->Read(text.c_str(), false));
    EXPECT_EQ(list->GetItem(0)->kind, VALUE_REAL);
    EXPECT_EQ(list->GetItem(1)->kind, VALUE_REAL) << "the low 24 bits only";
    // Clearing is the step that would act on a mark, so the two handles are checked only after it.
    list->Clear();
    EXPECT_NE(DsMap_Get(m), nullptr);
    EXPECT_NE(DsList_Get(l), nullptr);
    // Unsupported kinds read as undefined, with a line on the console.
    testing::internal::CaptureStdout();
    ASSERT_TRUE(list->Read((I32(303) + I32(1) + I32(12)).c_str(), false));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Attempting to ReadValue for unsupported type 12\n");
    EXPECT_EQ(list->GetItem(0)->kind, VALUE_UNDEFINED);
}

TEST_F(DsText, MapTextsBinaryAndColon)
{
    RValue a = V_String("A");
    RValue one = V_Real(1);
    CDS_Map map;
    // The leading digit tells the field types: 1 makes the key a text, 2 makes the value a text, 3
    // both and 0 neither. Text is hex bytes, so 41 is "A" and 42 is "B".
    ASSERT_TRUE(map.Read("3:41:42", false));
    ASSERT_EQ(map.Size(), 1);
    EXPECT_EQ(dstest::Text(map.Find(&a)->value), "B");
    // Numbers here are written with the highest byte first, 3FF0000000000000 for 1.0, the reverse
    // of the binary form.
    ASSERT_TRUE(map.Read("0:3FF0000000000000:4000000000000000", false));
    ASSERT_EQ(map.Size(), 1);
    EXPECT_EQ(Real(&map.Find(&one)->value), 2);
    // Several records; equal keys are all kept; number fields use at most 16 digits, missing bytes 0.
    ASSERT_TRUE(map.Read("1:41:40,1:41:3FF,2:4:4243", false));
    EXPECT_EQ(map.Size(), 3);
    EXPECT_EQ(Real(&map.Find(&a)->value), 2) << "the first of the equal keys is found";
    RValue bc = V_Real(2);
    EXPECT_EQ(dstest::Text(map.Find(&bc)->value), "BC");
    // The key has 23 digits; the seven after the sixteenth are passed over up to the colon.
    ASSERT_TRUE(map.Read("0:40000000000000011234567:0", false));
    EXPECT_EQ(map.Size(), 1);
    uint64_t bits;
    // The bits are compared, since this key differs from 2.0 only in its last bit.
    std::memcpy(&bits, &map.FindFirst()->key.real, 8);
    EXPECT_EQ(bits, 0x4000000000000001u);
    // Records cut short are dropped; reading never steps past the end of the text.
    struct Cut {
        const char* text;
        int32_t size;
    } cuts[] = {{"3:", 0}, {"3:41", 0}, {"3:41:", 1}, {"3:41:42,", 1}, {"3:41:42,1", 1}, {"3:41:42,1:", 1}, {"0::", 1}};
    for (const Cut& c : cuts) {
        EXPECT_TRUE(map.Read(c.text, false)) << c.text;
        EXPECT_EQ(map.Size(), c.size) << c.text;
    }
    EXPECT_FALSE(map.Read("3", false)) << "shorter than two characters";
    // Binary form: the first of two equal keys keeps its value.
    std::string text = I32(403) + I32(2) + Text("A") + Num(1) + Text("A") + Num(2);
    ASSERT_TRUE(map.Read(text.c_str(), false));
    EXPECT_EQ(map.Size(), 1);
    EXPECT_EQ(Real(&map.Find(&a)->value), 1);
    RValue_Release(&a);
}

TEST_F(DsText, EveryContainerRoundTripsEveryWrittenKind)
{
    RValue nested = Array({V_Real(1), V_String("in")});
    // The array covers nesting, a text inside an array and an empty array; its own copy of nested
    // allows the release on the next line.
    RValue arr = Array({nested, V_Int32(3), Array({})});
    RValue_Release(&nested);
    RValue text = V_String("text");
    RValue values[] = {V_Real(-0.5), text, arr, V_Ptr(reinterpret_cast<void*>(0x10)), Undef(), V_Int32(-9), V_Int64(1ll << 40), V_Bool(1)};
    const int n = 8;

    CDS_List list;
    CDS_Stack stack;
    CDS_Queue queue;
    CDS_Priority priority;
    CDS_Grid grid(n, 2);
    CDS_Map map;
    for (int i = 0; i < n; ++i) {
        list.Add(&values[i]);
        stack.Push(&values[i]);
        queue.Enqueue(&values[i]);
        // The index serves as the priority and as the map key, so entry i can be found again in
        // every copy.
        RValue p = V_Real(i);
        priority.Add(&values[i], &p);
        // Only row 1 is filled; row 0 keeps its default cells, so swapped coordinates would be
        // noticed.
        grid.SetCell(i, 1, &values[i]);
        map.Add(&p, &values[i]);
    }
    // Write, read into a fresh container, write again: the same text, and the values compare equal.
    auto check = [&](auto& original, auto& copy, auto get) {
        std::string first = Written(original);
        ASSERT_TRUE(copy.Read(first.c_str(), false));
        EXPECT_EQ(Written(copy), first);
        for (int i = 0; i < n; ++i) {
            const RValue* v = get(copy, i);
            ASSERT_NE(v, nullptr);
            EXPECT_EQ(RValue_Kind(v), RValue_Kind(&values[i])) << i;
            // Undefined values and arrays are checked by kind here; their content is covered by
            // the comparison of the two texts.
            if (RValue_Kind(v) != VALUE_UNDEFINED && RValue_Kind(v) != VALUE_ARRAY) {
                EXPECT_EQ(RValue_Compare(v, &values[i], false, 0), 0) << i;
            }
        }
    };
    CDS_List list2;
    check(list, list2, [](CDS_List& c, int i) { return c.GetItem(i); });
    CDS_Stack stack2;
    // Slot i can be read directly because a stack is stored bottom first.
    check(stack, stack2, [](CDS_Stack& c, int i) { return &c.m_items[i]; });
    CDS_Queue queue2;
    // Nothing was dequeued, so the head is 0 and slot i is the i-th item.
    check(queue, queue2, [](CDS_Queue& c, int i) { return &c.m_items[i]; });
    CDS_Priority priority2;
    check(priority, priority2, [](CDS_Priority& c, int i) { return &c.m_values[i]; });
    // The grid starts at 1 by 1, so the read has to resize it to 8 by 2.
    CDS_Grid grid2(1, 1);
    check(grid, grid2, [](CDS_Grid& c, int i) { return c.Cell(i, 1); });
    CDS_Map map2;
    check(map, map2, [](CDS_Map& c, int i) {
        RValue key = V_Real(i);
        DsMapEntry* e = c.Find(&key);
        return e ? &e->value : nullptr;
    });
    EXPECT_NE(list2.m_proxy, nullptr) << "an array read in makes the proxy";

    // The arrays read hold exactly the references of their holders; releasing the list frees them.
    RefDynamicArrayOfRValue* read = list2.GetItem(2)->arr;
    ASSERT_NE(read, arr.arr);
    ASSERT_EQ(read->m_length, 3);
    RefDynamicArrayOfRValue* inner = read->m_items[0].arr;
    ASSERT_EQ(inner->m_length, 2);
    EXPECT_EQ(dstest::Text(inner->m_items[1]), "in");
    EXPECT_EQ(read->m_items[1].v32, 3);
    EXPECT_EQ(read->m_items[2].arr->m_length, 0);
    EXPECT_EQ(read->m_refCount, 1);
    EXPECT_EQ(inner->m_refCount, 1);
    RValue held{};
    // The extra reference must be taken before Clear, or the array's last one would go with the
    // list.
    RValue_InitCopy(&held, list2.GetItem(2));
    list2.Clear();
    EXPECT_EQ(read->m_refCount, 1) << "only the copy holds it now";
    RValue_Release(&held);
    EXPECT_EQ(read->m_refCount, 0);
    // The originals are released last, since values is compared against until the checks are done.
    RValue_Release(&arr);
    RValue_Release(&text);
}
