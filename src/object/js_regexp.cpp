// RegExp objects: construction through PCRE, toString, and the bounded search every match runs.
#include "object/js_regexp.h"

#include <cstring>

#include <pcre.h>

#include "core/console.h"
#include "core/gc.h"
#include "core/memory_manager.h"
#include "core/object_model.h"
#include "core/rvalue.h"
#include "core/text.h"
#include "object/js_convert.h"
#include "object/js_exception.h"
#include "object/js_get_put.h"
#include "object/js_object.h"
#include "object/js_string.h"

// Compiles a pattern and its flags into a PCRE program held by a RegExp object, and runs that
// program for the RegExp methods and for search, match and split on strings. Except for split,
// which calls pcre_exec itself, matching goes through JS_RegExp_Search. JS_RegExp_FindFrom adds
// the update of lastIndex, which is how one exec of a global RegExp tells the next where to start,
// and match is built on that. Offsets count bytes of the subject. The prototype below is read at
// each construction, so it must be set before the first object is made.
ZyObjectBase* g_JSRegExpPrototype;

static bool RegExp_Is(const ZyObjectBase* object)
{
    // Goes by the class name alone and takes null, so the methods can pass their self without a
    // test of their own.
    return object && object->m_className && std::strcmp(object->m_className, "RegExp") == 0;
}

static bool RegExp_Bool(ZyObjectBase* object, const char* name)
{
    RValue value = {{0}, 0, VALUE_UNSET};
    JS_Get(object, &value, name);
    return JS_ToBoolean(&value);
}

// out (holding nothing) becomes ToString of value; false after the TypeError with the message on
// failure, or when the conversion threw (*threw set).
static bool RegExp_Text(RValue* out, const RValue* value, const char* message, bool* threw)
{
    *out = RValue{{0}, 0, VALUE_UNDEFINED};
    int code = F_JS_ToString(out, value);
    if (code == JS_DONE)
        return true;
    // Released here so that callers have nothing to clean up in out after a false.
    RValue_Release(out);
    if (code == JS_FAILED)
        JS_ThrowTypeError(message);
    else
        *threw = true;
    return false;
}

static const char* RegExp_TextOf(const RValue* s)
{
    return RValue_Kind(s) == VALUE_STRING && s->str && s->str->text ? s->str->text : "";
}

