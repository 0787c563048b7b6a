// The String constructor, String objects, fromCharCode and the position methods of String.prototype.
#include "object/js_string.h"
#include "object/js_unimplemented.h"

#include <cmath>
#include <string>
#include <vector>

#include "core/object_model.h"
#include "object/js_call.h"
#include "object/js_get_put.h"
#include "object/js_utf16_string.h"
#include "js_fixture.h"

namespace {

using Native = void (*)(RValue&, CInstance*, CInstance*, int, RValue*);

// Sets up only the string prototype, by hand, instead of running the whole prototype set-up. A
// test that needs another prototype has to provide it, as the split test does for arrays.
class JSString : public JSTest {
public:
    void SetUp() override
    {
        JSTest::SetUp();
        ScriptObjectsOn();
        g_JSStringPrototype = Keep(JS_NewPlainObject());
        // Until the prototype set-up makes it, the two methods conversions of String objects call.
        ZyObjectBase* toString = Keep(JS_NewBuiltinFunction(F_JS_String_toString, 0, false));
        // One function serves under both names, so converting a String object gives its text
        // whichever of the two methods is tried first.
        g_JSStringPrototype->AddObject("toString", toString, 6);
        g_JSStringPrototype->AddObject("valueOf", toString, 6);
    }

    // Natives take self as a CInstance pointer, but what is passed here is a plain script object.
    // The result is only good for handing to a native; using instance members through it would
    // read memory that is not there.
    static CInstance* Inst(ZyObjectBase* o) { return reinterpret_cast<CInstance*>(o); }

    static std::string Clean(std::string raised)
    {
        if (raised == "<none>")
            return "";
        const std::string prefix = "Unable to find a handler for exception ";
        // If there is no newline, find gives npos, and npos less the prefix length is still far
        // beyond any real string, so substr simply takes the rest.
        if (raised.rfind(prefix, 0) == 0)
            raised = raised.substr(prefix.size(), raised.find('\n') - prefix.size());
        return "raised: " + raised;
    }

    // The native's result as text ("<kind>" for non-strings, "raised: ..." for a throw).
    static std::string Call(Native f, ZyObjectBase* self, std::vector<RValue> args)
    {
        RValue result = V_Kind(VALUE_UNDEFINED);
        // One unset value is added behind the real arguments and left out of the count. With no
        // arguments the native gets a count of 0 but still a valid pointer, and reading the first
        // slot finds an unset value.
        args.push_back(V_Kind(VALUE_UNSET));
        std::string raised = Clean(Raised([&] { f(result, Inst(self), nullptr, int(args.size()) - 1, args.data()); }));
        // The arguments are released before the early return, so a call that raises does not keep
        // them.
        for (RValue& a : args)
            RValue_Release(&a);
        if (!raised.empty())
            return raised;
        // std::to_string writes six decimals, so a numeric 5 reads "5.000000" and cannot be
        // confused with the string "5". This is why the tables below spell numbers that way.
        std::string text = RValue_Kind(&result) == VALUE_REAL ? std::to_string(result.real) : Text(result);
        RValue_Release(&result);
        return text;
    }

    // Goes through the real constructor, so the object has its characters, length and primitive
    // value. Nothing in this helper holds the object after it returns; a caller that goes on
    // working with it should keep it in a GCContextScope.
    static ZyObjectBase* NewString(const char* text)
    {
        RValue out = V_Kind(VALUE_UNDEFINED);
        RValue arg = V_String(text);
        EXPECT_EQ(JS_String_Construct(nullptr, &out, nullptr, 1, &arg), 0);
        RValue_Release(&arg);
        EXPECT_EQ(RValue_Kind(&out), static_cast<uint32_t>(VALUE_OBJECT));
        return out.obj;
    }

