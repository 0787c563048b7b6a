// String.prototype.replace: the text and RegExp searches and the assembler of the replacement text.
#include "object/js_replace.h"

#include <cstring>

#include <pcre.h>

#include "core/gc.h"
#include "core/memory_manager.h"
#include "core/object_model.h"
#include "core/rvalue.h"
#include "core/text.h"
#include "object/js_call.h"
#include "object/js_convert.h"
#include "object/js_get_put.h"
#include "object/js_regexp.h"
#include "object/js_string.h"

// Replaces text in a string for script code, with positions counted in bytes. F_JS_String_replace
// swaps the first plain occurrence of a text itself and hands a RegExp to JS_String_ReplaceRegExp,
// which first gathers its matches into MatchRecords and then has JS_String_AssembleReplacement
// build the output. Output grows in a StringBuilder, while Replace_Text lends pointers into the
// value cells, so a cell must outlive the last use of its text. A cell that holds no text reads as
// "".
static const char* Replace_Text(const RValue* s)
{
    return RValue_Kind(s) == VALUE_STRING && s->str && s->str->text ? s->str->text : "";
}

// Goes through a terminated copy because StringBuilder_AppendText takes no length: from 2 to 5
// allocates 4 bytes, 3 of text and the closing zero. An empty or reversed range appends nothing.
static void Replace_AppendBytes(StringBuilder* out, const char* text, int32_t from, int32_t to)
{
    if (to <= from)
        return;
    char* piece = static_cast<char*>(MemoryManager::Alloc(size_t(to - from) + 1, __FILE__, __LINE__, false));
    std::memcpy(piece, text + from, size_t(to - from));
    piece[to - from] = 0;
    StringBuilder_AppendText(out, piece);
    MemoryManager::Free(piece);
}

// The output is the subject up to the first match, then for each record its replacement and the
// gap up to the next match or the end. With "abcabc", matches 1-2 and 4-5 and the text "X" this
// gives "a", "X", "ca", "X", "c". The records must be in ascending order and must not overlap,
// since each gap is measured from one end to the next start.
void JS_String_AssembleReplacement(StringBuilder* out, bool functionMode, const RValue* replacement,
                                   const RValue* subject, int32_t P, const MatchRecord* records, int count)
{
    const char* S = Replace_Text(subject);
    int32_t L = int32_t(std::strlen(S));
    if (count == 0) {
        Replace_AppendBytes(out, S, P, L);
        return;
    }
    Replace_AppendBytes(out, S, P, records[0].offsets[0]);
    // The replacement text is converted once for all records; in function mode the builder stays
    // empty and r is not read.
    StringBuilder R = {};
    if (!functionMode)
        StringBuilder_AppendValue(&R, replacement);
    const char* r = StringBuilder_Text(&R);
    for (int i = 0; i < count; i++) {
        const MatchRecord* m = &records[i];
        int32_t s = m->offsets[0], e = m->offsets[1];
        int32_t next = i + 1 < count ? records[i + 1].offsets[0] : L;
        if (functionMode) {
            // A match with one group has count 2, so the function gets 4 arguments: whole match,
            // group, start offset and subject.
            int argc = m->count + 2;
            auto* args = static_cast<RValue*>(MemoryManager::Alloc(sizeof(RValue) * size_t(argc), __FILE__, __LINE__, true));
            for (int j = 0; j < m->count; j++)
                RValue_InitString(&args[j], m->texts[j] ? m->texts[j] : "");
            args[m->count].real = s;
            args[m->count].kind = VALUE_REAL;
            args[m->count + 1].kind = VALUE_UNDEFINED;
            // The function receives the subject's own string record, not a text rebuilt from S.
            RValue_SetStringRecord(&args[m->count + 1], subject->str);
            RValue called = {{0}, 0, VALUE_UNDEFINED};
            JS_CallFunction(g_GlobalObject, g_GlobalObject, &called, replacement->obj, argc, args);
            StringBuilder_AppendValue(out, &called);
            RValue_Release(&called);
            for (int j = 0; j < argc; j++)
                RValue_Release(&args[j]);
            MemoryManager::Free(args);
        } else {
            for (const char* c = r; *c; c++) {
                // A "$" as the last byte has nothing to select and is copied as it is. Copying
                // byte by byte keeps multi-byte characters whole, because their bytes follow each
                // other in order.
                if (*c != '$' || c[1] == 0) {
                    char one[2] = {*c, 0};
                    StringBuilder_AppendText(out, one);
                    continue;
                }
                char d = c[1];
                if (d >= '0' && d <= '9') {
                    int index = d - '0';
                    c++;
                    // A second digit counts only when the match has at least 10 pairs. With 3
                    // pairs "$12" gives group 1 followed by a literal "2"; with 13 pairs it gives
                    // group 12. Each branch steps over one byte and the loop's own increment over
                    // the other.
                    if (m->count >= 10 && c[1] >= '0' && c[1] <= '9') {
                        index = index * 10 + (c[1] - '0');
                        c++;
                    }
                    // A number beyond the pairs, or a pair without text, adds nothing, and its
                    // digits are still consumed. "$0" gives the whole match.
                    if (index < m->count && m->texts[index])
                        StringBuilder_AppendText(out, m->texts[index]);
                } else if (d == '&') {
                    Replace_AppendBytes(out, S, s, e);
                    c++;
                } else if (d == '$') {
                    StringBuilder_AppendText(out, "$");
                    c++;
                } else if (d == '`') {
                    Replace_AppendBytes(out, S, P, s);
                    c++;
                } else if (d == '\'') {
                    Replace_AppendBytes(out, S, e, L);
                    c++;
                } else {
                    // An unknown form keeps both of its bytes, so "$x" stays "$x".
                    char two[3] = {'$', d, 0};
                    StringBuilder_AppendText(out, two);
                    c++;
                }
            }
        }
        Replace_AppendBytes(out, S, e, next);
    }
    StringBuilder_Free(&R);
}