// Returns 2 only when a ToString conversion threw, and 0 both on success and after an error raised
// here. out is written on success alone, so a caller that needs to tell the two apart looks at
// out's kind, as RegExp_Argument does.
int JS_RegExp_Construct(ZyObjectBase* function, RValue* out, ZyObjectBase* self, int argc, RValue* args)
{
    (void)function, (void)self;
    RValue undefined = {{0}, 0, VALUE_UNDEFINED};
    // An unset argument counts as a missing one, and both read as undefined.
    const RValue* pattern = argc > 0 && RValue_Kind(&args[0]) != VALUE_UNSET ? &args[0] : &undefined;
    const RValue* flagsArgument = argc > 1 && RValue_Kind(&args[1]) != VALUE_UNSET ? &args[1] : &undefined;
    RValue source = {{0}, 0, VALUE_UNDEFINED};
    // Room for the three flags and the ending zero: copying a RegExp that is global and ignores
    // case leaves "gi" here.
    char copied[4] = {};
    RValue flagsText = {{0}, 0, VALUE_UNDEFINED};
    const char* flags = "";
    bool threw = false;
    if (RValue_Kind(pattern) == VALUE_UNDEFINED) {
        RValue_InitString(&source, "");
    } else if (RValue_Kind(pattern) == VALUE_OBJECT && RegExp_Is(pattern->obj)) {
        // A copied RegExp brings its own flags, so giving others beside it is an error, while an
        // explicit undefined is accepted.
        if (RValue_Kind(flagsArgument) != VALUE_UNDEFINED) {
            JS_ThrowTypeError("flags is not undefined at RegExp construction");
            return 0;
        }
        RValue cell = {{0}, 0, VALUE_UNSET};
        JS_Get(pattern->obj, &cell, "source");
        if (!RegExp_Text(&source, &cell, "Could not convert pattern argument to a string in new RegExp", &threw))
            return threw ? 2 : 0;
        int n = 0;
        if (RegExp_Bool(pattern->obj, "global"))
            copied[n++] = 'g';
        if (RegExp_Bool(pattern->obj, "ignoreCase"))
            copied[n++] = 'i';
        if (RegExp_Bool(pattern->obj, "multiline"))
            copied[n++] = 'm';
        flags = copied;
        // Null keeps the conversion below from replacing the flags just copied.
        flagsArgument = nullptr;
    } else if (!RegExp_Text(&source, pattern, "Could not convert pattern argument to a string in new RegExp", &threw)) {
        return threw ? 2 : 0;
    }
    if (flagsArgument && RValue_Kind(flagsArgument) != VALUE_UNDEFINED) {
        if (!RegExp_Text(&flagsText, flagsArgument, "Could not convert flags argument to a string in new RegExp", &threw)) {
            RValue_Release(&source);
            return threw ? 2 : 0;
        }
        // flags now points into flagsText, so that value must stay alive until the loop over the
        // letters is done.
        flags = RegExp_TextOf(&flagsText);
    }
    bool global = false, ignoreCase = false, multiline = false;
    for (const char* c = flags; *c; c++) {
        bool* flag = *c == 'g' ? &global : *c == 'i' ? &ignoreCase : *c == 'm' ? &multiline : nullptr;
        // Catches unknown letters through the null pointer and repeated ones through the bool
        // already set: in "gig" the second g finds global true and the construction fails.
        if (!flag || *flag) {
            RValue_Release(&flagsText);
            RValue_Release(&source);
            JS_ThrowSyntaxError("malformed flags in RegExp");
            return 0;
        }
        *flag = true;
    }
    RValue_Release(&flagsText);
    // global is no compile option. It lives only in the object's property, which exec and test
    // read to choose where to start.
    int options = PCRE_JAVASCRIPT_COMPAT | (ignoreCase ? PCRE_CASELESS : 0) | (multiline ? PCRE_MULTILINE : 0);
    const char* error = nullptr;
    int errorOffset = 0;
    pcre* compiled = pcre_compile(RegExp_TextOf(&source), options, &error, &errorOffset, nullptr);
    if (!compiled) {
        RValue_Release(&source);
        JS_ThrowSyntaxError(error ? error : "");
        return 0;
    }
    const char* studyError = nullptr;
    // pcre_study gives null both when it has nothing to add and when it fails; either way the
    // pattern still works, so studyError is not looked at.
    pcre_extra* extra = pcre_study(compiled, 0, &studyError);
    if (!extra) {
        // A study that found nothing to add still carries the limits every match runs with.
        extra = static_cast<pcre_extra*>(pcre_malloc(sizeof(pcre_extra)));
        // PCRE reads only the fields whose bits are set in flags, so flags has to be 0 before the
        // two limit bits are added.
        std::memset(extra, 0, sizeof(pcre_extra));
    }
    // Without these bits PCRE ignores the two limits below and uses its built-in ones. A match
    // that runs into a limit ends with an error code, which JS_RegExp_Search logs and treats as no
    // match.
    extra->flags |= PCRE_EXTRA_MATCH_LIMIT | PCRE_EXTRA_MATCH_LIMIT_RECURSION;
    extra->match_limit = JS_REGEXP_MATCH_LIMIT;
    extra->match_limit_recursion = JS_REGEXP_RECURSION_LIMIT;

    ZyObjectBase* object = JS_NewPlainObject();
    // Nothing else refers to the new object yet, so it is held here while its properties are
    // added.
    GCContextScope keep(object);
    object->m_className = "RegExp";
    object->m_prototype = g_JSRegExpPrototype;
    object->m_pattern = compiled;
    object->m_patternExtra = extra;
    // Attributes of 0 leave out PROPERTY_WRITABLE. lastIndex alone gets it, because
    // RegExp_SetLastIndex stores through JS_Put.
    object->AddValue("source", &source, 0);
    RValue_Release(&source);
    object->AddBool("global", global, 0);
    object->AddBool("ignoreCase", ignoreCase, 0);
    object->AddBool("multiline", multiline, 0);
    object->AddReal("lastIndex", 0, PROPERTY_WRITABLE);
    RValue_Release(out);
    out->obj = object;
    out->flags = 0;
    out->kind = VALUE_OBJECT;
    return 0;
}

