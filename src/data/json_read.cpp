// JSON text and json-c objects to ds maps and lists, and to script arrays and structs.
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include <json-c/json.h>

#include "core/memory_manager.h"
#include "core/object_model.h"
#include "core/rvalue.h"
#include "data/ds_container.h"
#include "data/ds_list.h"
#include "data/ds_map.h"
#include "data/ds_native.h"
#include "data/json_convert.h"

// Where the scan of a text stands: outside strings, at `at`.
struct JsonScan {
    size_t at;
    bool escapedNul; // a \u0000 was met inside a string
};

// The offset just past the string opening at `at` (json-c reads single-quoted strings too).
static size_t JsonScan_SkipString(const char* text, size_t length, size_t at, bool* escapedNul)
{
    char quote = text[at];
    size_t i = at + 1;
    while (i < length && text[i] != quote) {
        if (text[i] == '\\') {
            if (length - i > 5 && std::strncmp(text + i + 1, "u0000", 5) == 0)
                *escapedNul = true;
            ++i;
        }
        ++i;
    }
    return i < length ? i + 1 : length;
}

// An integer literal json-c would saturate: below INT64_MIN or above UINT64_MAX.
static bool JsonScan_IsWide(const char* literal, size_t length)
{
    bool negative = literal[0] == '-';
    size_t first = negative ? 1 : 0;
    if (first == length)
        return false;
    for (size_t i = first; i < length; ++i)
        if (!std::isdigit(static_cast<unsigned char>(literal[i])))
            return false; // a fraction or an exponent: json-c reads it as a double already
    while (first + 1 < length && literal[first] == '0')
        ++first;
    const char* limit = negative ? "9223372036854775808" : "18446744073709551615";
    size_t digits = length - first, limitDigits = std::strlen(limit);
    return digits > limitDigits || (digits == limitDigits && std::strncmp(literal + first, limit, digits) > 0);
}

// Moves to the end of the next wide integer literal outside strings; false at the end of the text.
static bool JsonScan_NextWide(const char* text, size_t length, JsonScan* scan)
{
    size_t i = scan->at;
    while (i < length) {
        char c = text[i];
        if (c == '"' || c == '\'') {
            i = JsonScan_SkipString(text, length, i, &scan->escapedNul);
        } else if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) {
            size_t start = i++;
            while (i < length && std::strchr("0123456789.eE+-", text[i]))
                ++i;
            if (JsonScan_IsWide(text + start, i - start)) {
                scan->at = i;
                return true;
            }
        } else {
            ++i;
        }
    }
    scan->at = length;
    return false;
}

// The text with "e0" after every wide integer literal, so json-c reads the nearest double instead of a
// saturated integer; null when there is none. *wide counts them.
static char* JsonScan_Widen(const char* text, size_t length, bool* escapedNul, size_t* wide)
{
    JsonScan scan{0, false};
    *wide = 0;
    while (JsonScan_NextWide(text, length, &scan))
        ++*wide;
    *escapedNul = scan.escapedNul;
    if (*wide == 0 || scan.escapedNul)
        return nullptr;
    char* widened = static_cast<char*>(MemoryManager::Alloc(length + 2 * *wide + 1, __FILE__, __LINE__, false));
    size_t written = 0, copied = 0;
    scan = JsonScan{0, false};
    while (JsonScan_NextWide(text, length, &scan)) {
        std::memcpy(widened + written, text + copied, scan.at - copied);
        written += scan.at - copied;
        copied = scan.at;
        widened[written++] = 'e';
        widened[written++] = '0';
    }
    std::memcpy(widened + written, text + copied, length - copied + 1);
    return widened;
}

// The offset in the original text of an offset in its widened copy.
static size_t JsonScan_Unwiden(const char* text, size_t length, size_t offset)
{
    JsonScan scan{0, false};
    size_t inserted = 0;
    while (JsonScan_NextWide(text, length, &scan) && scan.at + inserted + 2 <= offset)
        inserted += 2;
    return offset - inserted;
}

