// The binary encoding of values: exact bytes, round trips and untrusted streams.
#include "data/buffer_fields.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/array.h"
#include "core/rvalue.h"
#include "data/buffer.h"
#include "support/script_values.h"

namespace {

// Writes two uppercase digits per byte, high half first, and stops at m_usedSize. The 32-bit value
// 2 comes out as "02000000", since the stream is little-endian.
std::string Hex(const IBuffer& buffer)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (int32_t i = 0; i < buffer.m_usedSize; i++) {
        text += digits[buffer.m_data[i] >> 4];
        text += digits[buffer.m_data[i] & 15];
    }
    return text;
}

std::string Encoded(const RValue& value)
{
    // A fresh buffer for each call, so the text holds the bytes of this one value and nothing
    // before it.
    IBuffer buffer;
    RValue_Serialise(&value, &buffer);
    return Hex(buffer);
}

// An array value of the given elements, which it takes over.
RValue ArrayOf(std::vector<RValue> items)
{
    RValue v = V_Kind(VALUE_ARRAY);
    v.arr = RefDynamicArrayOfRValue::Create();
    RefDynamicArrayOfRValue::Grow(v.arr, static_cast<int64_t>(items.size()));
    for (size_t i = 0; i < items.size(); i++)
        v.arr->m_items[i] = items[i];
    return v;
}

// An encoded stream built item by item, read back from its start.
struct Stream {
    IBuffer buffer;
    Stream& S32(int32_t v)
    {
        // Write takes its number as an RValue and converts it to the field type. A double holds
        // each 32-bit integer exactly, so -1 and 0x7FFFFFFF reach the stream unchanged.
        RValue n = V_Real(v);
        buffer.Write(BUFFER_S32, &n);
        return *this;
    }
    Stream& Text(const char* text)
    {
        buffer.WriteString(text);
        return *this;
    }
    // Drops the last bytes written.
    Stream& Cut(int32_t bytes)
    {
        buffer.Resize(buffer.m_usedSize - bytes);
        return *this;
    }
    bool Read(RValue* out)
    {
        // Building leaves the position behind the last item, so it is set back first. The output
        // starts as the real 123: a failing read that leaves it alone shows up where the test
        // expects undefined.
        buffer.m_position = 0;
        *out = V_Real(123);
        return RValue_Deserialise(out, &buffer);
    }
};

bool RoundTrip(const RValue& value, RValue* out)
{
    IBuffer buffer;
    RValue_Serialise(&value, &buffer);
    buffer.m_position = 0;
    // Success also needs every written byte consumed, so a reader and writer that disagree on a
    // payload's size fail here even when the value looks right.
    return RValue_Deserialise(out, &buffer) && buffer.Remaining() == 0;
}