void F_JS_RegExp(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)self, (void)other;
    JS_RegExp_Construct(nullptr, &result, nullptr, argc, args);
}

void F_JS_RegExp_toString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)other, (void)argc, (void)args;
    auto* object = reinterpret_cast<ZyObjectBase*>(self);
    if (!RegExp_Is(object)) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    RValue cell = {{0}, 0, VALUE_UNSET};
    JS_Get(object, &cell, "source");
    RValue source;
    bool threw = false;
    if (!RegExp_Text(&source, &cell, "NoMessage", &threw))
        return;
    StringBuilder text = {};
    StringBuilder_AppendText(&text, "/");
    StringBuilder_AppendText(&text, RegExp_TextOf(&source));
    StringBuilder_AppendText(&text, "/");
    RValue_Release(&source);
    // The letters come in this fixed order whatever order they were given in: a RegExp made from
    // "a+" and "mg" reads "/a+/gm".
    if (RegExp_Bool(object, "global"))
        StringBuilder_AppendText(&text, "g");
    if (RegExp_Bool(object, "ignoreCase"))
        StringBuilder_AppendText(&text, "i");
    if (RegExp_Bool(object, "multiline"))
        StringBuilder_AppendText(&text, "m");
    RValue_SetString(&result, StringBuilder_Text(&text));
    StringBuilder_Free(&text);
}

static void RegExp_SetLastIndex(ZyObjectBase* regexp, double x)
{
    RValue value = {{0}, 0, VALUE_REAL};
    value.real = x;
    JS_Put(regexp, &value, "lastIndex", false);
}

// \G matches only at the offset a search starts from, so a failure at one start says nothing about
// the next. This tells the search loops whether to try later starts. The test is plain text
// search, so an escaped backslash followed by G counts too.
static bool RegExp_SourceHasAnchor(ZyObjectBase* regexp)
{
    RValue cell = {{0}, 0, VALUE_UNSET};
    PropertyHooks_GetOwnProperty(regexp, &cell, "source");
    return std::strstr(RegExp_TextOf(&cell), "\\G") != nullptr;
}

// pcre_exec scans forward by itself, so one call normally settles the search; only a source with
// \G is tried start by start. "\Gb" on "ab" fails at 0, matches at 1 and returns 1. A start below
// 0 or past length tries nothing and gives -1, while start equal to length is allowed because an
// empty match can sit there.
int JS_RegExp_Search(ZyObjectBase* regexp, const char* subject, int length, int* vector, int vectorSize,
                     int* pairs, int start, bool searchLine)
{
    auto* pattern = static_cast<const pcre*>(regexp->m_pattern);
    auto* extra = static_cast<const pcre_extra*>(regexp->m_patternExtra);
    // The class check goes by name only, so an object can get here without a compiled pattern; it
    // matches nothing.
    if (!pattern)
        return -1;
    bool movesOn = RegExp_SourceHasAnchor(regexp);
    for (int i = start; i >= 0 && i <= length; i++) {
        // PCRE keeps offset pairs in the first two thirds of the vector and uses the rest as
        // workspace: 30 ints hold 10 pairs, 99 hold 33. Pair j is at vector[2 * j] and vector[2 *
        // j + 1], with the whole match as pair 0.
        int rc = pcre_exec(pattern, extra, subject, length, i, 0, vector, vectorSize);
        if (rc >= 0) {
            // 0: more pairs than the vector holds; the ones that fit are used.
            *pairs = rc == 0 ? vectorSize / 3 : rc;
            return vector[0];
        }
        if (rc == PCRE_ERROR_NOMATCH) {
            if (!movesOn)
                return -1;
            continue;
        }
        // Any error but no match ends the search, even with \G. The match limits have no case of
        // their own and log the default line.
        const char* line;
        switch (rc) {
        case PCRE_ERROR_NULL: line = "PCRE_ERROR_NULL error\n"; break;
        case PCRE_ERROR_BADOPTION: line = "PCRE_ERROR_BADOPTION error\n"; break;
        case PCRE_ERROR_BADMAGIC: line = "PCRE_ERROR_BADMAGIC error\n"; break;
        case PCRE_ERROR_UNKNOWN_NODE: line = "PCRE_ERROR_UNKNOWN_NODE error\n"; break;
        case PCRE_ERROR_NOMEMORY: line = "PCRE_ERROR_NOMEMORY error\n"; break;
        default: line = searchLine ? "unknown error\n" : "unkown error\n"; break;
        }
        g_pLogConsole->Output("%s", line);
        return -1;
    }
    return -1;
}

