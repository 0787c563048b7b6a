// RegExp construction: flags, sources, copies, PCRE's errors and the properties a RegExp carries.
#include "object/js_regexp.h"

#include <pcre.h>

#include <string>
#include <vector>

#include "core/object_model.h"
#include "object/js_object.h"
#include "object/js_call.h"
#include "object/js_convert.h"
#include "object/js_string.h"
#include "object/js_get_put.h"
#include "object/js_replace.h"
#include "js_fixture.h"

namespace {

using Native = void (*)(RValue&, CInstance*, CInstance*, int, RValue*);

// Fixture for tests that construct RegExp objects. Its prototype is a plain object without
// methods, so the tests call the natives directly instead of looking them up on the object.
class JSRegExp : public JSTest {
public:
    void SetUp() override
    {
        // The base fixture and script objects come up first because the prototype made below is
        // itself a script object.
        JSTest::SetUp();
        ScriptObjectsOn();
        g_JSRegExpPrototype = Keep(JS_NewPlainObject());
    }
    void TearDown() override
    {
        // Cleared before the base teardown, so the global does not go on pointing at an object of
        // a finished test.
        g_JSRegExpPrototype = nullptr;
        JSTest::TearDown();
    }

    static std::string Clean(std::string raised)
    {
        if (raised == "<none>")
            return "";
        const std::string prefix = "Unable to find a handler for exception ";
        // rfind from position 0 is a starts-with test. If no newline follows, npos less the prefix
        // size is still a huge count, so substr keeps the whole rest.
        if (raised.rfind(prefix, 0) == 0)
            raised = raised.substr(prefix.size(), raised.find('\n') - prefix.size());
        return "raised: " + raised;
    }

    // Constructs with the arguments; "" with the object in *made, else what was raised.
    static std::string Make(std::vector<RValue> args, ZyObjectBase** made = nullptr)
    {
        RValue out = V_Kind(VALUE_UNDEFINED);
        // One unset value is added behind the arguments and left out of the count, so args.data()
        // points at a real element even for Make({}), which passes a count of 0.
        args.push_back(V_Kind(VALUE_UNSET));
        std::string raised = Clean(Raised([&] { JS_RegExp_Construct(nullptr, &out, nullptr, int(args.size()) - 1, args.data()); }));
        // Make owns the values it is given, so callers can build strings inside the call and need
        // not release them, whether or not the constructor raised.
        for (RValue& a : args)
            RValue_Release(&a);
        // If nothing was constructed, out is not an object and the caller gets null. A returned
        // object is not held here; callers that go on using it open a GCContextScope.
        if (made)
            *made = RValue_Kind(&out) == VALUE_OBJECT ? out.obj : nullptr;
        return raised;
    }

    // Runs the toString native with the object as self. The text is copied into a std::string
    // before the result is released.
    static std::string ToText(ZyObjectBase* re)
    {
        RValue result = V_Kind(VALUE_UNDEFINED);
        F_JS_RegExp_toString(result, reinterpret_cast<CInstance*>(re), nullptr, 0, nullptr);
        std::string text = Text(result);
        RValue_Release(&result);
        return text;
    }

