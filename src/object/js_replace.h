// String.prototype.replace: the text and RegExp searches and the assembler of the replacement text.
#pragma once
#include <cstdint>

struct RValue;
struct StringBuilder;
class CInstance;
class ZyObjectBase;

// One match: its capture pairs (pair 0 the whole match) as byte offsets and their texts.
inline constexpr int JS_MATCH_MAX_PAIRS = 33;
struct MatchRecord {
    int32_t count;
    int32_t offsets[JS_MATCH_MAX_PAIRS * 2];
    const char* texts[JS_MATCH_MAX_PAIRS]; // from pcre_get_substring, freed with the records
};

// Appends the subject from P with each record's match replaced: in function mode by the function's
// result for (pair texts..., start, subject), else by the replacement text with its $ forms.
void JS_String_AssembleReplacement(StringBuilder* out, bool functionMode, const RValue* replacement,
                                   const RValue* subject, int32_t P, const MatchRecord* records, int count);
// The RegExp branch of replace: the first hundred matches of a global RegExp, else the first.
void JS_String_ReplaceRegExp(RValue* result, ZyObjectBase* regexp, const RValue* subject, const RValue* replacement);
void F_JS_String_replace(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