// Returns the end of the match, not its start, which stays in vector[0]. Looking for "a" in
// "banana" from 2 matches bytes 3 to 4, so it returns 4 and lastIndex becomes 4. A failure puts
// lastIndex back to 0, so the next global exec begins at the front.
int JS_RegExp_FindFrom(ZyObjectBase* regexp, const char* subject, int length, int* vector, int vectorSize,
                       int* pairs, int start)
{
    if (JS_RegExp_Search(regexp, subject, length, vector, vectorSize, pairs, start) < 0) {
        RegExp_SetLastIndex(regexp, 0);
        return -1;
    }
    RegExp_SetLastIndex(regexp, vector[1]);
    return vector[1];
}

// Class check, the subject's text and the start offset exec and test share; false when they cannot go on.
static bool RegExp_Begin(CInstance* self, int argc, RValue* args, RValue* s, int* start)
{
    auto* object = reinterpret_cast<ZyObjectBase*>(self);
    if (!RegExp_Is(object)) {
        JS_ThrowTypeError("NoMessage");
        return false;
    }
    RValue undefined = {{0}, 0, VALUE_UNDEFINED};
    bool threw = false;
    // After a true return the caller owns s and must release it; after a false one there is
    // nothing to release.
    if (!RegExp_Text(s, argc > 0 ? &args[0] : &undefined, "Could not convert pattern argument to a string in new RegExp", &threw))
        return false;
    *start = 0;
    // Without global, lastIndex is not read and the search starts at 0.
    if (RegExp_Bool(object, "global")) {
        RValue lastIndex = {{0}, 0, VALUE_UNSET};
        JS_Get(object, &lastIndex, "lastIndex");
        RValue number = {{0}, 0, VALUE_UNDEFINED};
        // Script can store anything in lastIndex, hence the conversion. A negative number or one
        // past the text is passed on as it is, and the search then finds nothing.
        F_JS_ToInt32(&number, &lastIndex);
        *start = RValue_Kind(&number) == VALUE_REAL ? int(number.real) : 0;
    }
    return true;
}

void F_JS_RegExp_exec(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)other;
    RValue s;
    int start;
    if (!RegExp_Begin(self, argc, args, &s, &start))
        return;
    auto* object = reinterpret_cast<ZyObjectBase*>(self);
    const char* subject = RegExp_TextOf(&s);
    int length = int(std::strlen(subject));
    // With 33 pairs, the whole match and 32 groups fit. Groups beyond that stay undefined in the
    // result.
    int vector[100];
    int pairs = 0;
    if (JS_RegExp_FindFrom(object, subject, length, vector, 99, &pairs, start) < 0) {
        RValue_Release(&s);
        RValue_Release(&result);
        result = RValue{{0}, 0, VALUE_NULL};
        return;
    }
    int captures = 0;
    pcre_fullinfo(static_cast<const pcre*>(object->m_pattern), static_cast<const pcre_extra*>(object->m_patternExtra),
                  PCRE_INFO_CAPTURECOUNT, &captures);
    RValue array = {{0}, 0, VALUE_UNDEFINED};
    JS_Array_New(&array, uint32_t(captures + 1));
    GCContextScope keep(array.obj);
    ZyObjectBase* store = JS_Array_Elements(array.obj);
    // pairs reaches only to the last group that took part, while captures counts all groups of the
    // pattern. For (a)|(b) on "a" pairs is 2 and captures is 2, so the array has three elements
    // and the last stays undefined.
    for (int j = 0; j <= captures; j++) {
        RValue element = {{0}, 0, VALUE_UNDEFINED};
        const char* text = nullptr;
        if (j < pairs && pcre_get_substring(subject, vector, pairs, j, &text) >= 0) {
            RValue_InitString(&element, text);
            pcre_free_substring(text);
        }
        JS_Array_SetElement(store, uint32_t(j), &element);
        RValue_Release(&element);
    }
    RValue index = {{0}, 0, VALUE_REAL};
    index.real = vector[0];
    JS_Put(array.obj, &index, "index", false);
    JS_Put(array.obj, &s, "input", false);
    // subject points into s, so s may go only after the last substring has been taken from it.
    RValue_Release(&s);
    RValue_Release(&result);
    result = array;
}