    // Whether the compiled pattern matches the subject at offset 0 or later.
    static int MatchAt(ZyObjectBase* re, const char* subject)
    {
        // PCRE uses two thirds of the vector for offset pairs and the rest as workspace, so 30
        // ints hold 10 pairs. It returns 0 when there are more groups than pairs, which is still a
        // match; hence the test for >= 0. Any negative code, no match or error, gives -1.
        int vector[30];
        return pcre_exec(static_cast<pcre*>(re->m_pattern), static_cast<pcre_extra*>(re->m_patternExtra), subject,
                         int(std::strlen(subject)), 0, 0, vector, 30) >= 0
                   ? vector[0]
                   : -1;
    }
};

// Each flag may be given once and only g, i and m are accepted; even a trailing space is refused.
// toString writes the flags in the fixed order g, i, m, so "mig" reads back as "gim".
TEST_F(JSRegExp, Flags)
{
    const struct {
        const char* flags;
        const char* expected; // toString, or what was raised
    } rows[] = {
        {"gg", "raised: SyntaxError: malformed flags in RegExp"},
        {"x", "raised: SyntaxError: malformed flags in RegExp"},
        {"gim ", "raised: SyntaxError: malformed flags in RegExp"},
        {"mig", "/a/gim"},
        {"", "/a/"},
        {"i", "/a/i"},
    };
    for (const auto& row : rows) {
        ZyObjectBase* re = nullptr;
        std::string raised = Make({V_String("a"), V_String(row.flags)}, &re);
        // Both outcomes share one expected column. A row that raises unexpectedly, or fails to
        // raise, therefore ends in a text mismatch in one of the two comparisons.
        if (!raised.empty()) {
            EXPECT_EQ(raised, row.expected) << row.flags;
            continue;
        }
        ASSERT_NE(re, nullptr);
        GCContextScope keep(re);
        EXPECT_EQ(ToText(re), row.expected) << row.flags;
    }
}

// Covers construction from nothing, from text, from another RegExp and from a number, with the
// attributes of the properties each object carries.
TEST_F(JSRegExp, SourcesAndCopies)
{
    ZyObjectBase* empty = nullptr;
    ASSERT_EQ(Make({}, &empty), "");
    GCContextScope keepEmpty(empty);
    EXPECT_EQ(Member(empty, "source"), "");
    // An empty pattern matches the empty string at the first offset it tries, so the result is 0
    // and not -1.
    EXPECT_EQ(MatchAt(empty, "xyz"), 0);

    ZyObjectBase* re = nullptr;
    ASSERT_EQ(Make({V_String("b+"), V_String("im")}, &re), "");
    GCContextScope keep(re);
    EXPECT_STREQ(re->m_className, "RegExp");
    EXPECT_EQ(re->m_prototype, g_JSRegExpPrototype);
    // A RegExp as source brings its own flags, so a second argument is an error unless it is
    // undefined, as in the copy below.
    EXPECT_EQ(Make({Obj(re), V_String("g")}), "raised: TypeError: flags is not undefined at RegExp construction");
    ZyObjectBase* copy = nullptr;
    ASSERT_EQ(Make({Obj(re), V_Kind(VALUE_UNDEFINED)}, &copy), "");
    GCContextScope keepCopy(copy);
    EXPECT_EQ(ToText(copy), "/b+/im");
    // The copy has a compiled pattern of its own, so neither object depends on the other one's
    // pattern.
    EXPECT_NE(copy->m_pattern, re->m_pattern);
    // A capital B found at offset 2 by "b+" shows that the copied i flag took part in compiling
    // and is not only printed by toString.
    EXPECT_EQ(MatchAt(copy, "aaB"), 2);

    const struct {
        const char* name;
        uint32_t attributes;
    } cells[] = {{"source", 0}, {"global", 0}, {"ignoreCase", 0}, {"multiline", 0}, {"lastIndex", PROPERTY_WRITABLE}};
    // The flags are compared whole, so a cell with any further attribute fails too. Only lastIndex
    // may be written by scripts.
    for (const auto& cell : cells) {
        RValue* c = Cell(re, cell.name);
        ASSERT_NE(c, nullptr) << cell.name;
        EXPECT_EQ(c->flags, cell.attributes) << cell.name;
    }

    // JavaScript-compatible escapes, and PCRE's own compile error text.
    ZyObjectBase* escape = nullptr;
    ASSERT_EQ(Make({V_String("\\u0041")}, &escape), "");
    GCContextScope keepEscape(escape);
    EXPECT_EQ(MatchAt(escape, "xA"), 1);
    EXPECT_EQ(Make({V_String("(")}), "raised: SyntaxError: missing )");
    EXPECT_EQ(Make({V_Real(5)}, &re), "");
    EXPECT_EQ(Member(re, "source"), "5");
}

// toString does not accept any object as self: a plain one raises a TypeError instead of having
// its fields read as a pattern.
TEST_F(JSRegExp, ToStringWantsARegExp)
{
    RValue result = V_Kind(VALUE_UNDEFINED);
    ZyObjectBase* plain = Keep(JS_NewPlainObject());
    EXPECT_EQ(Clean(Raised([&] { F_JS_RegExp_toString(result, reinterpret_cast<CInstance*>(plain), nullptr, 0, nullptr); })),
              "raised: TypeError: NoMessage");
}

// Adds what the matching natives need: exec, match and split return arrays, so an array prototype
// has to exist as well.
class JSRegExpMatch : public JSRegExp {
public:
    void SetUp() override
    {
        JSRegExp::SetUp();
        g_JSArrayPrototype = Keep(JS_NewPlainObject());
    }