    // Collects the names in the order the iterator gives them. Each key is copied into the list
    // and released before the next step overwrites it.
    static std::vector<std::string> Enumerated(ZyObjectBase* object)
    {
        std::vector<std::string> names;
        PropertyIterator* it = JS_PropertyIterator_New(object);
        RValue key = V_Kind(VALUE_UNDEFINED);
        while (JS_PropertyIterator_Next(it, &key)) {
            names.push_back(V_Text(key));
            RValue_Release(&key);
        }
        JS_PropertyIterator_Free(it);
        return names;
    }
};

TEST_F(JSString, ObjectsHoldTheirCharactersAndLength)
{
    ZyObjectBase* s = NewString("ab");
    GCContextScope keep(s);
    EXPECT_STREQ(s->m_className, "String");
    // The characters, whose flags are 1, are enumerated; "length", whose flags are 0, is not.
    EXPECT_EQ(Enumerated(s), (std::vector<std::string>{"0", "1"}));
    RValue* length = Cell(s, "length");
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length->real, 2.0);
    EXPECT_EQ(length->flags, 0u);
    RValue out = V_Kind(VALUE_UNSET);
    JS_Get(s, &out, "1");
    EXPECT_EQ(Text(out), "b");
    PropertyHooks_GetOwnProperty(s, &out, "1");
    EXPECT_EQ(out.flags, 1u);
    // An index at the end of the text reads as undefined through the ordinary get.
    JS_Get(s, &out, "2");
    EXPECT_EQ(RValue_Kind(&out), static_cast<uint32_t>(VALUE_UNDEFINED));
    PropertyHooks_GetOwnProperty(s, &out, "-1");
    EXPECT_EQ(RValue_Kind(&out), static_cast<uint32_t>(VALUE_UNSET));
    // Only the plain decimal form of an index names a character. "01" would parse as 1, yet the
    // own-property lookup reports it as unset, just like "-1".
    PropertyHooks_GetOwnProperty(s, &out, "01");
    EXPECT_EQ(RValue_Kind(&out), static_cast<uint32_t>(VALUE_UNSET));
    EXPECT_EQ(Call(F_JS_String_toString, s, {}), "ab");

    // One code point outside the 16-bit range takes two units, so the length is 2. Index 0 is only
    // the high half, 0xD83D, which comes back encoded on its own in three bytes.
    ZyObjectBase* wide = NewString("\xF0\x9F\x98\x80");
    EXPECT_EQ(Cell(wide, "length")->real, 2.0);
    JS_Get(wide, &out, "0");
    EXPECT_EQ(Text(out), "\xED\xA0\xBD");
}

TEST_F(JSString, CalledAndConstructed)
{
    // No argument and an unset argument give the same result, whereas undefined is converted to
    // its name.
    EXPECT_EQ(Call(F_JS_String, nullptr, {}), "");
    EXPECT_EQ(Call(F_JS_String, nullptr, {V_Kind(VALUE_UNSET)}), "");
    EXPECT_EQ(Call(F_JS_String, nullptr, {V_Real(5)}), "5");
    EXPECT_EQ(Call(F_JS_String, nullptr, {V_Kind(VALUE_UNDEFINED)}), "undefined");

    RValue out = V_Kind(VALUE_UNDEFINED);
    // With a count of 0 the argument pointer may be null, so the constructor must look at the
    // count before it reads an argument.
    EXPECT_EQ(JS_String_Construct(nullptr, &out, nullptr, 0, nullptr), 0);
    EXPECT_EQ(Cell(out.obj, "length")->real, 0.0);
    EXPECT_EQ(Member(out.obj, "[[PrimitiveValue]]"), "");

    // An object without a primitive cannot become a string.
    ZyObjectBase* bare = Keep(ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false));
    GCContextScope keep(bare);
    RValue arg = Obj(bare);
    std::string raised = Clean(Raised([&] { JS_String_Construct(nullptr, &out, nullptr, 1, &arg); }));
    EXPECT_EQ(raised, "raised: TypeError: Could not convert argument to a string in new String");

    // The method does not convert other objects: an object that is no String raises a TypeError.
    ZyObjectBase* plain = Keep(JS_NewPlainObject());
    EXPECT_EQ(Call(F_JS_String_toString, plain, {}), "raised: TypeError: NoMessage");
}

