// Script values, ds maps and lists to json-c objects and text.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include <json-c/json.h>

#include "core/memory_manager.h"
#include "core/object_model.h"
#include "core/rvalue.h"
#include "core/text.h"
#include "data/ds_container.h"
#include "data/ds_list.h"
#include "data/ds_map.h"
#include "data/ds_native.h"
#include "data/json_convert.h"
#include "data/json_hooks.h"
#include "script/code_variable.h"

// The containers open from the top of one conversion down to the current value.
struct JsonPath {
    // Containers are compared by address. Only the first depth entries are meaningful, so starting
    // a path needs no more than depth = 0.
    const void* open[JSON_MAX_DEPTH];
    int32_t depth;
};

// False (write null) for a container already on the path or one level too deep; otherwise it is pushed.
static bool JsonPath_Enter(JsonPath* path, const void* container)
{
    // Testing before the store keeps the push inside open: JSON_MAX_DEPTH nested containers fit
    // and the next one is refused.
    if (path->depth >= JSON_MAX_DEPTH)
        return false;
    // Only open ancestors are searched. A list that holds itself gives null at the inner place,
    // while a list held twice side by side is written twice.
    for (int32_t i = 0; i < path->depth; ++i) {
        if (path->open[i] == container)
            return false;
    }
    path->open[path->depth++] = container;
    return true;
}

// Declared early because the container writers call it for their children and it calls them back.
// The caller owns the returned reference and passes it to the parent.
static json_object* JsonWrite_Value(JsonPath* path, const RValue* value);

static json_object* JsonWrite_Map(JsonPath* path, CDS_Map* map)
{
    if (!JsonPath_Enter(path, map))
        return nullptr;
    json_object* object = json_object_new_object();
    for (DsMapEntry* entry = map->FindFirst(); entry && object; entry = map->WalkNext(entry)) {
        json_object* member = JsonWrite_Value(path, &entry->value);
        // Text made from a non-string key is freed here, because json-c keeps its own copy of
        // member names. Two keys that give the same text share one member, and the later entry
        // replaces the earlier.
        if (RValue_Kind(&entry->key) == VALUE_STRING) {
            const char* name = entry->key.str && entry->key.str->text ? entry->key.str->text : "";
            json_object_object_add(object, name, member);
        } else {
            char* name = RValue_ToNewText(&entry->key);
            json_object_object_add(object, name, member);
            MemoryManager::Free(name);
        }
    }
    // Every successful JsonPath_Enter needs this matching pop, even when json-c had no memory;
    // otherwise later siblings would look too deep or cyclic.
    --path->depth;
    return object;
}

static json_object* JsonWrite_Items(JsonPath* path, const void* container, const RValue* items, int32_t count)
{
    if (!JsonPath_Enter(path, container))
        return nullptr;
    // The count is only a capacity hint, kept at 1 or more; an empty container still gives an
    // array of length 0.
    json_object* array = json_object_new_array_ext(count > 0 ? count : 1);
    // A refused child arrives as a null pointer and is stored as JSON null, so the items after it
    // keep their indices.
    for (int32_t i = 0; i < count && array; ++i)
        json_object_array_add(array, JsonWrite_Value(path, &items[i]));
    --path->depth;
    return array;
}

static void JsonWrite_Member(JsonPath* path, json_object* object, int32_t id, const RValue* value)
{
    uint32_t kind = RValue_Kind(value);
    // This filter covers members only. In an array an unset item becomes null instead, which keeps
    // the positions.
    if (kind == VALUE_UNSET || (kind == VALUE_OBJECT && JS_IsFunctionObject(value->obj)))
        return; // unset slots and methods are left out
    json_object_object_add(object, Code_Variable_GetName(nullptr, 0, id), JsonWrite_Value(path, value));
}

// Own properties in the order of the struct's slots, then of its property table. An Array of the
// script-object runtime is a JSON array of its elements, never-set ones null.
static json_object* JS_ObjectToJson(JsonPath* path, ZyObjectBase* object)
{
    // The path records the Array object rather than its element store, so an Array met again
    // inside itself is recognised by the same address.
    if (object->m_elements && object->m_className && std::strcmp(object->m_className, "Array") == 0) {
        const ZyObjectBase* store = object->m_elements;
        return JsonWrite_Items(path, object, store->m_slots, static_cast<int32_t>(store->m_slotCount));
    }
    if (!JsonPath_Enter(path, object))
        return nullptr;
    json_object* result = json_object_new_object();
    ZyPropertyMap* map = Object_Properties(object); // first: an instance's accessors may take slots
    for (uint32_t i = 0; result && object->m_slots && i < object->m_slotCount; ++i)
        JsonWrite_Member(path, result, OBJECT_FIRST_SLOT_ID + static_cast<int32_t>(object->m_slotBase + i),
                         &object->m_slots[i]);
    // The loop runs over the capacity, not a count, because unused entries (hash 0) can lie
    // between used ones.
    for (int32_t i = 0; result && map && i < map->m_capacity; ++i) {
        const ZyPropertyMap::Element& e = map->m_entries[i];
        if (e.hash != 0)
            JsonWrite_Member(path, result, e.key, e.value);
    }
    --path->depth;
    return result;
}