json_object* Json_Parse(const char* text, bool* ok, size_t* stop)
{
    *ok = false;
    size_t length = text ? std::strlen(text) : 0;
    if (stop)
        *stop = length;
    if (!text || length >= INT32_MAX / 2)
        return nullptr;
    // Script strings end at their first NUL: a string holding one could not be kept whole, so the
    // text is refused by every reader rather than cut short.
    bool escapedNul;
    size_t wide;
    char* widened = JsonScan_Widen(text, length, &escapedNul, &wide);
    if (escapedNul)
        return nullptr;
    const char* parsed = widened ? widened : text;
    size_t parsedLength = length + 2 * wide;
    json_tokener* tokener = json_tokener_new_ex(JSON_MAX_DEPTH);
    if (!tokener) {
        MemoryManager::Free(widened);
        return nullptr;
    }
    // The terminator is passed too, so a number or literal at the very end is complete.
    json_object* object = json_tokener_parse_ex(tokener, parsed, static_cast<int>(parsedLength) + 1);
    bool complete = json_tokener_get_error(tokener) == json_tokener_success;
    size_t end = json_tokener_get_parse_end(tokener);
    json_tokener_free(tokener);
    MemoryManager::Free(widened);
    if (end > parsedLength)
        end = parsedLength;
    if (widened)
        end = JsonScan_Unwiden(text, length, end);
    if (stop)
        *stop = end;
    // Only blanks may follow the one value.
    for (size_t i = end; complete && i < length; ++i)
        complete = std::isspace(static_cast<unsigned char>(text[i])) != 0;
    if (!complete) {
        json_object_put(object);
        return nullptr;
    }
    *ok = true;
    return object;
}

// "@i64@" hexadecimal digits "$i64$", longer than 10 characters: the int64 it spells.
static bool JsonRead_Int64Text(const char* text, int64_t* out)
{
    size_t length = std::strlen(text);
    if (length <= 10 || std::strncmp(text, "@i64@", 5) != 0 || std::strcmp(text + length - 5, "$i64$") != 0)
        return false;
    unsigned long long bits = 0;
    if (std::sscanf(text, "@i64@%llx", &bits) != 1)
        return false;
    *out = static_cast<int64_t>(bits);
    return true;
}

// Integers arrive as int64 or, above its range, uint64; both become reals.
static double JsonRead_Number(json_object* object)
{
    if (json_object_get_type(object) == json_type_double)
        return json_object_get_double(object);
    int64_t n = json_object_get_int64(object);
    if (n == INT64_MAX)
        return static_cast<double>(json_object_get_uint64(object));
    return static_cast<double>(n);
}

static void JsonRead_String(json_object* object, RValue* out)
{
    const char* text = json_object_get_string(object);
    int64_t n;
    if (JsonRead_Int64Text(text, &n)) {
        out->v64 = n;
        out->flags = 0;
        out->kind = VALUE_INT64;
        return;
    }
    out->flags = 0;
    RValue_InitString(out, text);
}

void Json_ScalarToValue(json_object* object, RValue* out)
{
    *out = RValue{};
    switch (object ? json_object_get_type(object) : json_type_null) {
    case json_type_null:
        out->ptr = nullptr;
        out->kind = VALUE_PTR;
        break;
    case json_type_boolean:
        out->real = json_object_get_boolean(object) ? 1.0 : 0.0;
        break;
    case json_type_double:
    case json_type_int:
        out->real = JsonRead_Number(object);
        break;
    case json_type_string:
        JsonRead_String(object, out);
        break;
    default: // objects and arrays: the callers make containers for them
        out->kind = VALUE_UNDEFINED;
        break;
    }
}

static int32_t JsonRead_NewList(json_object* array)
{
    int32_t index = DsList_NewIndex();
    CDS_List* list = new CDS_List();
    g_DsLists.items[index] = list;
    Json_FillList(array, list);
    return index;
}

// Objects and arrays become new containers whose marked index is the value.
static bool JsonRead_Container(json_object* object, RValue* out)
{
    json_type type = object ? json_object_get_type(object) : json_type_null;
    if (type != json_type_object && type != json_type_array)
        return false;
    *out = RValue{};
    if (type == json_type_object) {
        out->real = Json_ToNewMap(object);
        out->kind = VALUE_REAL | DS_MARK_MAP;
    } else {
        out->real = JsonRead_NewList(object);
        out->kind = VALUE_REAL | DS_MARK_LIST;
    }
    return true;
}

