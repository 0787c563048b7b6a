// The String constructor, String wrapper objects and the position methods of String.prototype.
#pragma once
#include <cstdint>

struct RValue;
class CInstance;
class ZyObjectBase;
class C_UTF16String;

// The GetOwn hook of String objects: own cells first, then the character at a canonical index name
// (attributes 1), undefined past the end; unset for any other name.
void JS_String_GetOwn(ZyObjectBase* object, RValue* out, const char* name);
// The UTF-16 copy a String object keeps; null for other objects.
C_UTF16String* JS_String_Units(ZyObjectBase* object);

// s (holding nothing) becomes ToString of self; false, after a TypeError "NoMessage" for a failed
// conversion or with an exception under way, when the method cannot go on.
bool JS_String_SelfText(CInstance* self, RValue* s);

// String called: "" without an argument or with an unset one, else ToString of argument 0.
void F_JS_String(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// String constructed: out becomes a String object of ToString of argument 0 ("" without one). 0, or
// 2 when the conversion threw.
int JS_String_Construct(ZyObjectBase* function, RValue* out, ZyObjectBase* self, int argc, RValue* args);

// String.fromCharCode: the code units as UTF-8, surrogate pairs joined; unit 0 ends the text.
void F_JS_String_fromCharCode(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// String.prototype methods; self is the value they are called on.
void F_JS_String_toString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_String_charAt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_String_charCodeAt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// ToInteger: NaN gives 0, the sign kept, the fraction dropped; infinities stay.
double JS_ToIntegerOf(double x);
// ToUint16 of a number.
uint16_t JS_ToUint16Of(double x);
void F_JS_String_concat(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_String_indexOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_String_lastIndexOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_String_localeCompare(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_String_slice(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_String_substring(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_String_toLowerCase(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_String_toUpperCase(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// White space: 9, 10, 12, 13, 32, U+00A0, U+2028, U+2029; a vertical tab is kept.
void F_JS_String_trim(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// split over the bytes of self: the separator's text cuts where it occurs (an empty one between
// bytes), a RegExp separator keeps its captures between the pieces; the limit caps the element count.
void F_JS_String_split(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
