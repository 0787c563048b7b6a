// JSON writing and reading: exact texts of json_encode and json_stringify, json_decode's wrapping, json_parse.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include <json-c/json.h>

#include "core/object_model.h"
#include "core/rvalue.h"
#include "data/ds_list.h"
#include "data/ds_map.h"
#include "data/json_convert.h"
#include "data/json_hooks.h"
#include "ds_builtin_call.h"
#include "support/ds_values.h"
#include "support/temp_dir.h"

using namespace dstest;

namespace {

// gtest builds a fresh fixture object for each test, so the name scope below starts after the base
// fixture's setup in its constructor and ends before the base is destroyed.
struct Json : DsTablesFixture {
    VariableNamesScope names;
};

// json_encode of a map holding one value under the key "a".
std::string EncodeOne(const RValue& value, const char* key = "a")
{
    double m = CallReal("ds_map_create");
    RValue k = V_String(key);
    // The value sits in a map because json_encode takes a map handle, so expected texts in the
    // callers have the form { "a": ... }.
    Call("ds_map_add", {R(m), k, value});
    RValue text = Call("json_encode", {R(m)});
    // The characters are copied into a std::string before the RValue that holds them is released.
    std::string result = Text(text);
    RValue_Release(&text);
    RValue_Release(&k);
    Call("ds_map_destroy", {R(m)});
    return result;
}

// Passes the value straight to json_stringify with no map around it, so scalars, arrays and
// structs can be checked at the top level.
std::string Stringify(const RValue& value)
{
    RValue text = Call("json_stringify", {value});
    std::string result = Text(text);
    RValue_Release(&text);
    return result;
}

// Writes one number through json-c's own entry point. The returned characters belong to the
// object, so they are copied before json_object_put drops its last reference.
std::string Written(double x)
{
    json_object* o = JsonDouble_New(x);
    std::string text = json_object_to_json_string(o);
    json_object_put(o);
    return text;
}

} // namespace

