// Value to text: numbers, strings, arrays and structs written into growable texts.
#include "core/text.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/function_object.h"
#include "core/memory_manager.h"
#include "core/object_base.h"
#include "core/property_access.h"
#include "core/property_map.h"
#include "core/rvalue.h"
#include "core/script_ref.h"
#include "core/variable_names.h"

// Turns script values into text. RValue_AppendText switches on the kind and recurses through
// arrays and structs, appending to a buffer that grows; StringBuilder_AppendValue takes the
// finished text of one value and adds it to a builder. The nesting count and the list of open
// containers are shared by the whole conversion, script toString members included, which is how a
// container that holds itself is caught. Each container level makes a NestingScope, asks
// ValueText_MustWarn and only then makes an OpenContainer, because both take their slot from the
// nesting.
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
    // Remembered so that the destructor clears the same slot that the constructor filled.
    int depth;
    explicit OpenContainer(const void* container) : depth(g_ValueTextNesting - 1)
    {
        // Stays inside the array only because ValueText_MustWarn has already refused depths of
        // VALUE_TEXT_MAX_NESTING and more.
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
    // Only ancestors are searched, so an array that appears twice side by side is written twice
    // without a warning.
    for (int i = 0; i < depth; i++)
        if (s_openContainers[i] == container)
            return true;
    return false;
}

// True when the container is open anywhere up the current conversion.
static bool ValueText_IsOpen(const void* container)
{
    // Counts the innermost level too, unlike ValueText_MustWarn, because the caller has not opened
    // a level of its own. The limit keeps the scan inside the array.
    int open = g_ValueTextNesting < VALUE_TEXT_MAX_NESTING ? g_ValueTextNesting : VALUE_TEXT_MAX_NESTING;
    for (int i = 0; i < open; i++)
        if (s_openContainers[i] == container)
            return true;
    return false;
}