// The matches one global replace takes part in; later ones stay as they are.
constexpr int REPLACE_MATCH_LIMIT = 100;

// The texts come from pcre_get_substring and so go back through pcre_free_substring, before the
// array that points to them is freed.
static void Replace_FreeRecords(MatchRecord* records, int count)
{
    for (int i = 0; i < count; i++)
        for (int j = 0; j < records[i].count; j++)
            if (records[i].texts[j])
                pcre_free_substring(records[i].texts[j]);
    MemoryManager::Free(records);
}

// A record of the vector's pairs and their texts.
static void Replace_Record(MatchRecord* record, const char* subject, int* vector, int pairs)
{
    record->count = pairs;
    for (int j = 0; j < pairs; j++) {
        record->offsets[2 * j] = vector[2 * j];
        record->offsets[2 * j + 1] = vector[2 * j + 1];
        const char* text = nullptr;
        // A negative return is a PCRE error; the null stored for it is read as empty text by the
        // assembler.
        record->texts[j] = pcre_get_substring(subject, vector, pairs, j, &text) >= 0 ? text : nullptr;
    }
}

// Borrows the subject, which the caller releases. The replacement is converted before the first
// search, so a failed conversion leaves the result and "lastIndex" untouched.
void JS_String_ReplaceRegExp(RValue* result, ZyObjectBase* regexp, const RValue* subject, const RValue* replacement)
{
    RValue globalCell = {{0}, 0, VALUE_UNSET};
    JS_Get(regexp, &globalCell, "global");
    bool global = JS_ToBoolean(&globalCell);
    bool functionMode = JS_IsCallable(replacement);
    RValue R = {{0}, 0, VALUE_UNDEFINED};
    if (!functionMode) {
        int code = F_JS_ToString(&R, replacement);
        if (code != JS_DONE) {
            RValue_Release(&R);
            if (code == JS_FAILED)
                JS_ThrowTypeError("NoMessage");
            return;
        }
    }
    const char* S = Replace_Text(subject);
    int length = int(std::strlen(S));
    MatchRecord* records = nullptr;
    int count = 0, capacity = 0;
    // PCRE reports pairs in the first two thirds of the vector and uses the rest as workspace, so
    // 99 ints hold 33 pairs. This matches JS_MATCH_MAX_PAIRS; a larger vector could make
    // Replace_Record write past the arrays of a MatchRecord.
    int vector[99];
    int pairs = 0;
    if (global) {
        RValue zero = {{0}, 0, VALUE_REAL};
        JS_Put(regexp, &zero, "lastIndex", false);
    }
    // The first hundred matches of a global RegExp take part; an empty match moves on by one byte.
    for (int start = 0; count < REPLACE_MATCH_LIMIT;) {
        int end = JS_RegExp_FindFrom(regexp, S, length, vector, 99, &pairs, start);
        if (end < 0)
            break;
        if (count == capacity) {
            // Capacity goes 4, 8, 16 and so on, reaching 128 at most under the limit of 100
            // matches.
            capacity = capacity ? capacity * 2 : 4;
            records = static_cast<MatchRecord*>(
                MemoryManager::ReAlloc(records, sizeof(MatchRecord) * size_t(capacity), __FILE__, __LINE__));
        }
        Replace_Record(&records[count++], S, vector, pairs);
        if (!global)
            break;
        // An end equal to the search start means no progress, and without the extra byte the same
        // match would return until the limit. For the pattern x* on "abc" the starts are 0, 1, 2
        // and 3.
        start = end == start ? end + 1 : end;
        // A start equal to the length is still searched, because an empty match can sit at the
        // very end.
        if (start > length)
            break;
    }
    StringBuilder out = {};
    JS_String_AssembleReplacement(&out, functionMode, functionMode ? replacement : &R, subject, 0, records, count);
    Replace_FreeRecords(records, count);
    RValue_Release(&R);
    RValue_SetString(result, StringBuilder_Text(&out));
    StringBuilder_Free(&out);
}