TEST_F(Json, NumberWriter)
{
    // The texts carry up to 32 significant digits, which is why 0.1 shows the exact tail of its
    // stored double. A whole number gains ".0" to stay recognisable as a real, even at 21 digits
    // for 1e20, while 1e300 and 1e-7 take the exponent form. JSON has no infinity or NaN, so those
    // become quoted strings.
    const struct {
        double x;
        const char* text;
    } cases[] = {
        {3, "3.0"},
        {2, "2.0"},
        {0.5, "0.5"},
        {-0.25, "-0.25"},
        {0.1, "0.10000000000000000555111512312578"},
        {1e20, "100000000000000000000.0"},
        {1e300, "1.0000000000000000525047602552044e+300"},
        {1e-7, "9.9999999999999995474811182588626e-08"},
        {std::numeric_limits<double>::infinity(), "\"infinity\""},
        {-std::numeric_limits<double>::infinity(), "\"-infinity\""},
        {std::nan(""), "\"nan\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Written(c.x), c.text) << c.x;
}

// The writer answers the length of the number's own text: the ".0" it adds is not counted.
TEST_F(Json, NumberWriterAnswersTheFirstWrite)
{
    const struct {
        double x;
        const char* text;
        // For 7 the buffer holds the three characters "7.0" but the answer is 1; for 1e20 it is 21
        // although 23 characters are written. The quotes do count: -infinity is 9 characters plus
        // 2, so 11.
        int answered;
    } cases[] = {
        {7, "7.0", 1},
        {-0.25, "-0.25", 5},
        {1e20, "100000000000000000000.0", 21},
        {-std::numeric_limits<double>::infinity(), "\"-infinity\"", 11},
        {std::nan(""), "\"nan\"", 5},
    };
    for (const auto& c : cases) {
        // The writer is called directly on a buffer, since json_object_to_json_string would hide
        // its return value.
        json_object* o = JsonDouble_New(c.x);
        printbuf* buffer = printbuf_new();
        EXPECT_EQ(JsonDouble_ToString(o, buffer, 0, 0), c.answered) << c.text;
        EXPECT_STREQ(buffer->buf, c.text);
        printbuf_free(buffer);
        json_object_put(o);
    }
}

// The null object writes null alone, inside an array and as a member, and its writer answers 0.
TEST_F(Json, NullWriter)
{
    json_object* alone = JsonNull_New();
    // json-c itself stands for JSON null with a null pointer. Here it must be a real object, so
    // that it can carry its own writer.
    ASSERT_NE(alone, nullptr);
    EXPECT_STREQ(json_object_to_json_string(alone), "null");
    printbuf* buffer = printbuf_new();
    // The answer is 0 although four characters reach the buffer, so it can't be used as a length.
    EXPECT_EQ(JsonNull_ToString(alone, buffer, 0, 0), 0);
    EXPECT_STREQ(buffer->buf, "null");
    printbuf_free(buffer);
    json_object_put(alone);

    json_object* array = json_object_new_array();
    // Adding hands over ownership: the array owns its two elements and the object owns the array,
    // so the single json_object_put at the end frees the whole tree.
    json_object_array_add(array, JsonNull_New());
    json_object_array_add(array, JsonDouble_New(1));
    json_object* object = json_object_new_object();
    json_object_object_add(object, "none", JsonNull_New());
    json_object_object_add(object, "list", array);
    EXPECT_STREQ(json_object_to_json_string_ext(object, JSON_C_TO_STRING_PLAIN), "{\"none\":null,\"list\":[null,1.0]}");
    json_object_put(object);
}

// Under a decimal-comma locale C's "%.32g" would write 0,5 and corrupt the JSON.
TEST_F(Json, NumbersIgnoreTheLocale)
{
    TempDir dir;
    std::string command = "localedef -i de_DE -f UTF-8 " + dir.File("de_DE.UTF-8") + " >/dev/null 2>&1";
    // The locale is built into the temporary directory, so the test does not depend on German
    // being installed on the machine.
    ASSERT_EQ(std::system(command.c_str()), 0) << "the locales package builds the test locale";
    const char* oldPath = std::getenv("LOCPATH");
    // A copy is needed because the setenv below may invalidate the pointer from getenv. After
    // that, oldPath serves just as a flag for whether the variable was set.
    std::string savedPath = oldPath ? oldPath : "";
    setenv("LOCPATH", dir.Path().c_str(), 1);
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
    char shown[16];
    // This control proves that plain printf formatting writes a comma now; without it the checks
    // below could pass under a locale that changes nothing.
    std::snprintf(shown, sizeof shown, "%.1f", 0.5);
    EXPECT_STREQ(shown, "0,5") << "the comma locale is in force";

    EXPECT_EQ(Written(0.5), "0.5");
    EXPECT_EQ(Written(1e-7), "9.9999999999999995474811182588626e-08");
    EXPECT_EQ(EncodeOne(R(-0.25)), "{ \"a\": -0.25 }");
    // A number given to json_decode ends up as text under "default". That text has two decimals
    // and must use a point as well.
    double decoded = CallReal("json_decode", {R(2.5)});
    EXPECT_EQ(Text(*MapValue(decoded, "default")), "2.50");

    // Locale and environment belong to the whole process, so both are put back for later tests.
    // LOCPATH is removed if it was absent before, which differs from setting it to an empty text.
    std::setlocale(LC_NUMERIC, "C");
    if (oldPath)
        setenv("LOCPATH", savedPath.c_str(), 1);
    else
        unsetenv("LOCPATH");
}

TEST_F(Json, EncodeTexts)
{
    // Kind decides the form: a real 1 is written as 1.0, while the 32-bit integer 5 on the next
    // line keeps its bare form.
    EXPECT_EQ(EncodeOne(R(1)), "{ \"a\": 1.0 }");
    EXPECT_EQ(EncodeOne(V_Int32(5)), "{ \"a\": 5 }");
    EXPECT_EQ(EncodeOne(V_Int64(5000000000)), "{ \"a\": 5000000000.0 }");
    // 2^62 + 1 needs 63 bits and a double holds 53, so the number form would lose the final 1. The
    // quoted form keeps all bits in hexadecimal: 4000000000000001.
    EXPECT_EQ(EncodeOne(V_Int64((int64_t{1} << 62) + 1)), "{ \"a\": \"@i64@4000000000000001$i64$\" }");
    EXPECT_EQ(EncodeOne(V_Int64(-1)), "{ \"a\": -1 }");
    // Both ends of the 32-bit range already take the real form with ".0", while -1 inside it stays
    // a bare integer.
    EXPECT_EQ(EncodeOne(V_Int64(2147483647)), "{ \"a\": 2147483647.0 }");
    EXPECT_EQ(EncodeOne(V_Int64(-2147483648LL)), "{ \"a\": -2147483648.0 }");
    // Negative values show their two's complement bits: INT64_MIN is 8000000000000000 in
    // hexadecimal, and adding one sets the last digit.
    EXPECT_EQ(EncodeOne(V_Int64(INT64_MIN + 1)), "{ \"a\": \"@i64@8000000000000001$i64$\" }");
    EXPECT_EQ(EncodeOne(R(0.1)), "{ \"a\": 0.10000000000000000555111512312578 }");
    EXPECT_EQ(EncodeOne(R(std::nan(""))), "{ \"a\": \"nan\" }");
    EXPECT_EQ(EncodeOne(R(INFINITY)), "{ \"a\": \"infinity\" }");
    EXPECT_EQ(EncodeOne(R(-INFINITY)), "{ \"a\": \"-infinity\" }");
    // json-c escapes the slash by default, in keys too. The text holds a single backslash; the
    // second one belongs to the C++ literal.
    EXPECT_EQ(EncodeOne(R(1), "a/b"), "{ \"a\\/b\": 1.0 }");
    EXPECT_EQ(EncodeOne(V_Kind(VALUE_UNDEFINED)), "{ \"a\": null }");
    EXPECT_EQ(EncodeOne(V_Ptr(nullptr)), "{ \"a\": null }");
    EXPECT_EQ(EncodeOne(V_Bool(true)), "{ \"a\": true }");
    // A kind without a JSON form is written as null, so the member stays present and the text
    // stays valid.
    EXPECT_EQ(EncodeOne(V_Kind(VALUE_VEC3)), "{ \"a\": null }");
    RValue quoted = V_String("say \"hi\"\n");
    EXPECT_EQ(EncodeOne(quoted), "{ \"a\": \"say \\\"hi\\\"\\n\" }");
    RValue_Release(&quoted);

    double empty = CallReal("ds_map_create");
    RValue text = Call("json_encode", {R(empty)});
    EXPECT_EQ(Text(text), "{ }");
    RValue_Release(&text);
    // Neither handle names a map: -1 is below the table, and empty + 1 lies past the map just
    // made. The answer is an empty text, which differs from the "{ }" of an empty map.
    for (double bad : {-1.0, empty + 1}) {
        RValue none = Call("json_encode", {R(bad)});
        EXPECT_EQ(Text(none), "") << bad;
        RValue_Release(&none);
    }

    double list = CallReal("ds_list_create");
    Call("ds_list_add", {R(list), R(1), R(2)});
    // A list handle is a plain real, and R(list) would be written as a number. The DS_MARK_LIST
    // bit in the value's kind makes the writer follow the handle into the list.
    EXPECT_EQ(EncodeOne(Marked(list, DS_MARK_LIST)), "{ \"a\": [ 1.0, 2.0 ] }");
    EXPECT_EQ(EncodeOne(Marked(list + 5, DS_MARK_LIST)), "{ \"a\": null }") << "no such list";
    double numberKey = CallReal("ds_map_create");
    // JSON keys must be strings, so the real key 7 turns into "7", without the ".0" that a value
    // gets.
    Call("ds_map_add", {R(numberKey), R(7), R(1)});
    RValue keyed = Call("json_encode", {R(numberKey)});
    EXPECT_EQ(Text(keyed), "{ \"7\": 1.0 }");
    RValue_Release(&keyed);
}

// Cycles through any mix of containers write null where the container is met again.
TEST_F(Json, CyclesWriteNull)
{
    double self = CallReal("ds_map_create");
    RValue a = V_String("a"), b = V_String("b");
    // The map holds itself under "b". The outer level is written and the inner meeting gives null,
    // so the member is kept.
    Call("ds_map_add_map", {R(self), b, R(self)});
    RValue text = Call("json_encode", {R(self)});
    EXPECT_EQ(Text(text), "{ \"b\": null }");
    RValue_Release(&text);

    double m1 = CallReal("ds_map_create"), m2 = CallReal("ds_map_create");
    // m1 leads to m2 and back to m1, so comparing a container with its direct parent is not
    // enough: the writer must know every container still open above it.
    Call("ds_map_add_map", {R(m1), a, R(m2)});
    Call("ds_map_add_map", {R(m2), b, R(m1)});
    text = Call("json_encode", {R(m1)});
    EXPECT_EQ(Text(text), "{ \"a\": { \"b\": null } }");
    RValue_Release(&text);

    // A map met again after a sibling has closed is no cycle and is written in full.
    double shared = CallReal("ds_map_create"), top = CallReal("ds_list_create");
    Call("ds_map_add", {R(shared), a, R(1)});
    Call("ds_list_add", {R(top), R(shared), R(shared)});
    // Each position needs its own mark; an unmarked element would be written as the number of its
    // handle.
    Call("ds_list_mark_as_map", {R(top), R(0)});
    Call("ds_list_mark_as_map", {R(top), R(1)});
    // json_encode starts from a map, so the list is wrapped in one to reach the writer.
    double holder = CallReal("ds_map_create");
    Call("ds_map_add_list", {R(holder), a, R(top)});
    text = Call("json_encode", {R(holder)});
    EXPECT_EQ(Text(text), "{ \"a\": [ { \"a\": 1.0 }, { \"a\": 1.0 } ] }");
    RValue_Release(&text);

    // An array holding itself.
    RValue array = V_Kind(VALUE_UNDEFINED);
    RValue_AssignAt(&array, &a, nullptr, 0);
    // The first assignment turns the undefined value into an array; this one stores that array in
    // its own slot 1.
    RValue_AssignAt(&array, &array, nullptr, 1);
    EXPECT_EQ(Stringify(array), "[ \"a\", null ]");
    RValue_Release(&array);
    RValue_Release(&a);
    RValue_Release(&b);
}

TEST_F(Json, DeepNestingStopsAtTheLimit)
{
    double inner = CallReal("ds_map_create");
    RValue k = V_String("k");
    // Each round wraps the previous map in a new one. With the innermost empty map that makes 301
    // levels, which must exceed JSON_MAX_DEPTH for the count below to show a cut.
    for (int i = 0; i < 300; ++i) {
        double outer = CallReal("ds_map_create");
        Call("ds_map_add_map", {R(outer), k, R(inner)});
        inner = outer;
    }
    RValue text = Call("json_encode", {R(inner)});
    std::string s = Text(text);
    size_t opened = 0;
    // Keys and values here contain no braces, so each '{' stands for one map that was written.
    for (char c : s)
        opened += c == '{';
    EXPECT_EQ(opened, size_t(JSON_MAX_DEPTH));
    // The map just past the limit is replaced by null, which leaves the text well formed.
    EXPECT_NE(s.find("\"k\": null"), std::string::npos);
    EXPECT_GE(CallReal("json_decode", {text}), 0) << "what is written at the limit reads back";
    RValue_Release(&text);
    RValue_Release(&k);

    // The brackets balance, so the text is valid JSON apart from its depth, and depth alone can be
    // the reason for the parse error.
    RValue deeper = V_String((std::string(JSON_MAX_DEPTH + 1, '[') + std::string(JSON_MAX_DEPTH + 1, ']')).c_str());
    EXPECT_EQ(RaisedMessage([&] { Call("json_parse", {deeper}); }), "JSON parse error") << "one level more";
    RValue_Release(&deeper);
}

TEST_F(Json, StringifyStructsAndScalars)
{
    RValue s;
    RValue_InitStruct(&s);
    s.flags = 0;
    s.obj->AddReal("x", 1, 0);
    s.obj->AddString("name", "n", 0);
    RValue method;
    RValue_InitScriptRef(&method);
    s.obj->AddValue("m", &method, 0);
    std::string text = Stringify(s);
    // Each member is searched for separately, so the test does not depend on the order in which a
    // struct's members are written.
    EXPECT_NE(text.find("\"x\": 1.0"), std::string::npos) << text;
    EXPECT_NE(text.find("\"name\": \"n\""), std::string::npos) << text;
    EXPECT_EQ(text.find("\"m\""), std::string::npos) << "methods are left out: " << text;
    EXPECT_EQ(Stringify(V_Kind(VALUE_UNDEFINED)), "null");
    EXPECT_EQ(Stringify(R(2)), "2.0");
    // Calling with no argument raises an error, whereas an undefined argument is written as null.
    EXPECT_EQ(RaisedMessage([] { Call("json_stringify"); }), "json_stringify expects a parameter");
}

TEST_F(Json, DecodeWrapsWhatIsNoObject)
{
    RValue arrayText = V_String("[1,2]");
    // json_decode answers a map handle, so a top-level array has to be stored as a list under the
    // key "default".
    double m = CallReal("json_decode", {arrayText});
    const RValue* list = MapValue(m, "default");
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->kind & DS_MARK_LIST);
    // The value's real part is the list's index in the table; the mark tested above is what tells
    // it from an ordinary number.
    CDS_List* items = DsList_Get(static_cast<int32_t>(list->real));
    ASSERT_EQ(items->Size(), 2);
    EXPECT_EQ(items->GetItem(1)->real, 2);

    struct Case {
        const char* text;
        const char* stored;
    };
    // Texts that fail to parse are stored unchanged, quotes and backslashes included. "[1] x"
    // begins with valid JSON but is refused for what follows it. The last case shows that a
    // leading byte-order mark is dropped even from plain text.
    const Case cases[] = {
        {"hello", "hello"},
        {"{bad}", "{bad}"},
        {"say \"hi\"", "say \"hi\""},
        {"a\\b\"", "a\\b\""},
        {"[1,", "[1,"},
        {"[1] x", "[1] x"},
        {"\xEF\xBB\xBFplain", "plain"},
    };
    for (const Case& c : cases) {
        RValue text = V_String(c.text);
        double map = CallReal("json_decode", {text});
        ASSERT_GE(map, 0) << c.text;
        const RValue* value = MapValue(map, "default");
        ASSERT_NE(value, nullptr) << c.text;
        EXPECT_EQ(Text(*value), c.stored);
        // One entry means that nothing from a half-read text, such as the 1 in "[1,", has leaked
        // into the map.
        EXPECT_EQ(DsMap_Get(static_cast<int32_t>(map))->Size(), 1);
        RValue_Release(&text);
    }
    double number = CallReal("json_decode", {R(2.5)});
    EXPECT_EQ(Text(*MapValue(number, "default")), "2.50");

    // The byte-order mark and the blanks on both sides must not stop the object from being
    // recognised. Its members then go directly into the map, with no "default" around them.
    RValue object = V_String("\xEF\xBB\xBF { \"a\": null, \"l\": [null, 1, {\"x\": true}] } ");
    double o = CallReal("json_decode", {object});
    const RValue* a = MapValue(o, "a");
    ASSERT_NE(a, nullptr);
    // A null member of a map becomes a null pointer value, unlike null in a list, which becomes
    // undefined further down.
    EXPECT_EQ(a->kind, VALUE_PTR);
    EXPECT_EQ(a->ptr, nullptr);
    const RValue* l = MapValue(o, "l");
    CDS_List* elements = DsList_Get(static_cast<int32_t>(l->real));
    ASSERT_EQ(elements->Size(), 3);
    EXPECT_EQ(RValue_Kind(elements->GetItem(0)), VALUE_UNDEFINED) << "null in a list";
    EXPECT_TRUE(elements->GetItem(2)->kind & DS_MARK_MAP);
    // A nested object is a map of its own, reached through the marked element's real part. JSON
    // true is stored as the real 1.
    EXPECT_EQ(MapValue(elements->GetItem(2)->real, "x")->real, 1);
    RValue_Release(&object);
    RValue_Release(&arrayText);

    // The kind says string but no characters were given. This yields -1 and no map, unlike the
    // unparsable texts above.
    RValue missing = V_Kind(VALUE_STRING);
    EXPECT_EQ(CallReal("json_decode", {missing}), -1) << "a string without text";
}

TEST_F(Json, ParseValues)
{
    // A lone null is refused like a broken text, although null is accepted inside an array or
    // object.
    for (const char* bad : {"null", "[1,", "", "{\"a\":", "[1] x"}) {
        RValue text = V_String(bad);
        EXPECT_EQ(RaisedMessage([&] { Call("json_parse", {text}); }), "JSON parse error") << bad;
        // The call above yields the raised message; this second call, under a CatchingScope, shows
        // that the result is left undefined.
        CatchingScope catching;
        RValue result = Call("json_parse", {text});
        EXPECT_EQ(RValue_Kind(&result), VALUE_UNDEFINED);
        RValue_Release(&text);
    }
    // json_parse insists on a string and has a separate message for other kinds, whereas
    // json_decode accepts a number.
    EXPECT_EQ(RaisedMessage([] { Call("json_parse", {R(1)}); }), "json_parse : expects a string argument");

    RValue trueText = V_String("[true, 2, \"s\", null]");
    RValue array = Call("json_parse", {trueText});
    ASSERT_EQ(RValue_Kind(&array), VALUE_ARRAY);
    ASSERT_EQ(array.arr->m_length, 4);
    EXPECT_EQ(array.arr->m_items[0].kind, VALUE_REAL);
    EXPECT_EQ(array.arr->m_items[0].real, 1);
    EXPECT_EQ(Text(array.arr->m_items[2]), "s");
    // Null in a parsed array is a null pointer value, while the list made by json_decode holds
    // undefined in its place.
    EXPECT_EQ(array.arr->m_items[3].kind, VALUE_PTR);
    RValue_Release(&array);
    RValue_Release(&trueText);

    // The marker form that json_encode writes is read back: hexadecimal ff becomes the 64-bit
    // integer 255. With no digits between the markers the value stays an ordinary string. The last
    // number, 2^64 - 1, is too large for a signed 64-bit integer and becomes a real.
    RValue objectText = V_String("{\"a\": 1, \"big\": \"@i64@ff$i64$\", \"short\": \"@i64@$i64$\", \"u\": 18446744073709551615}");
    RValue s = Call("json_parse", {objectText});
    ASSERT_EQ(RValue_Kind(&s), VALUE_OBJECT);
    EXPECT_STREQ(s.obj->m_className, "___struct___");
    EXPECT_EQ(V_Member(s, "a")->real, 1);
    ASSERT_EQ(V_Member(s, "big")->kind, VALUE_INT64);
    EXPECT_EQ(V_Member(s, "big")->v64, 255);
    EXPECT_EQ(Text(*V_Member(s, "short")), "@i64@$i64$");
    EXPECT_EQ(V_Member(s, "u")->real, 18446744073709551615.0);
    EXPECT_EQ(Stringify(s).substr(0, 2), "{ ") << "a parsed struct writes back";
    RValue_Release(&objectText);
}

// The same rules in json_parse and json_decode as in JSON.parse: integers beyond 64 bits read as the
// nearest double, and an escaped NUL refuses the text (script strings end at their first NUL).
TEST_F(Json, BigIntegersAndEscapedNulReadAlikeInBothReaders)
{
    // The cases lie around the integer limits: 2^64 is one above the unsigned range and
    // -9223372036854775809 one below the signed range. 9223372036854775807 fits in 64 bits but
    // still reads as a real, rounded to 2^63. Exact comparison works because the compiler rounds
    // the literals to the nearest double too.
    const struct {
        const char* number;
        double value;
    } numbers[] = {
        {"100000000000000000000", 1e20},
        {"-100000000000000000000", -1e20},
        {"18446744073709551616", 18446744073709551616.0},
        {"-9223372036854775809", -9223372036854775809.0},
        {"9223372036854775807", 9223372036854775807.0},
        {"123456789012345678901234567890", 123456789012345678901234567890.0},
    };
    for (const auto& n : numbers) {
        SCOPED_TRACE(n.number);
        std::string bare = n.number;
        RValue text = V_String(bare.c_str());
        RValue parsed = Call("json_parse", {text});
        ASSERT_EQ(RValue_Kind(&parsed), VALUE_REAL);
        EXPECT_EQ(parsed.real, n.value);
        RValue_Release(&text);

        // The same digits appear as a number and inside a string, so treating big integers
        // specially must not touch text between quotes.
        std::string object = "{\"a\": " + bare + ", \"s\": \"" + bare + "\"}";
        text = V_String(object.c_str());
        double map = CallReal("json_decode", {text});
        ASSERT_GE(map, 0);
        ASSERT_NE(MapValue(map, "a"), nullptr);
        EXPECT_EQ(MapValue(map, "a")->real, n.value);
        EXPECT_EQ(Text(*MapValue(map, "s")), bare) << "digits in a string stay as written";
        RValue_Release(&text);
    }

    const char* nul = "{\"a\": \"x\\u0000y\"}";
    RValue text = V_String(nul);
    EXPECT_EQ(RaisedMessage([&] { Call("json_parse", {text}); }), "JSON parse error");
    double map = CallReal("json_decode", {text});
    ASSERT_NE(MapValue(map, "default"), nullptr);
    EXPECT_EQ(Text(*MapValue(map, "default")), nul) << "refused, so kept whole as the default text";
    RValue_Release(&text);
}

namespace {

// The JSON text of a json-c object, which is released.
std::string TextOf(json_object* object)
{
    // The text is an allocation of its own, separate from the object, so it is copied and then
    // returned through MemoryManager::Free.
    char* text = Json_ObjectToText(object);
    std::string result = text;
    MemoryManager::Free(text);
    json_object_put(object);
    return result;
}

// Counts the occupied slots of the list table; destroyed lists leave null slots. Comparing the
// count before and after a call shows whether it created a list.
int32_t LiveLists()
{
    int32_t n = 0;
    for (int32_t i = 0; i < g_DsLists.count; ++i)
        n += g_DsLists.items[i] != nullptr;
    return n;
}

// The items of a ds_list as their JSON text.
std::string ListText(double list)
{
    // Json_FromList builds a new json-c object, which TextOf releases after writing it.
    return TextOf(Json_FromList(DsList_Get(int32_t(list))));
}

} // namespace

TEST_F(Json, SpareWritersOfListsArraysAndStructs)
{
    double list = CallReal("ds_list_create"), inner = CallReal("ds_map_create");
    RValue a = V_String("a");
    Call("ds_map_add", {R(inner), a, R(2)});
    // The inner map goes in as a bare handle, and the call below marks position 2 so that it is
    // written as an object.
    Call("ds_list_add", {R(list), R(1), a, R(inner)});
    Call("ds_list_mark_as_map", {R(list), R(2)});
    EXPECT_EQ(ListText(list), "[ 1.0, \"a\", { \"a\": 2.0 } ]");
    // A null list gives an object that writes null, so a caller can write the result without
    // checking the pointer first.
    EXPECT_EQ(TextOf(Json_FromList(nullptr)), "null");

    RValue array = V_Kind(VALUE_UNDEFINED);
    RValue_AssignAt(&array, &a, nullptr, 0);
    RValue_AssignAt(&array, &array, nullptr, 1);
    EXPECT_EQ(TextOf(Json_FromArray(array.arr)), "[ \"a\", null ]") << "the array inside itself is null";
    EXPECT_EQ(TextOf(Json_FromArray(nullptr)), "null");
    RValue_Release(&array);

    RValue s;
    RValue_InitStruct(&s);
    s.flags = 0;
    s.obj->AddReal("x", 1, 0);
    RValue method;
    RValue_InitScriptRef(&method);
    s.obj->AddValue("m", &method, 0);
    // With the method skipped a single member remains, so the whole text can be compared; it also
    // shows that no stray comma is left.
    EXPECT_EQ(TextOf(Struct_ToJsonObject(s.obj)), "{ \"x\": 1.0 }") << "methods are left out";
    RValue_Release(&a);
}

TEST_F(Json, NamedArrayMembersIntoLists)
{
    const struct {
        const char* text;
        const char* name;
        // toExisting appends to a list that already holds 9, so 9 must stay in front. Otherwise -1
        // is passed and a new list is made. filled says whether items are added, and items is the
        // full expected content.
        bool toExisting;
        bool filled;
        const char* items;
    } cases[] = {
        {"{\"a\": [1, \"x\", null, {\"k\": true}], \"b\": 2}", "a", false, true, "[ 1.0, \"x\", null, { \"k\": 1.0 } ]"},
        {"{\"a\": [1, 2]}", "a", true, true, "[ 9.0, 1.0, 2.0 ]"},
        {"{\"a\": []}", "a", false, false, ""},
        {"{\"a\": []}", "a", true, false, "[ 9.0 ]"},
        {"{\"a\": 3}", "a", false, false, ""},
        {"{\"a\": [1]}", "b", true, false, "[ 9.0 ]"},
        {"[1, 2]", "a", false, false, ""},
        {"{\"a\": [1", "a", true, false, "[ 9.0 ]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + c.name + (c.toExisting ? " into a list" : " into a new list"));
        const int32_t lists = LiveLists();
        double existing = -1;
        if (c.toExisting) {
            existing = CallReal("ds_list_create");
            Call("ds_list_add", {R(existing), R(9)});
        }
        const int32_t result = Json_TextArrayToList(c.text, c.name, int32_t(existing));
        if (c.toExisting) {
            // With an existing list the answer is -1 even when items were appended, so -1 is no
            // sign of failure there; the content of the list is what counts.
            EXPECT_EQ(result, -1);
            EXPECT_EQ(ListText(existing), c.items);
        } else if (c.filled) {
            ASSERT_GE(result, 0);
            EXPECT_EQ(ListText(result), c.items);
        } else {
            EXPECT_EQ(result, -1);
            // A missing member, a non-array, an empty array or a broken text must not leave an
            // empty list behind in the table.
            EXPECT_EQ(LiveLists(), lists) << "no list is made";
        }
    }
    EXPECT_EQ(Json_TextArrayToList("{\"a\": [1]}", "a", 4000), -1) << "a list that does not exist";

    bool ok;
    json_object* object = Json_Parse("{\"a\": [true, [2]], \"s\": \"t\"}", &ok);
    // Json_ArrayToNewList borrows the parsed object, which is used again below and released once
    // at the end.
    EXPECT_EQ(ListText(Json_ArrayToNewList(object, "a")), "[ 1.0, [ 2.0 ] ]");
    // A member that is no array, or none, gives an empty new list.
    for (const char* name : {"s", "none"}) {
        // This differs from Json_TextArrayToList, which makes no list for a member that is missing
        // or no array.
        const int32_t index = Json_ArrayToNewList(object, name);
        ASSERT_GE(index, 0) << name;
        EXPECT_EQ(DsList_Get(index)->m_count, 0) << name;
    }
    json_object_put(object);
}

TEST_F(Json, ParsedArraysAndStructs)
{
    bool ok;
    json_object* array = Json_Parse("[3, [4], {\"k\": \"v\"}]", &ok);
    RValue made{};
    // Json_ToArray fills the zeroed value with an array that the test owns, so both it and the
    // json-c tree are released.
    Json_ToArray(array, &made);
    ASSERT_EQ(RValue_Kind(&made), VALUE_ARRAY);
    ASSERT_EQ(made.arr->m_length, 3);
    EXPECT_EQ(made.arr->m_items[0].real, 3);
    ASSERT_EQ(RValue_Kind(&made.arr->m_items[1]), VALUE_ARRAY);
    EXPECT_EQ(made.arr->m_items[1].arr->m_items[0].real, 4);
    ASSERT_EQ(RValue_Kind(&made.arr->m_items[2]), VALUE_OBJECT);
    EXPECT_STREQ(made.arr->m_items[2].obj->m_className, "___struct___");
    EXPECT_EQ(Text(*V_Member(made.arr->m_items[2], "k")), "v");
    RValue_Release(&made);
    json_object_put(array);

    json_object* object = Json_Parse("{\"n\": null, \"list\": []}", &ok);
    // made can be filled again here because its earlier array was released first.
    Json_ToStruct(object, &made);
    ASSERT_EQ(RValue_Kind(&made), VALUE_OBJECT);
    EXPECT_EQ(V_Member(made, "n")->kind, VALUE_PTR) << "a null member is pointer 0";
    ASSERT_EQ(RValue_Kind(V_Member(made, "list")), VALUE_ARRAY);
    // An empty JSON array stays an array of length 0 and does not turn into undefined.
    EXPECT_EQ(V_Member(made, "list")->arr->m_length, 0);
    RValue_Release(&made);
    json_object_put(object);
}

TEST(TextSkipSpace, MovesOverBlanksUpToTheCount)
{
    // Six blanks fill positions 0 to 5, a and b follow at 6 and 7, then blanks at 8 to 10.
    const char text[] = " \t\n\r\v\fab  \n";
    const struct {
        int start, step;
        int64_t count;
        // stop is the index of the first non-blank met, or the place where the count ran out.
        // Going backwards from 10, a count of 100 passes 10, 9 and 8 and stops on b at 7; a count
        // of 2 stops at 8.
        int stop;
    } cases[] = {
        {0, 1, 100, 6}, {0, 1, 3, 3}, {0, 1, 0, 0}, {6, 1, 5, 6}, {10, -1, 100, 7}, {10, -1, 2, 8}, {7, -1, 9, 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text_SkipSpace(text + c.start, c.step, c.count) - text, c.stop)
            << "from " << c.start << " by " << c.step << " at most " << c.count;
}