void Json_FillMap(json_object* object, CDS_Map* map)
{
    DsMutexGuard lock;
    json_object_object_foreach(object, name, member)
    {
        RValue key{}, value{};
        RValue_InitString(&key, name);
        if (!JsonRead_Container(member, &value))
            Json_ScalarToValue(member, &value);
        map->Add(&key, &value);
        RValue_Release(&key);
        RValue_Release(&value);
    }
}

void Json_FillList(json_object* array, CDS_List* list)
{
    size_t count = json_object_array_length(array);
    for (size_t i = 0; i < count; ++i) {
        json_object* element = json_object_array_get_idx(array, i);
        RValue value{};
        if (!element)
            value.kind = VALUE_UNDEFINED; // unlike a map member, which holds pointer 0
        else if (!JsonRead_Container(element, &value))
            Json_ScalarToValue(element, &value);
        list->Add(&value);
        RValue_Release(&value);
    }
}

int32_t Json_ToNewMap(json_object* object)
{
    DsMutexGuard lock;
    int32_t index = DsMap_NewIndex();
    CDS_Map* map = new CDS_Map();
    g_DsMaps.items[index] = map;
    Json_FillMap(object, map);
    return index;
}

int32_t Json_ArrayToNewList(json_object* object, const char* name)
{
    DsMutexGuard lock;
    json_object* member = nullptr;
    if (object && name && json_object_get_type(object) == json_type_object)
        json_object_object_get_ex(object, name, &member);
    const int32_t index = DsList_NewIndex();
    CDS_List* list = new CDS_List();
    g_DsLists.items[index] = list;
    if (member && json_object_get_type(member) == json_type_array)
        Json_FillList(member, list);
    return index;
}

int32_t Json_TextArrayToList(const char* text, const char* name, int32_t listIndex)
{
    bool ok;
    json_object* object = Json_Parse(text, &ok);
    json_object* member = nullptr;
    if (object && name && json_object_get_type(object) == json_type_object)
        json_object_object_get_ex(object, name, &member);
    int32_t result = -1;
    if (member && json_object_get_type(member) == json_type_array && json_object_array_length(member) > 0) {
        DsMutexGuard lock;
        if (listIndex < 0) {
            result = Json_ArrayToNewList(object, name);
        } else if (CDS_List* list = DsList_Get(listIndex)) {
            Json_FillList(member, list);
        }
    }
    json_object_put(object);
    return result;
}

int32_t Json_TextToMap(const char* text, int32_t mapIndex)
{
    bool ok;
    json_object* object = Json_Parse(text, &ok);
    if (!object || json_object_get_type(object) != json_type_object) {
        json_object_put(object);
        return -1;
    }
    int32_t result = -1;
    if (mapIndex < 0) {
        result = Json_ToNewMap(object);
    } else {
        DsMutexGuard lock;
        if (CDS_Map* map = DsMap_Get(mapIndex))
            Json_FillMap(object, map);
    }
    json_object_put(object);
    return result;
}

// A script array of the elements, stored from the last index down to 0.
void Json_ToArray(json_object* array, RValue* out)
{
    RefDynamicArrayOfRValue* made = RefDynamicArrayOfRValue::Create();
    out->arr = made;
    out->flags = 0;
    out->kind = VALUE_ARRAY;
    size_t count = json_object_array_length(array);
    if (count == 0 || !RefDynamicArrayOfRValue::Grow(made, static_cast<int64_t>(count)))
        return;
    for (size_t i = count; i-- > 0;) {
        RValue element{};
        Json_ToValue(json_object_array_get_idx(array, i), &element);
        GCContextScope context(made);
        RValue_InitCopy(&made->m_items[i], &element);
        RValue_Release(&element);
    }
}

void Json_ToStruct(json_object* object, RValue* out)
{
    RValue_InitStruct(out);
    out->flags = 0;
    ZyObjectBase* made = out->obj;
    Struct_SetObjectPrototype(made);
    ZyObjectBase::SetClassName(made, "___struct___");
    json_object_object_foreach(object, name, member)
    {
        RValue value{};
        Json_ToValue(member, &value);
        made->AddValue(name, &value, 0);
        RValue_Release(&value);
    }
}

void Json_ToValue(json_object* object, RValue* out)
{
    switch (object ? json_object_get_type(object) : json_type_null) {
    case json_type_array:
        Json_ToArray(object, out);
        break;
    case json_type_object:
        Json_ToStruct(object, out);
        break;
    default:
        Json_ScalarToValue(object, out);
        break;
    }
}