void F_JS_String_replace(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)other;
    RValue s;
    if (!JS_String_SelfText(self, &s))
        return;
    RValue undefined = {{0}, 0, VALUE_UNDEFINED};
    // A missing argument counts as undefined and goes through the same conversion as a given one.
    const RValue* search = argc > 0 ? &args[0] : &undefined;
    const RValue* replacement = argc > 1 ? &args[1] : &undefined;
    if (RValue_Kind(search) == VALUE_OBJECT && search->obj && search->obj->m_className
        && std::strcmp(search->obj->m_className, "RegExp") == 0) {
        JS_String_ReplaceRegExp(&result, search->obj, &s, replacement);
        RValue_Release(&s);
        return;
    }
    RValue t = {{0}, 0, VALUE_UNDEFINED};
    int code = F_JS_ToString(&t, search);
    if (code != JS_DONE) {
        RValue_Release(&t);
        RValue_Release(&s);
        if (code == JS_FAILED)
            JS_ThrowTypeError("NoMessage");
        return;
    }
    const char* S = Replace_Text(&s);
    const char* T = Replace_Text(&t);
    const char* at = Utf8_Find(S, T);
    if (!at) {
        RValue_Release(&t);
        RValue_Release(&result);
        // The subject's reference moves into the result, so s is not released here as on the other
        // paths.
        result = s;
        return;
    }
    int32_t position = int32_t(at - S), end = position + int32_t(std::strlen(T));
    int32_t L = int32_t(std::strlen(S));
    StringBuilder out = {};
    Replace_AppendBytes(&out, S, 0, position);
    if (JS_IsCallable(replacement)) {
        // The array borrows t and s, which are released once further down, so its cells are not
        // released after the call.
        RValue callArgs[3] = {t, {{0}, 0, VALUE_REAL}, s};
        callArgs[1].real = position;
        RValue called = {{0}, 0, VALUE_UNDEFINED};
        JS_CallFunction(g_JSGlobalScope, g_JSGlobalScope, &called, replacement->obj, 3, callArgs);
        RValue text = {{0}, 0, VALUE_UNDEFINED};
        if (F_JS_ToString(&text, &called) == JS_DONE)
            StringBuilder_AppendText(&out, Replace_Text(&text));
        RValue_Release(&text);
        RValue_Release(&called);
    } else {
        RValue R = {{0}, 0, VALUE_UNDEFINED};
        code = F_JS_ToString(&R, replacement);
        if (code != JS_DONE) {
            RValue_Release(&R);
            RValue_Release(&t);
            RValue_Release(&s);
            StringBuilder_Free(&out);
            if (code == JS_FAILED)
                JS_ThrowTypeError("NoMessage");
            return;
        }
        // There are no captures in a plain search, so a form such as "$1" is copied unchanged. For
        // "abc" with search "b" and replacement "[$&]" the output is "a", "[b]", "c".
        for (const char* c = Replace_Text(&R); *c; c++) {
            if (*c == '$' && c[1] == '$') {
                StringBuilder_AppendText(&out, "$");
                c++;
            } else if (*c == '$' && c[1] == '&') {
                StringBuilder_AppendText(&out, T);
                c++;
            } else if (*c == '$' && c[1] == '\'') {
                Replace_AppendBytes(&out, S, end, L);
                c++;
            } else if (*c == '$' && c[1] == '`') {
                Replace_AppendBytes(&out, S, 0, position);
                c++;
            } else {
                char one[2] = {*c, 0};
                StringBuilder_AppendText(&out, one);
            }
        }
        RValue_Release(&R);
    }
    // This append still reads S, which points into s, so both releases have to come after it.
    Replace_AppendBytes(&out, S, end, L);
    RValue_Release(&t);
    RValue_Release(&s);
    RValue_SetString(&result, StringBuilder_Text(&out));
    StringBuilder_Free(&out);
}
