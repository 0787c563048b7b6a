// The methods of Array.prototype: text, name-path edits, sort and search, and the iteration methods.
#pragma once

struct RValue;
class CInstance;
class ZyObjectBase;

// Puts the 21 methods on the prototype by name, attributes 6, each with its "length".
void JS_Array_InstallMethods(ZyObjectBase* prototype);

// Text (js_array_text.cpp). join and toLocaleString give "" for an Array already being joined on
// the current path, and below 256 nested joins.
void F_JS_Array_toString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Array_toLocaleString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Array_concat(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Array_join(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Through property names "%u", so on any object (js_array_names.cpp).
void F_JS_Array_pop(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Array_push(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Array_reverse(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Array_shift(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Array_slice(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// A missing start or delete count reads as 0; the item count is never below 0.
void F_JS_Array_splice(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// On the element store of an Array or arguments object; anything else throws a TypeError
// "NoMessage" (js_array_sort.cpp).
// Sorts a copy of the elements, so a comparator that edits the Array never meets a moved slot, and
// writes it back below the store's length at the end.
void F_JS_Array_sort(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Beyond the element-store limit a RangeError "NoMessage" and nothing changes.
void F_JS_Array_unshift(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Array_indexOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Array_lastIndexOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Iteration over the store's elements as they are at each step (js_array_iterate.cpp). reduce and
// reduceRight of an empty store without an initial value give undefined and call nothing.
void F_JS_Array_every(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Array_some(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Array_forEach(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Array_map(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Array_filter(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Array_reduce(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Array_reduceRight(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
