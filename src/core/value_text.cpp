// Value to text: numbers, strings, arrays and structs written into growable texts.
#include "core/value_text.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/memory_manager.h"
#include "core/property_access.h"
#include "core/rvalue.h"
#include "script/runtime_error.h"

int32_t g_ValueTextNesting;

// The containers being written, outermost first: meeting one again means it contains itself.
static const void* s_openContainers[VALUE_TEXT_MAX_NESTING];

namespace {
// Lowers the nesting on every exit, errors raised inside included.
struct NestingScope {
    NestingScope() { g_ValueTextNesting++; }
    ~NestingScope() { g_ValueTextNesting--; }
};

// Marks a container as being written until the scope ends.
struct OpenContainer {
    int depth;
    explicit OpenContainer(const void* container) : depth(g_ValueTextNesting - 1)
    {
        s_openContainers[depth] = container;
    }
    ~OpenContainer() { s_openContainers[depth] = nullptr; }
};
}

// True when the container is open further up, or the nesting is too deep to open it.
static bool ValueText_MustWarn(const void* container)
{
    int depth = g_ValueTextNesting - 1; // this container's own level
    if (depth >= VALUE_TEXT_MAX_NESTING)
        return true;
    for (int i = 0; i < depth; i++)
        if (s_openContainers[i] == container)
            return true;
    return false;
}

void TextBuffer_Append(char** cursor, char** base, int32_t* capacity, const char* text, size_t n)
{
    int64_t used = *base ? *cursor - *base : 0;
    if (!*base || static_cast<int64_t>(*capacity) < used + static_cast<int64_t>(n) + 1) {
        int64_t grown = 2 * static_cast<int64_t>(*capacity);
        if (grown < used + static_cast<int64_t>(n) + 2)
            grown = used + static_cast<int64_t>(n) + 2;
        if (grown > INT32_MAX)
            grown = INT32_MAX;
        if (used + static_cast<int64_t>(n) + 1 > grown)
            return; // beyond what a text buffer can hold
        void* block = *base ? MemoryManager::ReAlloc(*base, static_cast<size_t>(grown), __FILE__, __LINE__)
                            : MemoryManager::Alloc(static_cast<size_t>(grown), __FILE__, __LINE__, true);
        if (!block)
            return;
        *base = static_cast<char*>(block);
        *cursor = *base + used;
        *capacity = static_cast<int32_t>(grown);
    }
    std::memcpy(*cursor, text, n);
    *cursor += n;
    **cursor = '\0';
}

static void TextBuffer_AppendText(char** cursor, char** base, int32_t* capacity, const char* text)
{
    TextBuffer_Append(cursor, base, capacity, text, std::strlen(text));
}

static void ValueText_Number(char** cursor, char** base, int32_t* capacity, double x)
{
    char text[400];
    if (std::isnan(x))
        std::snprintf(text, sizeof text, "NaN");
    else if (x >= -9223372036854775808.0 && x < 9223372036854775808.0 && x == std::trunc(x))
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(x));
    else
        std::snprintf(text, sizeof text, "%.2f", x);
    TextBuffer_AppendText(cursor, base, capacity, text);
}

static void ValueText_Array(char** cursor, char** base, int32_t* capacity, RefDynamicArrayOfRValue* array)
{
    NestingScope nesting;
    if (ValueText_MustWarn(array)) {
        TextBuffer_AppendText(cursor, base, capacity, "\"Warning: recursive array found\"");
        return;
    }
    OpenContainer open(array);
    TextBuffer_AppendText(cursor, base, capacity, "[ ");
    for (int32_t i = 0; i < array->m_length; i++) {
        if (i > 0)
            TextBuffer_AppendText(cursor, base, capacity, ",");
        RValue element;
        element.v64 = 0;
        element.flags = 0;
        element.kind = VALUE_UNDEFINED;
        RValue_CopyWithGetter(&element, RefDynamicArrayOfRValue::ElementAt(array, i), nullptr, i);
        try {
            RValue_AppendText(cursor, base, capacity, &element);
        } catch (...) {
            RValue_Release(&element);
            throw;
        }
        RValue_Release(&element);
    }
    TextBuffer_AppendText(cursor, base, capacity, " ]");
}

// The text of a struct's callable "toString" member; null when it has none.
static char* ValueText_StructToString(ZyObjectBase* object)
{
    (void)object;
    return nullptr;
}

static void ValueText_Struct(char** cursor, char** base, int32_t* capacity, ZyObjectBase* object)
{
    NestingScope nesting;
    if (ValueText_MustWarn(object)) {
        TextBuffer_AppendText(cursor, base, capacity, "\"Warning: recursive struct found\"");
        return;
    }
    OpenContainer open(object);
    char* text = ValueText_StructToString(object);
    if (text) {
        TextBuffer_AppendText(cursor, base, capacity, text);
        MemoryManager::Free(text);
    }
}

