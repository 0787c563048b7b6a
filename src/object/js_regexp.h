// RegExp objects: construction through PCRE, toString, and the bounded search every match runs.
#pragma once
#include <cstddef>
#include <cstdint>

struct RValue;
class CInstance;
class ZyObjectBase;

// RegExp.prototype; null until the prototype set-up (or a test) makes it.
extern ZyObjectBase* g_JSRegExpPrototype;

// Each pcre_exec gets these limits, so a pattern that backtracks without end fails as "no match"
// instead of exhausting the C stack.
inline constexpr unsigned long JS_REGEXP_MATCH_LIMIT = 1000000;
inline constexpr unsigned long JS_REGEXP_RECURSION_LIMIT = 5000;

// new RegExp(pattern, flags) and RegExp(pattern, flags): out becomes the RegExp object. 0, or 2 when
// a conversion threw.
int JS_RegExp_Construct(ZyObjectBase* function, RValue* out, ZyObjectBase* self, int argc, RValue* args);
void F_JS_RegExp(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// "/source/" then "g", "i", "m" as the properties are now.
void F_JS_RegExp_toString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// The search loop: the first match at or after start within the subject. A no-match moves on a byte
// only when the source holds "\G" (only then can a later start match); a PCRE failure, the limits
// among them, logs its line and counts as no match. The pair count (the pairs that fit when there are
// more) goes to *pairs; the match's start, or -1.
int JS_RegExp_Search(ZyObjectBase* regexp, const char* subject, int length, int* vector, int vectorSize,
                     int* pairs, int start, bool searchLine = false);
// The first match at or after start: "lastIndex" becomes its end, which is returned; with none,
// "lastIndex" becomes 0 and -1 is returned.
int JS_RegExp_FindFrom(ZyObjectBase* regexp, const char* subject, int length, int* vector, int vectorSize,
                       int* pairs, int start);
void F_JS_RegExp_exec(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_RegExp_test(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// String.prototype methods taking a RegExp (any other argument is made into one); byte offsets.
// search: the first match's start, or -1; "global" and "lastIndex" play no part.
void F_JS_String_search(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// match: exec without "g"; with it every matched text, or null when there is none.
void F_JS_String_match(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// The RegExp branch of split: the pieces of text (n bytes) between matches, each match's captures
// between them, until limit elements.
void JS_String_SplitRegExp(ZyObjectBase* array, ZyObjectBase* regexp, const char* text, uint64_t limit, size_t n);