TEST(ValueSerialise, ExactBytes)
{
    VariableNamesScope names;
    RValue pair = ArrayOf({V_Real(1), V_String("a")});
    RValue structValue = V_Kind(VALUE_OBJECT);
    structValue.obj = reinterpret_cast<ZyObjectBase*>(&pair); // any object: only the kind is written
    const struct {
        RValue value;
        // The literals are split by field: kind word, then payload. In the first row an array (2)
        // of length 2 holds a real (0) with eight bytes for 1.0, then a string (1) with "a" and
        // its zero byte. Strings carry no length, and a bool is stored as a double.
        const char* bytes;
    } rows[] = {
        {pair, "02000000" "02000000" "00000000" "000000000000F03F" "01000000" "61" "00"},
        {V_Int32(-2), "07000000" "FEFFFFFF"},
        {V_Bool(true), "0D000000" "000000000000F03F"},
        {V_Int64(-1), "0A000000" "FFFFFFFFFFFFFFFF"},
        {structValue, "06000000"},
        {V_Kind(VALUE_UNDEFINED), "05000000"},
        {ArrayOf({}), "02000000" "00000000"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Encoded(row.value), row.bytes) << RValue_KindName(&row.value);

    // Container marks in bits 30 and 31 of the kind word stay out of the stream.
    RValue marked = V_Real(2);
    marked.kind |= 0xC0000000u;
    EXPECT_EQ(Encoded(marked), "00000000" "0000000000000040");
    RValue_Release(&pair.arr->m_items[1]);
}

TEST(ValueSerialise, RoundTrips)
{
    VariableNamesScope names;
    // The element types differ on purpose: an int32, a string and a bool must each come back with
    // their own kind and not as a plain real.
    RValue inner = ArrayOf({V_Int32(7), V_String("deep"), V_Bool(false)});
    RValue outer = ArrayOf({V_Real(1.5), inner, ArrayOf({ArrayOf({V_Int64(1LL << 40)})})});
    RValue back;
    ASSERT_TRUE(RoundTrip(outer, &back));
    ASSERT_EQ(RValue_Kind(&back), VALUE_ARRAY);
    ASSERT_EQ(back.arr->m_length, 3);
    // The reader builds a new array; getting the same pointer would mean that the address had
    // travelled through the stream.
    EXPECT_NE(back.arr, outer.arr);
    EXPECT_EQ(back.arr->m_items[0].real, 1.5);
    const RValue& innerBack = back.arr->m_items[1];
    ASSERT_EQ(RValue_Kind(&innerBack), VALUE_ARRAY);
    EXPECT_EQ(RValue_Kind(&innerBack.arr->m_items[0]), VALUE_INT32);
    EXPECT_EQ(innerBack.arr->m_items[0].v32, 7);
    EXPECT_EQ(V_Text(innerBack.arr->m_items[1]), "deep");
    EXPECT_EQ(RValue_Kind(&innerBack.arr->m_items[2]), VALUE_BOOL);
    const RValue& deepest = back.arr->m_items[2].arr->m_items[0].arr->m_items[0];
    EXPECT_EQ(RValue_Kind(&deepest), VALUE_INT64);
    // 1 << 40 does not fit in 32 bits, so a payload cut to a 32-bit word would be noticed.
    EXPECT_EQ(deepest.v64, 1LL << 40);

    RValue boolBack;
    ASSERT_TRUE(RoundTrip(V_Bool(true), &boolBack));
    EXPECT_EQ(RValue_Kind(&boolBack), VALUE_BOOL);
    EXPECT_EQ(boolBack.real, 1.0);

    RValue structValue = V_Kind(VALUE_OBJECT);
    // The pointer is deliberately not null, so the null read back below shows that only the kind
    // was carried.
    structValue.obj = outer.arr;
    RValue structBack;
    ASSERT_TRUE(RoundTrip(structValue, &structBack));
    EXPECT_EQ(RValue_Kind(&structBack), VALUE_OBJECT);
    EXPECT_EQ(structBack.obj, nullptr);

    // A pointer from a stream names nothing in this process.
    RValue ptrBack;
    ASSERT_TRUE(RoundTrip(V_Ptr(&outer), &ptrBack));
    EXPECT_EQ(RValue_Kind(&ptrBack), VALUE_PTR);
    EXPECT_EQ(ptrBack.ptr, nullptr);
}

TEST(ValueSerialise, ArraysThatCannotEndWriteUndefined)
{
    VariableNamesScope names;
    // a[0] = a
    RValue self = ArrayOf({V_Real(0), V_Real(5)});
    self.arr->m_items[0] = self;
    // The inner mention of the array becomes kind 5 in its place. The length stays 2 and the 5.0
    // after it is still written.
    EXPECT_EQ(Encoded(self), "02000000" "02000000" "05000000" "00000000" "0000000000001440");

    // 70 arrays each holding the next: the 65th and deeper are written as undefined.
    RValue chain = ArrayOf({V_Real(1)});
    for (int i = 1; i < 70; i++)
        chain = ArrayOf({chain});
    IBuffer buffer;
    RValue_Serialise(&chain, &buffer);
    // Each of the 64 written arrays takes a kind and a length word, 8 bytes, and the undefined
    // that replaces the 65th takes 4, which makes 516.
    EXPECT_EQ(buffer.m_usedSize, 64 * 8 + 4);
    buffer.m_position = 0;
    RValue back;
    ASSERT_TRUE(RValue_Deserialise(&back, &buffer));
    const RValue* level = &back;
    for (int depth = 0; depth < 64; depth++) {
        ASSERT_EQ(RValue_Kind(level), VALUE_ARRAY) << depth;
        level = &level->arr->m_items[0];
    }
    EXPECT_EQ(RValue_Kind(level), VALUE_UNDEFINED);

    // The same array twice side by side is no cycle.
    RValue shared = ArrayOf({V_Real(3)});
    RValue twice = ArrayOf({shared, shared});
    // The shared array is written out in full both times. A cycle is an array found again inside
    // itself, so having met it earlier beside itself must not count.
    EXPECT_EQ(Encoded(twice), "02000000" "02000000" "02000000" "01000000" "00000000" "0000000000000840"
                              "02000000" "01000000" "00000000" "0000000000000840");
}

TEST(ValueSerialise, UntrustedStreams)
{
    VariableNamesScope names;
    struct Case {
        const char* what;
        Stream stream;
    };
    std::vector<Case> failing(7);
    failing[0].what = "negative length";
    failing[0].stream.S32(2).S32(-1);
    failing[1].what = "length beyond the remaining bytes";
    // An element takes at least its 4-byte kind word, so three need 12 bytes while only 8 follow
    // the length.
    failing[1].stream.S32(2).S32(3).S32(5).S32(5);
    failing[2].what = "huge length";
    failing[2].stream.S32(2).S32(0x7FFFFFFF);
    failing[3].what = "early end in a number";
    failing[3].stream.S32(0).S32(0);
    failing[4].what = "early end in a string";
    // "ab" takes three bytes with its terminator. Cutting one leaves the letters without an end.
    failing[4].stream.S32(1).Text("ab").Cut(1);
    failing[5].what = "element cut short";
    // The length passes as two elements can fit in the 8 bytes left. The first is a whole
    // undefined, the second a real without its payload, and the result must be undefined rather
    // than a half-filled array.
    failing[5].stream.S32(2).S32(2).S32(5).S32(0);
    failing[6].what = "empty stream";
    for (Case& c : failing) {
        RValue value;
        EXPECT_FALSE(c.stream.Read(&value)) << c.what;
        EXPECT_EQ(RValue_Kind(&value), VALUE_UNDEFINED) << c.what;
    }

    // Nesting: 64 arrays read back, 65 do not.
    for (int levels : {64, 65}) {
        Stream stream;
        for (int i = 0; i < levels; i++)
            stream.S32(2).S32(1);
        // The innermost element is a bare undefined, so each level adds just a kind and a length
        // word. The limit of 64 matches the writer's, so whatever it writes can be read back.
        stream.S32(5);
        RValue value;
        EXPECT_EQ(stream.Read(&value), levels == 64) << levels;
        EXPECT_EQ(RValue_Kind(&value), levels == 64 ? VALUE_ARRAY : VALUE_UNDEFINED);
    }

    // Kinds above 14 read as undefined and carry no payload.
    Stream unknown;
    unknown.S32(99).S32(1);
    RValue value;
    EXPECT_TRUE(unknown.Read(&value));
    EXPECT_EQ(RValue_Kind(&value), VALUE_UNDEFINED);
    // Only the kind word 99 is consumed; the word after it stays for whoever reads next.
    EXPECT_EQ(unknown.buffer.Remaining(), 4);
}

} // namespace