// The index a marked value names, or -1.
static int32_t JsonWrite_MarkedIndex(const RValue* value)
{
    // Fractions are cut, so 2.9 names index 2. NaN fails both comparisons and gives -1, as do
    // negative and too large reals.
    switch (RValue_Kind(value)) {
    case VALUE_INT32:
        return value->v32;
    case VALUE_INT64:
        return value->v64 >= 0 && value->v64 <= INT32_MAX ? static_cast<int32_t>(value->v64) : -1;
    case VALUE_REAL:
    case VALUE_BOOL:
        return value->real >= 0 && value->real < 2147483648.0 ? static_cast<int32_t>(value->real) : -1;
    default:
        return -1;
    }
}

// Integers of the 32-bit range without its extremes stay integers; beyond, a real when it survives the
// trip through a double, else the 64-bit integer text.
static json_object* JsonWrite_Int64(int64_t n)
{
    if (n >= -2147483647 && n <= 2147483646)
        return json_object_new_int64(n);
    double x = static_cast<double>(n);
    // The strict bounds come before the cast back because INT64_MAX rounds up to 2^63, which does
    // not fit an int64. For example, 9007199254740993 becomes 9007199254740992 as a double, fails
    // the comparison and is written as "@i64@20000000000001$i64$".
    if (x > -9223372036854775808.0 && x < 9223372036854775808.0 && static_cast<int64_t>(x) == n)
        return JsonDouble_New(x);
    // The longest text is 5 + 16 + 5 characters plus the NUL, 27 bytes. JsonRead_Int64Text
    // recognises this form and restores the int64.
    char text[48];
    std::snprintf(text, sizeof text, "@i64@%llx$i64$", static_cast<unsigned long long>(n));
    return json_object_new_string(text);
}

static json_object* JsonWrite_Value(JsonPath* path, const RValue* value)
{
    // The marks share the kind field with an ordinary number kind, so they are tested first;
    // otherwise the index would be written as a plain number. A mark whose container is gone gives
    // null.
    if (value->kind & DS_MARK_MAP) {
        CDS_Map* map = DsMap_Get(JsonWrite_MarkedIndex(value));
        return map ? JsonWrite_Map(path, map) : JsonNull_New();
    }
    if (value->kind & DS_MARK_LIST) {
        CDS_List* list = DsList_Get(JsonWrite_MarkedIndex(value));
        return list ? JsonWrite_Items(path, list, list->m_items, list->m_count) : JsonNull_New();
    }
    switch (RValue_Kind(value)) {
    case VALUE_REAL:
        return JsonDouble_New(value->real);
    case VALUE_STRING:
        return json_object_new_string(value->str && value->str->text ? value->str->text : "");
    case VALUE_ARRAY:
        if (!value->arr)
            return JsonNull_New();
        return JsonWrite_Items(path, value->arr, value->arr->m_items, value->arr->m_length);
    case VALUE_PTR: {
        if (!value->ptr)
            return JsonNull_New();
        char text[32];
        // The address is written as a string in the platform's "%p" form, and reading it back
        // gives a string, not a pointer.
        std::snprintf(text, sizeof text, "%p", value->ptr);
        return json_object_new_string(text);
    }
    case VALUE_OBJECT:
        return value->obj ? JS_ObjectToJson(path, value->obj) : JsonNull_New();
    case VALUE_INT32:
        return json_object_new_int(value->v32);
    case VALUE_INT64:
        return JsonWrite_Int64(value->v64);
    case VALUE_BOOL:
        return json_object_new_boolean(value->real != 0);
    default: // undefined, vectors, accessors, null, iterators
        return JsonNull_New();
    }
}

json_object* Json_FromValue(const RValue* value)
{
    // The lock spans the whole walk, because the maps and lists reached through marks are used by
    // raw pointer.
    DsMutexGuard lock;
    JsonPath path;
    path.depth = 0;
    return JsonWrite_Value(&path, value);
}

json_object* Json_FromMap(CDS_Map* map)
{
    DsMutexGuard lock;
    JsonPath path;
    path.depth = 0;
    // map must not be null; unlike the list, array and struct entries, this one does not check.
    return JsonWrite_Map(&path, map);
}

json_object* Json_FromList(CDS_List* list)
{
    DsMutexGuard lock;
    JsonPath path;
    path.depth = 0;
    return list ? JsonWrite_Items(&path, list, list->m_items, list->m_count) : JsonNull_New();
}

json_object* Json_FromArray(RefDynamicArrayOfRValue* array)
{
    DsMutexGuard lock;
    JsonPath path;
    path.depth = 0;
    return array ? JsonWrite_Items(&path, array, array->m_items, array->m_length) : JsonNull_New();
}

json_object* Struct_ToJsonObject(ZyObjectBase* object)
{
    DsMutexGuard lock;
    JsonPath path;
    path.depth = 0;
    return object ? JS_ObjectToJson(&path, object) : JsonNull_New();
}

char* Json_ObjectToText(json_object* object)
{
    // json-c's text lives inside the object, so a copy is returned that outlives it and that the
    // caller must free.
    return ZyStrDup(object ? json_object_to_json_string_ext(object, JSON_C_TO_STRING_SPACED) : "null");
}

char* Json_MapToText(int32_t mapIndex)
{
    // Json_FromMap takes the same lock again, so it has to allow nesting within one thread.
    // Holding it from here keeps the map alive between the lookup and the walk.
    DsMutexGuard lock;
    CDS_Map* map = DsMap_Get(mapIndex);
    // A missing map reads the same as an empty one in json-c's spaced style.
    if (!map)
        return ZyStrDup("{ }");
    json_object* object = Json_FromMap(map);
    char* text = Json_ObjectToText(object);
    json_object_put(object);
    return text;
}