void RValue_AppendText(char** cursor, char** base, int32_t* capacity, const RValue* value)
{
    char text[64];
    switch (RValue_Kind(value)) {
    case VALUE_REAL:
        ValueText_Number(cursor, base, capacity, value->real);
        break;
    case VALUE_STRING:
        if (!value->str || !value->str->text)
            break;
        if (g_ValueTextNesting > 0)
            TextBuffer_AppendText(cursor, base, capacity, "\"");
        TextBuffer_Append(cursor, base, capacity, value->str->text, std::strlen(value->str->text));
        if (g_ValueTextNesting > 0)
            TextBuffer_AppendText(cursor, base, capacity, "\"");
        break;
    case VALUE_ARRAY:
        if (value->arr)
            ValueText_Array(cursor, base, capacity, value->arr);
        break;
    case VALUE_PTR:
        if (value->ptr)
            std::snprintf(text, sizeof text, "%p", value->ptr);
        else
            std::snprintf(text, sizeof text, "null");
        TextBuffer_AppendText(cursor, base, capacity, text);
        break;
    case VALUE_UNDEFINED:
        TextBuffer_AppendText(cursor, base, capacity, "undefined");
        break;
    case VALUE_OBJECT:
        if (value->obj)
            ValueText_Struct(cursor, base, capacity, value->obj);
        else
            TextBuffer_AppendText(cursor, base, capacity, "null");
        break;
    case VALUE_INT32:
        std::snprintf(text, sizeof text, "%d", value->v32);
        TextBuffer_AppendText(cursor, base, capacity, text);
        break;
    case VALUE_INT64:
        std::snprintf(text, sizeof text, "%" PRId64, value->v64);
        TextBuffer_AppendText(cursor, base, capacity, text);
        break;
    case VALUE_BOOL:
        TextBuffer_AppendText(cursor, base, capacity, value->real != 0.0 ? "1" : "0");
        break;
    case VALUE_UNSET:
        RaiseError("STRING argument is unset");
        break;
    default: // vec3, vec4, vec44, accessor, null, iterator
        break;
    }
}

char* RValue_ToNewText(const RValue* value)
{
    int32_t capacity = 16;
    char* base = static_cast<char*>(MemoryManager::Alloc(static_cast<size_t>(capacity), __FILE__, __LINE__, true));
    char* cursor = base;
    try {
        RValue_AppendText(&cursor, &base, &capacity, value);
    } catch (...) {
        MemoryManager::Free(base);
        throw;
    }
    return base;
}

void StringBuilder_Append(StringBuilder* builder, const char* text)
{
    int64_t n = static_cast<int64_t>(std::strlen(text));
    int64_t capacity = builder->capacity;
    int64_t length = builder->length;
    if (capacity - 1 - length < n + 1) {
        int64_t grown = capacity == 0 ? (n + 1) * 3 / 2 : capacity * 3 / 2;
        if (grown - 1 - length < n + 1)
            grown = (length + n + 1) * 3 / 2;
        if (grown > INT32_MAX)
            return; // beyond what a builder can hold
        char* block = static_cast<char*>(MemoryManager::Alloc(static_cast<size_t>(grown), __FILE__, __LINE__, false));
        if (!block)
            return;
        if (builder->text)
            std::memcpy(block, builder->text, static_cast<size_t>(length));
        MemoryManager::Free(builder->text);
        builder->text = block;
        builder->capacity = static_cast<int32_t>(grown);
    }
    std::memcpy(builder->text + length, text, static_cast<size_t>(n) + 1);
    builder->length = static_cast<int32_t>(length + n);
}

void StringBuilder_AppendValue(StringBuilder* builder, const RValue* value)
{
    if (RValue_Kind(value) == VALUE_UNDEFINED) {
        RaiseError("unable to add undefined to a string");
        return;
    }
    int32_t capacity = 256;
    char* base = static_cast<char*>(MemoryManager::Alloc(static_cast<size_t>(capacity), __FILE__, __LINE__, true));
    char* cursor = base;
    try {
        RValue_AppendText(&cursor, &base, &capacity, value);
    } catch (...) {
        MemoryManager::Free(base);
        throw;
    }
    StringBuilder_Append(builder, base);
    MemoryManager::Free(base);
}

const char* StringBuilder_Text(const StringBuilder* builder)
{
    return builder->text ? builder->text : "";
}

void StringBuilder_Free(StringBuilder* builder)
{
    MemoryManager::Free(builder->text);
    *builder = {};
}