    // Uses EXPECT because ASSERT needs a function returning void. After a failure it returns null
    // and the test goes on. The caller must keep the new object itself.
    static ZyObjectBase* New(const char* source, const char* flags)
    {
        ZyObjectBase* re = nullptr;
        EXPECT_EQ(Make({V_String(source), V_String(flags)}, &re), "");
        return re;
    }

    // Reads the number straight from the property cell without conversion, so it holds only while
    // lastIndex is a number.
    static double LastIndex(ZyObjectBase* re) { return Cell(re, "lastIndex")->real; }
    static void SetLastIndex(ZyObjectBase* re, double x) { Cell(re, "lastIndex")->real = x; }

    // exec's result: the elements joined by "|" (undefined as "~"), then " @index"; "null" for null.
    static std::string Exec(ZyObjectBase* re, const char* subject)
    {
        RValue result = V_Kind(VALUE_UNDEFINED);
        RValue arg = V_String(subject);
        F_JS_RegExp_exec(result, reinterpret_cast<CInstance*>(re), nullptr, 1, &arg);
        RValue_Release(&arg);
        if (RValue_Kind(&result) == VALUE_NULL)
            return "null";
        // An unexpected kind is returned by name in angle brackets, so it shows up in the failed
        // comparison instead of being read as an object.
        if (RValue_Kind(&result) != VALUE_OBJECT)
            return "<" + std::string(RValue_KindName(&result)) + ">";
        // The result array is held while its elements and properties are read below.
        GCContextScope keep(result.obj);
        ZyObjectBase* store = JS_Array_Elements(result.obj);
        std::string text;
        // Slot 0 is the whole match and the groups follow in order. "(a)|(b)" on "a" gives
        // "a|a|~".
        for (uint32_t i = 0; i < store->m_slotCount; i++) {
            const RValue& e = store->m_slots[i];
            text += (i ? "|" : "") + (RValue_Kind(&e) == VALUE_UNDEFINED ? std::string("~") : Text(e));
        }
        EXPECT_EQ(Member(result.obj, "input"), subject);
        RValue index = V_Kind(VALUE_UNSET);
        JS_Get(result.obj, &index, "index");
        return text + " @" + std::to_string(int(index.real));
    }

