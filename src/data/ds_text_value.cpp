// The ds text value records: the current writer and the readers of every generation and the legacy form.
#include "data/ds_text.h"

#include "core/console.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "data/stream.h"

// Turns values into binary records and back, and wraps container streams as hex text. A record is
// a kind integer followed by the payload that kind needs, and arrays recurse into their elements.
// Reading starts with DsText_Open, whose mode then picks the record layout; writing ends with
// DsText_Finish. Counts are checked against the bytes left, at 4 bytes for the smallest record,
// before an array is grown: with 10 bytes left, 2 records fit and 3 do not.
bool DsText_CountFits(const CStream* stream, int64_t count)
{
    return count >= 0 && count <= (stream->size - stream->position) / 4;
}

static void DsText_WriteValueAt(CStream* stream, const RValue* value, int32_t depth)
{
    uint32_t kind = RValue_Kind(value);
    // The kind is written even for undefined or unsupported values, so a record has at least the 4
    // bytes that DsText_CountFits counts on.
    Stream_WriteInteger(stream, static_cast<int32_t>(kind));
    switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL:
        Stream_WriteDouble(stream, value->real);
        break;
    case VALUE_STRING:
        Stream_WriteString(stream, value->str ? value->str->text : nullptr);
        break;
    case VALUE_ARRAY: {
        // An array reaching itself deeper than the limit ends there as an empty array.
        int32_t n = value->arr && depth < DS_TEXT_MAX_DEPTH ? value->arr->m_length : 0;
        // A null array is also written as length 0. At depth 256 the length is forced to 0, so no
        // record lies deeper than the reader accepts.
        Stream_WriteInteger(stream, n);
        for (int32_t i = 0; i < n; ++i)
            DsText_WriteValueAt(stream, &value->arr->m_items[i], depth + 1);
        break;
    }
    case VALUE_PTR:
    case VALUE_INT64:
        Stream_WriteInt64(stream, value->v64);
        break;
    case VALUE_UNDEFINED:
        break;
    case VALUE_INT32:
        Stream_WriteInteger(stream, value->v32);
        break;
    default:
        g_pLogConsole->Output("Attempting to WriteValue for unsupported type %d\n", static_cast<int32_t>(kind));
        break;
    }
}

void DsText_WriteValue(CStream* stream, const RValue* value)
{
    DsText_WriteValueAt(stream, value, 0);
}

static bool DsText_ReadAt(RValue* value, CStream* stream, int32_t mode, int32_t depth);

// n element records into a new array, which is the collector context while they are read.
static bool DsText_ReadElements(RValue* value, CStream* stream, int32_t mode, int32_t depth, int32_t n)
{
    if (!DsText_CountFits(stream, n))
        return false;
    RefDynamicArrayOfRValue* array = RefDynamicArrayOfRValue::Create();
    // Attached before any element is read, so that on failure the caller's value still holds the
    // partly filled array and can release it.
    value->arr = array;
    value->kind = VALUE_ARRAY;
    if (n == 0)
        return true;
    if (!RefDynamicArrayOfRValue::Grow(array, n))
        return false;
    GC_PushContext(array);
    bool ok = true;
    // Failure ends the loop instead of returning, so the context pushed above is popped either
    // way.
    for (int32_t i = 0; i < n && ok; ++i) {
        RValue element{};
        element.kind = VALUE_UNDEFINED;
        ok = DsText_ReadAt(&element, stream, mode, depth + 1);
        // Moved in: a row array's creation reference becomes the outer array's.
        array->m_items[i] = element;
        if (RValue_Kind(&element) == VALUE_ARRAY && element.arr) {
            RefDynamicArrayOfRValue::SetOwnerIfNone(element.arr);
            GC_WriteBarrier(array, element.arr);
        }
    }
    GC_PopContext(1);
    return ok;
}