void F_JS_RegExp_test(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)other;
    RValue s;
    int start;
    if (!RegExp_Begin(self, argc, args, &s, &start))
        return;
    const char* subject = RegExp_TextOf(&s);
    // Only whether there is a match counts, so 10 pairs are enough: with more groups pcre_exec
    // returns 0, which still is a match.
    int vector[30];
    int pairs = 0;
    bool found = JS_RegExp_Search(reinterpret_cast<ZyObjectBase*>(self), subject, int(std::strlen(subject)), vector,
                                  30, &pairs, start) >= 0;
    RValue_Release(&s);
    RValue_Release(&result);
    result.real = found ? 1.0 : 0.0;
    result.flags = 0;
    result.kind = VALUE_BOOL;
}

// The RegExp argument of the string methods: the argument itself, or one constructed from it (held
// in *made's value). Null when construction gave no object.
static ZyObjectBase* RegExp_Argument(int argc, RValue* args, RValue* made)
{
    *made = RValue{{0}, 0, VALUE_UNDEFINED};
    if (argc > 0 && RValue_Kind(&args[0]) == VALUE_OBJECT && RegExp_Is(args[0].obj))
        return args[0].obj;
    RValue undefined = {{0}, 0, VALUE_UNDEFINED};
    // The count of 1 leaves the flags undefined, so a string argument becomes a pattern without
    // flags and its special characters count: "a.c" also finds "abc".
    JS_RegExp_Construct(nullptr, made, nullptr, 1, argc > 0 ? &args[0] : &undefined);
    return RValue_Kind(made) == VALUE_OBJECT ? made->obj : nullptr;
}

void F_JS_String_search(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)other;
    RValue s;
    if (!JS_String_SelfText(self, &s))
        return;
    RValue made;
    ZyObjectBase* regexp = RegExp_Argument(argc, args, &made);
    // Stays -1 when there is no match and also when no RegExp could be constructed.
    double found = -1;
    if (regexp) {
        GCContextScope keep(regexp);
        const char* subject = RegExp_TextOf(&s);
        int vector[30];
        int pairs = 0;
        // The search starts at 0 and leaves lastIndex alone, so a global RegExp gives the same
        // answer each time.
        found = JS_RegExp_Search(regexp, subject, int(std::strlen(subject)), vector, 30, &pairs, 0, true);
    }
    RValue_Release(&s);
    RValue_Release(&result);
    result.real = found;
    result.flags = 0;
    result.kind = VALUE_REAL;
}

void F_JS_String_match(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)other;
    RValue s;
    if (!JS_String_SelfText(self, &s))
        return;
    RValue made;
    ZyObjectBase* regexp = RegExp_Argument(argc, args, &made);
    if (!regexp) {
        RValue_Release(&s);
        return;
    }
    GCContextScope keep(regexp);
    auto* regexpSelf = reinterpret_cast<CInstance*>(regexp);
    if (!RegExp_Bool(regexp, "global")) {
        F_JS_RegExp_exec(result, regexpSelf, nullptr, 1, &s);
        RValue_Release(&s);
        return;
    }
    // An earlier exec may have left lastIndex inside some other text; the walk has to begin at the
    // front.
    RegExp_SetLastIndex(regexp, 0);
    RValue array = {{0}, 0, VALUE_UNDEFINED};
    JS_Array_New(&array, 0);
    GCContextScope keepArray(array.obj);
    ZyObjectBase* store = JS_Array_Elements(array.obj);
    double previous = 0;
    uint32_t n = 0;
    for (;;) {
        RValue found = {{0}, 0, VALUE_UNDEFINED};
        // Each round continues from the lastIndex the one before left. The round that finds
        // nothing gives null, which ends the loop with lastIndex back at 0.
        F_JS_RegExp_exec(found, regexpSelf, nullptr, 1, &s);
        if (RValue_Kind(&found) != VALUE_OBJECT) {
            RValue_Release(&found);
            break;
        }
        RValue lastIndex = {{0}, 0, VALUE_UNSET};
        JS_Get(regexp, &lastIndex, "lastIndex");
        RValue number = {{0}, 0, VALUE_UNDEFINED};
        F_JS_ToInt32(&number, &lastIndex);
        double thisIndex = RValue_Kind(&number) == VALUE_REAL ? number.real : 0;
        // An empty match leaves lastIndex where it was, and the loop would find it again without
        // end, so it is pushed on by one. With a* on "b", the empty match at 0 moves lastIndex to
        // 1, the one at 1 moves it to 2, and the start at 2 lies past the text and stops the loop.
        if (thisIndex == previous) {
            RegExp_SetLastIndex(regexp, thisIndex + 1);
            previous = thisIndex + 1;
        } else {
            previous = thisIndex;
        }
        ZyObjectBase* matched = JS_Array_Elements(found.obj);
        // Slot 0 is the text of the whole match; the groups are not collected in global mode.
        JS_Array_SetElement(store, n++, &matched->m_slots[0]);
        RValue_Release(&found);
    }
    RValue_Release(&s);
    RValue_Release(&result);
    if (n == 0)
        result = RValue{{0}, 0, VALUE_NULL};
    else
        result = array;
}

