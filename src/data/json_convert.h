// Conversions between script values, ds maps and lists, and json-c objects and text.
#pragma once
#include <cstddef>
#include <cstdint>

struct json_object;
struct RValue;
class CDS_Map;
class CDS_List;
class ZyObjectBase;
class RefDynamicArrayOfRValue;

// Containers nest at most this deep, written or read; deeper ones are written as null and refused when read.
constexpr int32_t JSON_MAX_DEPTH = 256;

// ---- Writing (under the DsMutex). A null result is JSON null. A container already open on the path
// from the top (a cycle, through any mix of maps, lists, arrays and structs) is written as null. ----
json_object* Json_FromValue(const RValue* value);
json_object* Json_FromMap(CDS_Map* map);
// A JSON array of the converted items of a list or a script array.
json_object* Json_FromList(CDS_List* list);
json_object* Json_FromArray(RefDynamicArrayOfRValue* array);
// A JSON object of the struct's own set properties that are not methods.
json_object* Struct_ToJsonObject(ZyObjectBase* object);
// The JSON text of the map in a new memory-manager block the caller frees; "{ }" for a map index that
// names no map.
char* Json_MapToText(int32_t mapIndex);
// The text of a json-c object (null: "null") in a new memory-manager block.
char* Json_ObjectToText(json_object* object);

// ---- Reading ----
// The one value of the whole text (blanks around it allowed), or null with *ok false when the text is no
// JSON or nests deeper than JSON_MAX_DEPTH; JSON null gives null with *ok true. The caller puts the result.
// Integers beyond the 64-bit range read as the nearest double; a string holding an escaped NUL (\u0000)
// refuses the text. *stop (when given) is the offset where reading stopped: below the length when text
// the value does not take is left.
json_object* Json_Parse(const char* text, bool* ok, size_t* stop = nullptr);
// Text to a new map (mapIndex < 0: its index; otherwise members added to that map, and -1). -1 when the
// text does not parse or is not a JSON object.
int32_t Json_TextToMap(const char* text, int32_t mapIndex);
// A new map filled from the object's members, in a free map slot; its index.
int32_t Json_ToNewMap(json_object* object);
void Json_FillMap(json_object* object, CDS_Map* map);
void Json_FillList(json_object* array, CDS_List* list);
// A new list in a free list slot, filled from the object's member of that name when it is an array
// (empty otherwise); its index.
int32_t Json_ArrayToNewList(json_object* object, const char* name);
// The text's member of that name, when it is an array of at least one element, into a new list
// (listIndex < 0: its index) or appended to that list (-1); -1 when the text does not parse, the
// member is no such array, or the list does not exist.
int32_t Json_TextArrayToList(const char* text, const char* name, int32_t listIndex);
// Scalars for maps and lists: null -> pointer 0, booleans and numbers -> reals, strings -> strings or the
// int64 of a 64-bit integer text. out holds nothing before.
void Json_ScalarToValue(json_object* object, RValue* out);
// json_parse's values: arrays and structs of class "___struct___" all the way down.
void Json_ToValue(json_object* object, RValue* out);
// A JSON array as a new script array, a JSON object as a new struct of class "___struct___".
void Json_ToArray(json_object* array, RValue* out);
void Json_ToStruct(json_object* object, RValue* out);

// From position, over at most count bytes for which C isspace holds, a byte at a time by step (+1 or
// -1); the first position that is not such a byte, or where the count ran out.
const char* Text_SkipSpace(const char* position, int32_t step, int64_t count);