// Generations 1 and 2: n rows of elements, each an array of its own, or (generation 2, n = 1) one flat array.
static bool DsText_ReadRows(RValue* value, CStream* stream, int32_t mode, int32_t depth)
{
    int32_t n = Stream_ReadInteger(stream);
    // Generation 2 stores a single row directly: the integers 1 and 3, then three records, give a
    // flat array of 3. In generation 1 the same numbers give an array holding one row of 3.
    if (mode == DS_TEXT_GENERATION_2 && n == 1)
        return DsText_ReadElements(value, stream, mode, depth, Stream_ReadInteger(stream));
    // A row has at least its own 4-byte length, so the record bound holds for rows too.
    if (!DsText_CountFits(stream, n))
        return false;
    RefDynamicArrayOfRValue* outer = RefDynamicArrayOfRValue::Create();
    value->arr = outer;
    value->kind = VALUE_ARRAY;
    if (n == 0)
        return true;
    // Rows sit one level deeper and are built without DsText_ReadAt, so the depth limit is tested
    // here.
    if (!RefDynamicArrayOfRValue::Grow(outer, n) || depth + 1 > DS_TEXT_MAX_DEPTH)
        return false;
    GC_PushContext(outer);
    bool ok = true;
    for (int32_t i = 0; i < n && ok; ++i) {
        RValue row{};
        ok = DsText_ReadElements(&row, stream, mode, depth + 1, Stream_ReadInteger(stream));
        outer->m_items[i] = row;
        // A row refused for its length has no array yet, so there is nothing to link.
        if (row.kind == VALUE_ARRAY) {
            RefDynamicArrayOfRValue::SetOwnerIfNone(row.arr);
            GC_WriteBarrier(outer, row.arr);
        }
    }
    GC_PopContext(1);
    return ok;
}

static void DsText_ReadText(RValue* value, CStream* stream)
{
    char* text = Stream_ReadNewString(stream);
    RValue_InitString(value, text);
    if (text)
        MemoryManager::Free(text);
}

static bool DsText_ReadAt(RValue* value, CStream* stream, int32_t mode, int32_t depth)
{
    RValue_Release(value);
    if (depth > DS_TEXT_MAX_DEPTH)
        return false;
    // Marks never come from a text.
    uint32_t kind = static_cast<uint32_t>(Stream_ReadInteger(stream)) & RVALUE_KIND_MASK;
    if (mode == DS_TEXT_LEGACY) {
        Stream_ReadDouble(stream);
        DsText_ReadText(value, stream);
        return true;
    }
    switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL:
        // Generation 1 has no payload for booleans, so none is read; reading one would eat into
        // the next record. The same holds for the pointer and integer kinds below.
        value->real = mode == DS_TEXT_GENERATION_1 && kind == VALUE_BOOL ? 0.0 : Stream_ReadDouble(stream);
        value->kind = kind;
        return true;
    case VALUE_STRING:
        DsText_ReadText(value, stream);
        return true;
    case VALUE_ARRAY:
        if (mode == DS_TEXT_CURRENT)
            return DsText_ReadElements(value, stream, mode, depth, Stream_ReadInteger(stream));
        return DsText_ReadRows(value, stream, mode, depth);
    case VALUE_PTR:
    case VALUE_INT64:
        value->v64 = mode == DS_TEXT_GENERATION_1 ? 0 : Stream_ReadInt64(stream);
        value->kind = kind;
        return true;
    case VALUE_UNDEFINED:
        return true;
    case VALUE_INT32:
        value->v32 = mode == DS_TEXT_GENERATION_1 ? 0 : Stream_ReadInteger(stream);
        value->kind = kind;
        return true;
    default:
        // Generation 1 wrote no payload for these; its other kinds read as undefined, so nothing raises later.
        if (mode != DS_TEXT_GENERATION_1)
            g_pLogConsole->Output("Attempting to ReadValue for unsupported type %d\n", static_cast<int32_t>(kind));
        return true;
    }
}

bool DsText_ReadValue(RValue* value, CStream* stream, int32_t mode)
{
    return DsText_ReadAt(value, stream, mode, 0);
}

char* DsText_Finish(CStream* stream)
{
    char* text;
    Stream_ToHex(stream, &text);
    Stream_Free(stream);
    return text;
}

int32_t DsText_Open(CStream* stream, const char* text, int32_t base, bool legacy)
{
    Stream_Init(stream, 0);
    Stream_FromHex(stream, text);
    int32_t marker = Stream_ReadInteger(stream);
    // With base 100, markers 101 to 103 give modes 1 to 3, while 100 or 104 gives -1, even with
    // the legacy flag. The stream is already set up by then, so callers free it on refusal too.
    if (marker <= base || marker > base + 3)
        return -1;
    return legacy ? DS_TEXT_LEGACY : marker - base;
}