// Cursor, base and capacity describe one buffer and change together. The base may move, so callers
// must not keep old pointers into it, and the text must not lie inside the buffer.
void TextBuffer_Append(char** cursor, char** base, int32_t* capacity, const char* text, size_t n)
{
    // Taken as an offset before reallocating, since the old cursor means nothing once the block
    // has moved.
    int64_t used = *base ? *cursor - *base : 0;
    if (!*base || static_cast<int64_t>(*capacity) < used + static_cast<int64_t>(n) + 1) {
        // Doubles, or takes the exact need if that is more. With capacity 256 and 250 bytes used,
        // adding 10 needs 261 and gives 512; adding 1000 gives 1252.
        int64_t grown = 2 * static_cast<int64_t>(*capacity);
        if (grown < used + static_cast<int64_t>(n) + 2)
            grown = used + static_cast<int64_t>(n) + 2;
        if (grown > INT32_MAX)
            grown = INT32_MAX;
        // The new text is dropped whole and the buffer keeps its earlier contents.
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

size_t ValueText_FormatNumber(char (&text)[VALUE_TEXT_NUMBER_SIZE], double x)
{
    // The range is tested before the cast, which would be undefined outside it. NaN and the
    // infinities fail the test and go to snprintf below.
    if (x >= -9223372036854775808.0 && x < 9223372036854775808.0 && x == std::trunc(x)) {
        // Whole numbers, the usual case, by hand: the digits backwards, then turned round.
        int64_t whole = static_cast<int64_t>(x);
        // Negated as unsigned, because the magnitude of INT64_MIN does not fit in int64_t.
        uint64_t rest = whole < 0 ? 0 - static_cast<uint64_t>(whole) : static_cast<uint64_t>(whole);
        // Large enough: the greatest magnitude, 9223372036854775808, has 19 digits.
        char digits[20];
        int count = 0;
        // Runs at least once so that zero gives "0". For -120 it collects 0, 2, 1, and the loop
        // below turns them into "-120".
        do {
            digits[count++] = static_cast<char>('0' + rest % 10);
            rest /= 10;
        } while (rest);
        size_t length = 0;
        if (whole < 0)
            text[length++] = '-';
        while (count)
            text[length++] = digits[--count];
        text[length] = '\0';
        return length;
    }
    // Fractions keep two decimals: 1.5 gives "1.50". snprintf returns the full length even when it
    // cuts the text, so the array must hold the longest double: sign, 309 digits, point, two
    // decimals and terminator, 314 bytes.
    int length = std::isnan(x) ? std::snprintf(text, sizeof text, "NaN") : std::snprintf(text, sizeof text, "%.2f", x);
    return length > 0 ? static_cast<size_t>(length) : 0;
}

static void ValueText_Number(char** cursor, char** base, int32_t* capacity, double x)
{
    char text[VALUE_TEXT_NUMBER_SIZE];
    size_t length = ValueText_FormatNumber(text, x);
    TextBuffer_Append(cursor, base, capacity, text, length);
}

// An array of the string a and the number 1 becomes [ "a",1 ], with the string quoted because the
// nesting is above zero by then.
static void ValueText_Array(char** cursor, char** base, int32_t* capacity, RefDynamicArrayOfRValue* array)
{
    NestingScope nesting;
    if (ValueText_MustWarn(array)) {
        TextBuffer_AppendText(cursor, base, capacity, "\"Warning: recursive array found\"");
        return;
    }
    OpenContainer open(array);
    TextBuffer_AppendText(cursor, base, capacity, "[ ");
    // The length is read again on each turn, since writing an element can run a script toString.
    for (int32_t i = 0; i < array->m_length; i++) {
        if (i > 0)
            TextBuffer_AppendText(cursor, base, capacity, ",");
        RValue element;
        element.v64 = 0;
        element.flags = 0;
        element.kind = VALUE_UNDEFINED;
        // Works on a copy that is released on both paths, so an error raised while writing the
        // element does not leak it.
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

// The member "toString" of the object or of the first prototype that has one; null when none has.
static RValue* ValueText_FindToString(ZyObjectBase* object)
{
    // A negative id means the name is not known, so the prototype chain need not be walked.
    int32_t id = Code_Variable_Find("toString");
    if (id < 0)
        return nullptr;
    for (ZyObjectBase* o = object; o; o = o->m_prototype) {
        if (!Object_Properties(o) && !o->m_slots)
            continue;
        RValue* member = Object_MadeSlotForId(o, id);
        if (!member && Object_Properties(o))
            member = o->FindSlot(id);
        // An unset member does not hide the one of a prototype; the search goes on.
        if (member && RValue_Kind(member) != VALUE_UNSET)
            return member;
    }
    return nullptr;
}

// The text of a struct's callable "toString" member; null when it has none or it gives no text.
static char* ValueText_StructToString(ZyObjectBase* object)
{
    RValue* member = ValueText_FindToString(object);
    if (!member || !JS_IsCallable(member))
        return nullptr;
    RValue result = {{0}, 0, VALUE_UNDEFINED};
    try {
        // The struct is passed as both self and other, even when the member was found on a
        // prototype.
        FunctionObject_Call(member->obj, object, object, &result, 0, nullptr, true);
    } catch (...) {
        RValue_Release(&result);
        throw;
    }
    char* text = nullptr;
    // The text is duplicated because releasing the result may free it. A result that is not a
    // string gives null, and the struct then adds nothing.
    if (RValue_Kind(&result) == VALUE_STRING && result.str && result.str->text)
        text = ZyStrDup(result.str->text);
    RValue_Release(&result);
    return text;
}

static void ValueText_Struct(char** cursor, char** base, int32_t* capacity, ZyObjectBase* object)
{
    NestingScope nesting;
    if (ValueText_MustWarn(object)) {
        TextBuffer_AppendText(cursor, base, capacity, "\"Warning: recursive struct found\"");
        return;
    }
    // Stays open while toString runs, so a toString that converts its own struct to text meets the
    // warning instead of recursing without end.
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
        // Quotes appear only inside a container; a string converted on its own is written bare.
        // Quote characters within the text are copied as they are.
        if (g_ValueTextNesting > 0)
            TextBuffer_AppendText(cursor, base, capacity, "\"");
        TextBuffer_Append(cursor, base, capacity, value->str->text, std::strlen(value->str->text));
        if (g_ValueTextNesting > 0)
            TextBuffer_AppendText(cursor, base, capacity, "\"");
        break;
    case VALUE_ARRAY:
        // A missing array writes nothing, whereas a null pointer or struct writes "null".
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
        // Any nonzero payload counts, so 0.3 gives "1" although RValue_ToBool calls it false.
        TextBuffer_AppendText(cursor, base, capacity, value->real != 0.0 ? "1" : "0");
        break;
    case VALUE_UNSET:
        RaiseError("STRING argument is unset");
        break;
    default: // vec3, vec4, vec44, accessor, null, iterator
        break;
    }
}

// The caller owns the returned text and frees it with MemoryManager::Free. The capacity given is
// only a starting size.
char* RValue_ToNewText(const RValue* value, int32_t capacity, int32_t* capacityOut)
{
    char* base = static_cast<char*>(MemoryManager::Alloc(static_cast<size_t>(capacity), __FILE__, __LINE__, true));
    char* cursor = base;
    try {
        RValue_AppendText(&cursor, &base, &capacity, value);
    } catch (...) {
        // The append may have moved the buffer, so the current base is freed, not the first one.
        MemoryManager::Free(base);
        throw;
    }
    // Reports the size after growth, because the append updates the parameter itself.
    if (capacityOut)
        *capacityOut = capacity;
    return base;
}

void StringBuilder_AppendText(StringBuilder* builder, const char* text)
{
    if (!text)
        return;
    int64_t n = static_cast<int64_t>(std::strlen(text));
    int64_t capacity = builder->capacity;
    int64_t length = builder->length;
    // Asks for one byte more than text and terminator. With capacity 4 and length 2, adding 10
    // characters fails the test; 4 * 3 / 2 = 6 is still too small, so the new size is 13 * 3 / 2 =
    // 19.
    if (capacity - 1 - length < n + 1) {
        int64_t grown = capacity == 0 ? (n + 1) * 3 / 2 : capacity * 3 / 2;
        if (grown - 1 - length < n + 1)
            grown = (length + n + 1) * 3 / 2;
        if (length + n + 1 > INT32_MAX)
            MemoryManager::EndProcessForSize(static_cast<size_t>(grown)); // beyond what a builder can hold
        // The text and its terminator are known to fit by now, so the clamp cuts only the spare
        // room.
        if (grown > INT32_MAX)
            grown = INT32_MAX;
        char* block = static_cast<char*>(MemoryManager::Alloc(static_cast<size_t>(grown), __FILE__, __LINE__, false));
        if (!block)
            return;
        if (builder->text)
            std::memcpy(block, builder->text, static_cast<size_t>(length));
        // The old block goes before the new text is copied, so the text passed in must not point
        // into this builder.
        MemoryManager::Free(builder->text);
        builder->text = block;
        builder->capacity = static_cast<int32_t>(grown);
    }
    // The extra byte carries the terminator along; length does not count it.
    std::memcpy(builder->text + length, text, static_cast<size_t>(n) + 1);
    builder->length = static_cast<int32_t>(length + n);
}

void StringBuilder_AppendValue(StringBuilder* builder, const RValue* value)
{
    // RValue_AppendText would write "undefined" here, so callers that want that word must add it
    // themselves, as ValueText_AppendProperty does.
    if (RValue_Kind(value) == VALUE_UNDEFINED) {
        RaiseError("unable to add undefined to a string");
        return;
    }
    char* base = RValue_ToNewText(value, 256);
    StringBuilder_AppendText(builder, base);
    MemoryManager::Free(base);
}

const char* StringBuilder_Text(const StringBuilder* builder)
{
    // A builder that has had nothing appended has no block yet, so it reads as an empty text.
    return builder->text ? builder->text : "";
}

void StringBuilder_Free(StringBuilder* builder)
{
    // The reset that follows leaves an empty builder that can be filled again and holds no
    // dangling pointer.
    MemoryManager::Free(builder->text);
    *builder = {};
}

void Method_ToString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)other;
    (void)argc;
    (void)args;
    ZyObjectBase* object = reinterpret_cast<ZyObjectBase*>(self);
    // The cast to CScriptRef is valid only after JS_IsFunctionObject has confirmed the object.
    const char* name = JS_IsFunctionObject(object) ? static_cast<CScriptRef*>(object)->m_name : nullptr;
    if (!name) {
        RValue_SetString(&result, "function");
        return;
    }
    char* text = String_Concat("function ", name);
    RValue_SetString(&result, text);
    MemoryManager::Free(text);
}

// One property of PrototypeToString: "name : value". The accessors of a shared prototype are bound to no
// object: they read the object being written.
static void ValueText_AppendProperty(StringBuilder* text, CInstance* self, int32_t id, RValue* value)
{
    StringBuilder_AppendText(text, Code_Variable_GetName(nullptr, 0, id));
    StringBuilder_AppendText(text, " : ");
    // Tested before the append, because StringBuilder_AppendValue raises on undefined.
    if (RValue_Kind(value) == VALUE_UNDEFINED) {
        StringBuilder_AppendText(text, "undefined");
        return;
    }
    // Looks only at a struct held directly by the property; one inside an array is checked when
    // the array is written.
    if (RValue_Kind(value) == VALUE_OBJECT && value->obj && ValueText_IsOpen(value->obj)) {
        StringBuilder_AppendText(text, "\"Warning: recursive struct found\"");
        return;
    }
    RValue read = {{0}, 0, VALUE_UNDEFINED};
    try {
        RValue_GetArrayElement(&read, value, self, ARRAY_INDEX_NONE, false, false);
        // Strings get quotes only while a container is open: x when the method is called on its
        // own, "x" when it runs as part of a larger conversion.
        StringBuilder_AppendValue(text, &read);
    } catch (...) {
        RValue_Release(&read);
        throw;
    }
    RValue_Release(&read);
}

void ZyObjectBase::PrototypeToString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)other;
    (void)argc;
    (void)args;
    StringBuilder text = {};
    try {
        StringBuilder_AppendText(&text, "{ ");
        // Walks from the object through its prototypes without filtering repeats, so a name
        // present on both is listed twice.
        for (ZyObjectBase* o = reinterpret_cast<ZyObjectBase*>(self); o; o = o->m_prototype) {
            if (o != reinterpret_cast<ZyObjectBase*>(self))
                StringBuilder_AppendText(&text, ", ");
            ZyPropertyMap* map = Object_Properties(o);
            bool first = true;
            // Goes over the whole table, not a count of entries, so properties come out in table
            // order. An object without a map is passed over by the loop condition.
            for (int32_t i = 0; map && i < map->m_capacity; i++) {
                const ZyPropertyMap::Element& e = map->m_entries[i];
                // A zero hash marks a slot that holds no entry, so its value must not be read.
                if (e.hash == 0 || RValue_Kind(e.value) == VALUE_UNSET)
                    continue;
                if (!first)
                    StringBuilder_AppendText(&text, ", ");
                first = false;
                ValueText_AppendProperty(&text, self, e.key, e.value);
            }
        }
        StringBuilder_AppendText(&text, " }");
    } catch (...) {
        // Properties can run getters that raise, and the builder has no destructor that would free
        // its text.
        StringBuilder_Free(&text);
        throw;
    }
    RValue_SetString(&result, StringBuilder_Text(&text));
    StringBuilder_Free(&text);
}
