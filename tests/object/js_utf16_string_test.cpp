// The UTF-16 copy of strings and its way back to UTF-8, and the property lists' freeing modes.
#include "object/js_utf16_string.h"

#include <gtest/gtest.h>

#include <string>

#include "core/memory_manager.h"
#include "core/string_record.h"
#include "object/js_property_list.h"

namespace {

std::string Back(const C_UTF16String& view, uint32_t start, uint32_t count)
{
    RValue out = {};
    out.kind = VALUE_UNDEFINED;
    view.SubstringToValue(&out, start, count);
    EXPECT_EQ(RValue_Kind(&out), static_cast<uint32_t>(VALUE_STRING));
    std::string s = out.str && out.str->text ? out.str->text : "";
    RValue_Release(&out);
    return s;
}

TEST(Utf16String, LengthsAndRoundTrips)
{
    const struct {
        const char* text;
        uint32_t length;
    } rows[] = {
        {"", 0},
        {"a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 5}, // a, é, €, U+1F600
        {"\x7F", 1},
        {"\xDF\xBF", 1},       // U+07FF
        {"\xEF\xBF\xBF", 1},   // U+FFFF
        {"x\xF0\x9F\x98\x80y", 4},
    };
    for (const auto& row : rows) {
        C_UTF16String view(row.text);
        EXPECT_EQ(view.length, row.length) << row.text;
        EXPECT_EQ(Back(view, 0, view.length), row.text);
    }
    C_UTF16String none(nullptr);
    EXPECT_EQ(none.length, 0u);
    EXPECT_EQ(Back(none, 0, 0), "");
}

TEST(Utf16String, UnitsAndSurrogates)
{
    C_UTF16String view("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    ASSERT_EQ(view.length, 5u);
    EXPECT_EQ(view.data[1], 0xE9);
    EXPECT_EQ(view.data[2], 0x20AC);
    EXPECT_EQ(view.data[3], 0xD83D);
    EXPECT_EQ(view.data[4], 0xDE00);
    // Encoded widths of single code points.
    EXPECT_EQ(Back(view, 1, 1), "\xC3\xA9");
    EXPECT_EQ(Back(view, 2, 1), "\xE2\x82\xAC");
    // Cut after the high surrogate: it comes back on its own, three bytes.
    EXPECT_EQ(Back(view, 0, 4), "a\xC3\xA9\xE2\x82\xAC\xED\xA0\xBD");
    // A low surrogate without its high half is also on its own.
    EXPECT_EQ(Back(view, 4, 1), "\xED\xB8\x80");
    // Ranges reaching past the copy stay inside it.
    EXPECT_EQ(Back(view, 3, 100), "\xF0\x9F\x98\x80");
    EXPECT_EQ(Back(view, 9, 2), "");
}

TEST(Utf16String, DecodingIsBounded)
{
    // A lead byte at the end must not swallow the terminator; a lead from 0xF8 is one replacement.
    const struct {
        const char* text;
        uint32_t length;
        const char* back;
    } rows[] = {
        {"ab\xF0", 3, "ab\xEF\xBF\xBD"},
        {"\xE2\x82", 2, "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xF8z", 2, "\xEF\xBF\xBDz"},
        {"\xFF", 1, "\xEF\xBF\xBD"},
    };
    for (const auto& row : rows) {
        C_UTF16String view(row.text);
        EXPECT_EQ(view.length, row.length);
        EXPECT_EQ(Back(view, 0, view.length), row.back);
    }
}

TEST(Utf16String, OwnedByAValueAndDeletedWithIt)
{
    RValue v = {};
    v.ptr = new C_UTF16String("\xF0\x9F\x98\x80 owned");
    v.flags = RVALUE_FLAG_OWNED;
    v.kind = VALUE_PTR;
    RValue_Release(&v); // ASan reports the copy and its units if they leak
    EXPECT_EQ(RValue_Kind(&v), static_cast<uint32_t>(VALUE_UNDEFINED));
}

RValue StringValue(RefString* record)
{
    RValue v = {};
    RValue_SetStringRecord(&v, record);
    return v;
}

TEST(PropertyListFree, ModesReleaseValuesAndFreeNodes)
{
    for (int mode = 0; mode < 4; mode++) {
        RefString* name = RefString_Create("name");
        RefString* value = RefString_Create("value");
        PropertyList list = {};
        RValue n = StringValue(name);
        RValue v = StringValue(value);
        PropertyList_Append(&list, &n, &v);
        PropertyNode* node = list.head;
        ASSERT_EQ(name->count, 2);
        PropertyList_Free(&list, mode);
        EXPECT_EQ(list.head, nullptr);
        EXPECT_EQ(list.tail, nullptr);
        EXPECT_EQ(list.count, 0);
        bool released = mode == 1 || mode == 3;
        EXPECT_EQ(name->count, released ? 1 : 2) << mode;
        EXPECT_EQ(value->count, released ? 1 : 2) << mode;
        if (mode == 0) {
            PropertyNode_Release(node);
            EXPECT_EQ(name->count, 1);
            MemoryManager::Free(node);
        } else if (mode == 2) {
            RValue_Release(&n); // the list let go of the node but not of its references
            RValue_Release(&v);
        }
        RefString_Release(name);
        RefString_Release(value);
    }
}

} // namespace