static void RegExp_AddPiece(ZyObjectBase* store, uint32_t index, const char* text, size_t length)
{
    // RValue_InitString takes zero-terminated text, and a piece usually ends in the middle of the
    // subject, so it needs a terminated copy of its own.
    char* piece = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, false));
    std::memcpy(piece, text, length);
    piece[length] = 0;
    RValue value = {{0}, 0, VALUE_UNDEFINED};
    RValue_InitString(&value, piece);
    MemoryManager::Free(piece);
    JS_Array_SetElement(store, index, &value);
    RValue_Release(&value);
}

// Writes the pieces into array from index 0 on; n is the length of text. The limit is compared
// only after a piece has been added, so it must be at least 1: a limit of 0 would never be met.
void JS_String_SplitRegExp(ZyObjectBase* array, ZyObjectBase* regexp, const char* text, uint64_t limit, size_t n)
{
    ZyObjectBase* store = JS_Array_Elements(array);
    auto* pattern = static_cast<const pcre*>(regexp->m_pattern);
    auto* extra = static_cast<const pcre_extra*>(regexp->m_patternExtra);
    int vector[99];
    // Empty text gives no pieces when the pattern matches it, as a* does, and one empty piece when
    // it does not, as with a plain "a".
    if (n == 0) {
        if (pcre_exec(pattern, extra, text, 0, 0, 0, vector, 99) <= 0)
            RegExp_AddPiece(store, 0, text, 0);
        return;
    }
    bool movesOn = RegExp_SourceHasAnchor(regexp);
    size_t c = 0, start = 0;
    uint64_t pieces = 0;
    while (start != n) {
        int rc = pcre_exec(pattern, extra, text, int(n), int(start), 0, vector, 99);
        if (rc < 0 && !movesOn)
            break; // a later start cannot match either
        // A match that ends where the current piece begins is empty and would split off nothing.
        // Only start moves on; c stays, so the skipped byte remains in the piece. An empty pattern
        // on "ab" is passed over at 0, cuts off "a" at 1, is passed over again there, and leaves
        // "b" for the end.
        if (rc < 0 || size_t(vector[1]) == c) {
            start++;
            continue;
        }
        int pairs = rc == 0 ? 33 : rc;
        RegExp_AddPiece(store, uint32_t(pieces++), text + c, size_t(vector[0]) - c);
        if (pieces == limit)
            return;
        // Captured groups go between the pieces and count towards the limit: "a-b" split by (-)
        // gives "a", "-" and "b", and with a limit of 2 only the first two.
        for (int j = 1; j < pairs; j++) {
            const char* captured = nullptr;
            if (pcre_get_substring(text, vector, pairs, j, &captured) >= 0) {
                RegExp_AddPiece(store, uint32_t(pieces++), captured, std::strlen(captured));
                pcre_free_substring(captured);
            } else {
                RValue undefined = {{0}, 0, VALUE_UNDEFINED};
                JS_Array_SetElement(store, uint32_t(pieces++), &undefined);
            }
            if (pieces == limit)
                return;
        }
        c = start = size_t(vector[1]);
    }
    // What follows the last separator is a piece even when empty: "a," split by a comma gives "a"
    // and "".
    RegExp_AddPiece(store, uint32_t(pieces), text + c, n - c);
}
