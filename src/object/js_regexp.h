// RegExp objects: construction through PCRE, toString, and the bounded search every match runs.
#pragma once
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