    static bool Test(ZyObjectBase* re, const char* subject)
    {
        RValue result = V_Kind(VALUE_UNDEFINED);
        RValue arg = V_String(subject);
        F_JS_RegExp_test(result, reinterpret_cast<CInstance*>(re), nullptr, 1, &arg);
        RValue_Release(&arg);
        // The native must give a real boolean, not just something truthy. The kind check reports a
        // mismatch but does not stop the test.
        EXPECT_EQ(RValue_Kind(&result), static_cast<uint32_t>(VALUE_BOOL));
        return result.real != 0.0;
    }
};

// Shows which searches read lastIndex and which write it: without g it is ignored as a start but
// still updated, and a failed exec sets it to 0.
TEST_F(JSRegExpMatch, ExecAndLastIndex)
{
    ZyObjectBase* re = New("b", "");
    GCContextScope keep(re);
    SetLastIndex(re, 2);
    EXPECT_EQ(Exec(re, "abcb"), "b @1"); // without "g" from 0
    EXPECT_EQ(LastIndex(re), 2.0);       // the match end
    EXPECT_EQ(Exec(re, "xyz"), "null");
    EXPECT_EQ(LastIndex(re), 0.0);

    ZyObjectBase* g = New("b", "g");
    GCContextScope keepG(g);
    // The first match ends at 2, so the second call starts there and finds the b at 3. The third
    // starts at the end of the subject, finds nothing and resets the index.
    EXPECT_EQ(Exec(g, "abcb"), "b @1");
    EXPECT_EQ(Exec(g, "abcb"), "b @3");
    EXPECT_EQ(Exec(g, "abcb"), "null");
    EXPECT_EQ(LastIndex(g), 0.0);

    ZyObjectBase* alt = New("(a)|(b)", "");
    GCContextScope keepAlt(alt);
    // An unmatched group in front of a matched one reads as empty text, while one behind the last
    // matched group is undefined. PCRE's returned count reaches only up to the highest group that
    // took part.
    EXPECT_EQ(Exec(alt, "b"), "b||b @0");
    EXPECT_EQ(Exec(alt, "a"), "a|a|~ @0");
}

// Unlike exec, test reads lastIndex with g but leaves it unchanged, whether it matches or not.
TEST_F(JSRegExpMatch, TestLeavesLastIndex)
{
    ZyObjectBase* g = New("b", "g");
    GCContextScope keep(g);
    SetLastIndex(g, 2);
    // From offset 2 only "c" is left of "abc". The next subject has a b at 3, and it is found
    // because the failed call did not reset the index.
    EXPECT_FALSE(Test(g, "abc")); // from lastIndex
    EXPECT_TRUE(Test(g, "abcb"));
    EXPECT_EQ(LastIndex(g), 2.0);
    SetLastIndex(g, 0);
    EXPECT_TRUE(Test(g, "abc"));
    EXPECT_EQ(LastIndex(g), 0.0);
}

TEST_F(JSRegExpMatch, SearchesEndAndAreBounded)
{
    // One scan of a subject without a match, not one per start offset; the anchor \G still moves on.
    ZyObjectBase* anchored = New("\\Gb", "");
    GCContextScope keepAnchored(anchored);
    // \G holds only at the offset a search was started from, so a single call from 0 cannot find
    // this b. The search has to start again at 1 and then at 2.
    EXPECT_EQ(Exec(anchored, "aab"), "b @2");
    // Backtracking that would exhaust the C stack with PCRE's defaults ends as no match.
    ZyObjectBase* heavy = New("(a|b)*c", "");
    GCContextScope keepHeavy(heavy);
    std::string subject(10000, 'a');
    // The subject has no c, so each start offset invites the pattern to backtrack over thousands
    // of characters.
    EXPECT_EQ(Exec(heavy, subject.c_str()), "null");
    // The bound must not break ordinary use of the same pattern. A repeated group keeps its last
    // round, here "b".
    EXPECT_EQ(Exec(heavy, "abc"), "abc|b @0");
    // More groups than the vector holds: the pairs that fit are used.
    std::string many;
    for (int i = 0; i < 40; i++)
        many += "(x)";
    ZyObjectBase* groups = New(many.c_str(), "");
    GCContextScope keepGroups(groups);
    std::string exec = Exec(groups, std::string(40, 'x').c_str());
    // 40 characters of whole match, then "|x|" for the first group, make 43.
    EXPECT_EQ(exec.substr(0, 43), std::string(40, 'x') + "|x|");
    // The last group did match, but its pair did not fit, so it reads as undefined.
    EXPECT_EQ(exec.substr(exec.size() - 5), "|~ @0");
    // Too many groups for the vector must still count as a match for test.
    EXPECT_TRUE(Test(groups, std::string(40, 'x').c_str()));
}

TEST_F(JSRegExpMatch, SearchAndMatch)
{
    g_JSStringPrototype = Keep(JS_NewPlainObject());
    // The natives turn their String object back into text, and without toString on the prototype
    // that conversion has nothing to call.
    g_JSStringPrototype->AddObject("toString", Keep(JS_NewBuiltinFunction(F_JS_String_toString, 0, false)), 6);
    // Calls a String method the way a script would: the text is wrapped in a String object that
    // serves as self. It releases the argument and leaves the result to the caller.
    auto call = [](Native f, const char* self, RValue arg) {
        RValue text = V_String(self);
        RValue object = V_Kind(VALUE_UNDEFINED);
        F_JS_ToObject(&object, &text);
        RValue_Release(&text);
        GCContextScope keep(object.obj);
        RValue result = V_Kind(VALUE_UNDEFINED);
        f(result, reinterpret_cast<CInstance*>(object.obj), nullptr, 1, &arg);
        RValue_Release(&arg);
        return result;
    };
    ZyObjectBase* e = New("\xC3\xA9", "");
    GCContextScope keepE(e);
    RValue found = call(F_JS_String_search, "x\xC3\xA9", Obj(e));
    EXPECT_EQ(found.real, 1.0); // bytes
    // A plain string is accepted as the pattern, and a search without a match gives -1.
    found = call(F_JS_String_search, "abc", V_String("c"));
    EXPECT_EQ(found.real, 2.0);
    found = call(F_JS_String_search, "abc", V_String("z"));
    EXPECT_EQ(found.real, -1.0);

    ZyObjectBase* x = New("X", "g");
    GCContextScope keepX(x);
    // With g, match collects only the whole matches, one element each, with no groups.
    RValue all = call(F_JS_String_match, "aXbX", Obj(x));
    ASSERT_EQ(RValue_Kind(&all), static_cast<uint32_t>(VALUE_OBJECT));
    ZyObjectBase* store = JS_Array_Elements(all.obj);
    ASSERT_EQ(store->m_slotCount, 2u);
    EXPECT_EQ(Text(store->m_slots[0]), "X");
    EXPECT_EQ(Text(store->m_slots[1]), "X");
    // No match gives null, not an empty array, so callers must check the kind first.
    RValue none = call(F_JS_String_match, "abc", Obj(x));
    EXPECT_EQ(RValue_Kind(&none), static_cast<uint32_t>(VALUE_NULL));
    // Empty matches move on a byte each.
    ZyObjectBase* empty = New("x*", "g");
    GCContextScope keepEmpty(empty);
    RValue empties = call(F_JS_String_match, "ab", Obj(empty));
    ASSERT_EQ(RValue_Kind(&empties), static_cast<uint32_t>(VALUE_OBJECT));
    // "x*" matches emptily at offsets 0, 1 and 2, the last being the end of "ab". Without the
    // forced step the search would stay at 0 for good.
    EXPECT_EQ(JS_Array_Elements(empties.obj)->m_slotCount, 3u);
    RValue one = call(F_JS_String_match, "abcb", V_String("b"));
    ASSERT_EQ(RValue_Kind(&one), static_cast<uint32_t>(VALUE_OBJECT));
    EXPECT_EQ(Text(JS_Array_Elements(one.obj)->m_slots[0]), "b");
}

// Replacement callback that makes its own call visible: the text it returns shows the self and the
// arguments replace passed.
void Joined(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    // The arguments joined by commas, after whose self it ran with: the global object (G), the
    // global scope object (S) or another (-).
    auto* object = reinterpret_cast<ZyObjectBase*>(self);
    // The global object is tested first, so "S:" can appear only while the two globals are
    // different objects.
    std::string text = object && object == g_GlobalObject ? "G:" : object && object == g_JSGlobalScope ? "S:" : "-:";
    for (int i = 0; i < argc; i++) {
        RValue piece = V_Kind(VALUE_UNDEFINED);
        F_JS_ToString(&piece, &args[i]);
        text += (i ? "," : "") + V_Text(piece);
        RValue_Release(&piece);
    }
    RValue_SetString(&result, text.c_str());
}

void GivesUndefined(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    // The old value is released before it is overwritten, or a string in it would leak.
    RValue_Release(&result);
    result = V_Kind(VALUE_UNDEFINED);
}

TEST_F(JSRegExpMatch, Replace)
{
    g_JSStringPrototype = Keep(JS_NewPlainObject());
    g_JSStringPrototype->AddObject("toString", Keep(JS_NewBuiltinFunction(F_JS_String_toString, 0, false)), 6);
    // Apart here, though the loader makes them one object: each replace names the one it calls with.
    g_JSGlobalScope = Keep(JS_NewPlainObject());
    g_GlobalObject = Keep(JS_NewPlainObject());
    ZyObjectBase* joined = Keep(JS_NewBuiltinFunction(Joined, 0, false));
    GCContextScope keepJoined(joined);
    ZyObjectBase* undefinedGiver = Keep(JS_NewBuiltinFunction(GivesUndefined, 0, false));
    GCContextScope keepUndefined(undefinedGiver);
    // Runs replace on a String object and returns the new text, or the cleaned error if it raised.
    // It releases both arguments, so they can be built in the call.
    auto replace = [&](const char* self, RValue search, RValue with) {
        RValue text = V_String(self);
        RValue object = V_Kind(VALUE_UNDEFINED);
        F_JS_ToObject(&object, &text);
        RValue_Release(&text);
        GCContextScope keep(object.obj);
        RValue result = V_Kind(VALUE_UNDEFINED);
        RValue args[2] = {search, with};
        std::string raised = Clean(Raised([&] { F_JS_String_replace(result, reinterpret_cast<CInstance*>(object.obj), nullptr, 2, args); }));
        RValue_Release(&args[0]);
        RValue_Release(&args[1]);
        std::string out = raised.empty() ? Text(result) : raised;
        RValue_Release(&result);
        return out;
    };
    int kept = 0;
    // A RegExp made inside an argument list has no scope of its own, so it is pushed on the
    // context stack and counted. The pop at the end takes off exactly that many.
    auto re = [&](const char* source, const char* flags) {
        ZyObjectBase* r = New(source, flags);
        GC_PushContext(r);
        kept++;
        return Obj(r);
    };
    // A text search replaces the first match only: the first a becomes "aa" and the other two
    // stay, which makes four.
    EXPECT_EQ(replace("aaa", V_String("a"), V_String("$&$&")), "aaaa");
    EXPECT_EQ(replace("abc", V_String("b"), V_String("[$`|$']")), "a[a|c]c");
    EXPECT_EQ(replace("abc", V_String("b"), V_String("x$")), "ax$c");
    EXPECT_EQ(replace("abc", V_String("b"), V_String("$1$$")), "a$1$c"); // the text form knows no $n
    EXPECT_EQ(replace("abc", V_String("z"), V_String("y")), "abc");
    // The callback gets the match, its offset and the whole subject. A text search calls it with
    // the scope object as self.
    EXPECT_EQ(replace("abc", V_String("b"), Obj(joined)), "aS:b,1,abcc");
    // The pattern matches emptily before each letter and at the end, so four dashes go in and no
    // letter is lost.
    EXPECT_EQ(replace("abc", re("x*", "g"), V_String("-")), "-a-b-c-");
    EXPECT_EQ(replace("abc", re("x", ""), V_String("Y")), "abc");
    // With a single group, $12 cannot mean group 12, so it is read as $1 followed by the digit 2.
    EXPECT_EQ(replace("abc", re("(b)", ""), V_String("[$12]")), "a[b2]c");
    // A number without such a group, and with no shorter reading, puts in nothing.
    EXPECT_EQ(replace("abc", re("(b)", ""), V_String("[$5]")), "a[]c");
    EXPECT_EQ(replace("abc", re("(b)", ""), V_String("[$01]")), "a[b1]c");
    // Read from the left: $` gives a, $' gives c, $$ gives one dollar, $& gives b, and the dollars
    // before x and ] stay as text.
    EXPECT_EQ(replace("abc", re("(b)", ""), V_String("[$`$'$$$&$x$]")), "a[ac$b$x$]c");
    // The groups come between match and offset, but the unmatched group (z) behind the last
    // matched one is not passed. A RegExp search uses the global object as self.
    EXPECT_EQ(replace("abcb", re("(b)|(z)", "g"), Obj(joined)), "aG:b,b,1,abcbcG:b,b,3,abcb");
    EXPECT_EQ(replace("abc", re("b", ""), Obj(undefinedGiver)), "raised: unable to add undefined to a string");
    // A global replace takes the first hundred matches only; the rest stay as they are.
    std::string many(150, 'a');
    std::string replaced = replace(many.c_str(), re("a", "g"), V_String("b"));
    EXPECT_EQ(replaced, std::string(100, 'b') + std::string(50, 'a'));
    // Exactly a hundred matches are all replaced, which pins the limit from the other side.
    EXPECT_EQ(replace(std::string(100, 'a').c_str(), re("a", "g"), V_String("b")), std::string(100, 'b'));
    // Twelve groups: two digits name a pair.
    EXPECT_EQ(replace("abcdefghijkl", re("(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)", ""), V_String("$12$1")), "la");
    GC_PopContext(kept);
}

TEST_F(JSRegExpMatch, SplitByRegExp)
{
    g_JSStringPrototype = Keep(JS_NewPlainObject());
    g_JSStringPrototype->AddObject("toString", Keep(JS_NewBuiltinFunction(F_JS_String_toString, 0, false)), 6);
    // Captured groups are placed between the pieces and count towards the limit. An empty subject
    // gives no pieces if the pattern can match emptily, else one empty piece. The unmatched (;)
    // adds nothing.
    const struct {
        const char* self;
        const char* source;
        double limit; // negative: none
        std::vector<std::string> pieces;
    } rows[] = {
        {"a1b2c", "(\\d)", -1, {"a", "1", "b", "2", "c"}},
        {"a1b2c", "\\d", -1, {"a", "b", "c"}},
        {"a1b2c", "(\\d)", 2, {"a", "1"}},
        {"", "x", -1, {""}},
        {"", "x*", -1, {}},
        {"abc", "", -1, {"a", "b", "c"}},
        {"abc", "z", -1, {"abc"}},
        {"a,b", "(,)|(;)", -1, {"a", ",", "b"}},
    };
    for (const auto& row : rows) {
        ZyObjectBase* re = New(row.source, "");
        GCContextScope keepRe(re);
        RValue text = V_String(row.self);
        RValue object = V_Kind(VALUE_UNDEFINED);
        F_JS_ToObject(&object, &text);
        RValue_Release(&text);
        GCContextScope keep(object.obj);
        RValue args[2] = {Obj(re), V_Real(row.limit)};
        RValue result = V_Kind(VALUE_UNDEFINED);
        // Without a limit the count is 1, so the negative number in args[1] is not passed as an
        // argument.
        F_JS_String_split(result, reinterpret_cast<CInstance*>(object.obj), nullptr, row.limit < 0 ? 1 : 2, args);
        ASSERT_EQ(RValue_Kind(&result), static_cast<uint32_t>(VALUE_OBJECT)) << row.self;
        ZyObjectBase* store = JS_Array_Elements(result.obj);
        std::vector<std::string> pieces;
        for (uint32_t i = 0; i < store->m_slotCount; i++)
            pieces.push_back(Text(store->m_slots[i]));
        EXPECT_EQ(pieces, row.pieces) << row.self << " by " << row.source;
    }
}

} // namespace