// Each number is truncated and reduced to 16 bits: 65.9 becomes 65, 65536 + 67 becomes 67 ("C"),
// and -1 becomes 0xFFFF. NaN and infinity become 0, and the text ends at a zero unit, so 72, 0, 73
// gives just "H".
TEST_F(JSString, FromCharCode)
{
    // A high and a low unit in sequence join into one four-byte character. A high unit followed by
    // 65 disappears and leaves "A", but a half that stands alone as the only unit is kept in three
    // bytes.
    const struct {
        std::vector<double> units;
        const char* text;
    } rows[] = {
        {{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
        {{0xD83D, 65}, "A"},
        {{72, 0, 73}, "H"},
        {{0xDE00}, "\xED\xB8\x80"},
        {{0xD83D}, "\xED\xA0\xBD"},
        {{65.9}, "A"},
        {{NAN}, ""},
        {{INFINITY, 66}, ""},
        {{65536 + 67}, "C"},
        {{-1}, "\xEF\xBF\xBF"},
        {{}, ""},
    };
    for (const auto& row : rows) {
        std::vector<RValue> args;
        for (double u : row.units)
            args.push_back(V_Real(u));
        EXPECT_EQ(Call(F_JS_String_fromCharCode, nullptr, args), row.text);
    }
}

TEST_F(JSString, CharAtAndCharCodeAt)
{
    // Four units: 'a', 0xE9, then the halves 0xD83D and 0xDE00. Positions are truncated, so 1.7
    // reads index 1, and NaN counts as 0. For -1, 4 and infinity there is no character, and the
    // expected code is 0 rather than NaN.
    ZyObjectBase* s = NewString("a\xC3\xA9\xF0\x9F\x98\x80");
    GCContextScope keep(s);
    const struct {
        double p;
        const char* at;
        double code;
    } rows[] = {
        {0, "a", 'a'}, {1, "\xC3\xA9", 0xE9}, {2, "\xED\xA0\xBD", 0xD83D}, {3, "\xED\xB8\x80", 0xDE00},
        {4, "", 0}, {-1, "", 0}, {1.7, "\xC3\xA9", 0xE9}, {NAN, "a", 'a'}, {INFINITY, "", 0},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(Call(F_JS_String_charAt, s, {V_Real(row.p)}), row.at) << row.p;
        EXPECT_EQ(Call(F_JS_String_charCodeAt, s, {V_Real(row.p)}), std::to_string(row.code)) << row.p;
    }
    // A primitive self (made into an object by the caller) and no argument.
    ZyObjectBase* other = NewString("xy");
    // A missing position counts as 0.
    EXPECT_EQ(Call(F_JS_String_charAt, other, {}), "x");
}

// slice counts negative positions from the end, so (1, -1) on "hello" covers 1 to 4 and gives
// "ell", and it returns nothing when start lies beyond end. substring swaps its bounds instead, so
// (4, 1) also gives "ell", and it raises negative ones to 0, so (-3, 2) gives "he".
TEST_F(JSString, Positions)
{
    const double inf = INFINITY;
    const char* smile = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"; // 5 units
    // For lastIndexOf the position is the highest start allowed: "b" in "abcabc" is at 1 and 4, so
    // a limit of 3 finds 1, while infinity or no argument finds 4.
    const struct {
        Native f;
        const char* self;
        std::vector<RValue> args;
        // Case mapping goes one code point to one: sharp s becomes the single capital U+1E9E, not
        // "SS". trim strips no-break space and the U+2028 and U+2029 separators but leaves the
        // vertical tab in place.
        const char* expected;
    } rows[] = {
        {F_JS_String_charCodeAt, smile, {V_Real(3)}, "55357.000000"},
        {F_JS_String_charCodeAt, smile, {V_Real(4)}, "56832.000000"},
        {F_JS_String_charAt, smile, {V_Real(-1)}, ""},
        {F_JS_String_indexOf, smile, {V_String(""), V_Real(100)}, "5.000000"},
        {F_JS_String_indexOf, smile, {V_String("x"), V_Real(inf)}, "-1.000000"},
        {F_JS_String_indexOf, smile, {V_String(""), V_Real(inf)}, "5.000000"},
        {F_JS_String_indexOf, "abcabc", {V_String("c"), V_Real(3)}, "5.000000"},
        {F_JS_String_indexOf, "abcabc", {V_String("c")}, "2.000000"},
        {F_JS_String_indexOf, "ab", {V_String("abc")}, "-1.000000"},
        {F_JS_String_lastIndexOf, "abcabc", {V_String("b"), V_Real(inf)}, "4.000000"},
        {F_JS_String_lastIndexOf, "abcabc", {V_String("b")}, "4.000000"},
        {F_JS_String_lastIndexOf, "abcabc", {V_String("b"), V_Real(3)}, "1.000000"},
        {F_JS_String_lastIndexOf, "abcabc", {V_String("b"), V_Real(-inf)}, "-1.000000"},
        // U+1F600 then U+1F601: their high units are equal, so only a two-unit match counts.
        {F_JS_String_lastIndexOf, "\xF0\x9F\x98\x80\xF0\x9F\x98\x81", {V_String("\xF0\x9F\x98\x80")}, "0.000000"},
        {F_JS_String_indexOf, "\xF0\x9F\x98\x81\xF0\x9F\x98\x80", {V_String("\xF0\x9F\x98\x80")}, "2.000000"},
        {F_JS_String_slice, "hello", {V_Real(-2)}, "lo"},
        {F_JS_String_slice, "hello", {V_Real(1), V_Real(-1)}, "ell"},
        {F_JS_String_slice, "hello", {V_Real(3), V_Real(1)}, ""},
        {F_JS_String_slice, "hello", {V_Real(inf)}, ""},
        {F_JS_String_slice, smile, {V_Real(3), V_Kind(VALUE_UNDEFINED)}, "\xF0\x9F\x98\x80"},
        {F_JS_String_substring, "hello", {V_Real(4), V_Real(1)}, "ell"},
        {F_JS_String_substring, "hello", {V_Real(inf)}, ""},
        {F_JS_String_substring, "hello", {V_Real(-3), V_Real(2)}, "he"},
        {F_JS_String_localeCompare, "a", {V_String("b")}, "-1.000000"},
        {F_JS_String_localeCompare, "\xC3\xA9", {V_String("z")}, "1.000000"}, // unsigned bytes
        {F_JS_String_localeCompare, "same", {V_String("same")}, "0.000000"},
        {F_JS_String_toUpperCase, "a\xC3\xA9z", {}, "A\xC3\x89Z"},
        {F_JS_String_toLowerCase, "\xC4\xB0" "A", {}, "ia"},
        {F_JS_String_toUpperCase, "\xC3\x9F", {}, "\xE1\xBA\x9E"},
        {JS_Unimplemented, "a", {}, "raised: ReferenceError: unimplemented function"},
        {JS_Unimplemented, "a", {}, "raised: ReferenceError: unimplemented function"},
        {F_JS_String_trim, "\xC2\xA0\xE2\x80\xA8 x y\t\r\n\xE2\x80\xA9", {}, "x y"},
        {F_JS_String_trim, "\vx\v", {}, "\vx\v"},
        {F_JS_String_trim, " \t ", {}, ""},
        {F_JS_String_trim, "", {}, ""},
        {F_JS_String_concat, "a", {V_String("b"), V_Real(1)}, "ab1"},
    };
    for (const auto& row : rows) {
        // Each row gets a fresh object, held for as long as the call and its check last.
        ZyObjectBase* s = NewString(row.self);
        GCContextScope keep(s);
        EXPECT_EQ(Call(row.f, s, row.args), row.expected) << row.self;
    }
}

TEST_F(JSString, Split)
{
    // split returns an array, and this fixture makes no array prototype, so a plain object takes
    // its place.
    g_JSArrayPrototype = Keep(JS_NewPlainObject());
    // The limit is reduced modulo 2^32: 4294967297 becomes 1 and yields only "a", and 0 yields no
    // pieces. With an undefined separator the whole text comes back as one piece even when the
    // limit is 0.
    const struct {
        const char* self;
        std::vector<RValue> args;
        // The row with the bytes C3 A9 expects two one-byte pieces, so splitting there works on
        // bytes, not on code points or UTF-16 units.
        std::vector<std::string> pieces;
    } rows[] = {
        {"a,b,", {V_String(",")}, {"a", "b", ""}},
        {"a,b,c", {V_String(","), V_Real(2)}, {"a", "b"}},
        {"", {V_String(",")}, {""}},
        {"", {V_String("")}, {}},
        {"abc", {V_String("")}, {"a", "b", "c"}},
        {"\xC3\xA9", {V_String("")}, {"\xC3", "\xA9"}},
        {"a,b", {}, {"a,b"}},
        {"a,b", {V_Kind(VALUE_UNDEFINED), V_Real(0)}, {"a,b"}},
        {"a,b", {V_String(","), V_Real(0)}, {}},
        {"a,b", {V_String(","), V_Real(4294967296.0 + 1)}, {"a"}},
        {"a,b", {V_String(","), V_Real(-1)}, {"a", "b"}}, // 2^32 - 1 acts as no limit
        {"a::b::", {V_String("::")}, {"a", "b", ""}},
        {"ab", {V_String("abc")}, {"ab"}},
        {"a1b", {V_Real(1)}, {"a", "b"}},
    };
    for (const auto& row : rows) {
        ZyObjectBase* s = NewString(row.self);
        GCContextScope keep(s);
        RValue result = V_Kind(VALUE_UNDEFINED);
        // Repeats the argument handling of Call, which cannot be used here because it would reduce
        // the resulting array to the name of its kind.
        std::vector<RValue> args = row.args;
        args.push_back(V_Kind(VALUE_UNSET));
        F_JS_String_split(result, Inst(s), nullptr, int(args.size()) - 1, args.data());
        for (RValue& a : args)
            RValue_Release(&a);
        ASSERT_EQ(RValue_Kind(&result), static_cast<uint32_t>(VALUE_OBJECT)) << row.self;
        // The element store may be null, which the loop condition below treats as an array without
        // pieces.
        ZyObjectBase* store = JS_Array_Elements(result.obj);
        std::vector<std::string> pieces;
        for (uint32_t i = 0; store && i < store->m_slotCount; i++)
            pieces.push_back(Text(store->m_slots[i]));
        EXPECT_EQ(pieces, row.pieces) << row.self;
    }
}

} // namespace
