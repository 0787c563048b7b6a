// The ds text of stacks, queues, lists, priority queues and grids: writers and readers.
#include "data/ds_grid.h"
#include "data/ds_list.h"
#include "data/ds_priority.h"
#include "data/ds_queue.h"
#include "data/ds_stack.h"
#include "data/ds_text.h"
#include "data/stream.h"

// ---- Writing ----

static void DsText_WriteValues(CStream* stream, const RValue* values, int64_t count)
{
    for (int64_t i = 0; i < count; ++i)
        DsText_WriteValue(stream, &values[i]);
}

// Marker, count, then the values.
static char* DsText_WriteSequence(int32_t marker, const RValue* values, int32_t count)
{
    CStream stream;
    Stream_Init(&stream, 0);
    Stream_WriteInteger(&stream, marker);
    Stream_WriteInteger(&stream, count);
    DsText_WriteValues(&stream, values, count);
    return DsText_Finish(&stream);
}

void CDS_Stack::Write(char** out)
{
    *out = DsText_WriteSequence(103, m_items, m_count);
}

void CDS_List::Write(char** out)
{
    *out = DsText_WriteSequence(303, m_items, m_count);
}

void CDS_Queue::Write(char** out)
{
    CStream stream;
    Stream_Init(&stream, 0);
    Stream_WriteInteger(&stream, 203);
    Stream_WriteInteger(&stream, m_tail);
    Stream_WriteInteger(&stream, m_head);
    Stream_WriteInteger(&stream, m_capacity);
    DsText_WriteValues(&stream, m_items, m_capacity);
    *out = DsText_Finish(&stream);
}

void CDS_Priority::Write(char** out)
{
    CStream stream;
    Stream_Init(&stream, 0);
    Stream_WriteInteger(&stream, 503);
    Stream_WriteInteger(&stream, m_count);
    DsText_WriteValues(&stream, m_priorities, m_count);
    DsText_WriteValues(&stream, m_values, m_count);
    *out = DsText_Finish(&stream);
}

void CDS_Grid::Write(char** out)
{
    CStream stream;
    Stream_Init(&stream, 0);
    Stream_WriteInteger(&stream, 603);
    Stream_WriteInteger(&stream, m_width);
    Stream_WriteInteger(&stream, m_height);
    if (m_cells) {
        for (int32_t x = 0; x < m_width; ++x) {
            for (int32_t y = 0; y < m_height; ++y)
                DsText_WriteValue(&stream, Cell(x, y));
        }
    }
    *out = DsText_Finish(&stream);
}

// ---- Reading ----

// count records into a new slot array (null for none); false, with nothing kept, when one is refused.
// The count is checked against the bytes left by the caller, once per text.
static bool DsText_ReadRecords(CStream* stream, int32_t mode, int64_t count, RValue** out)
{
    *out = nullptr;
    if (count < 0)
        return false;
    RValue* slots = DsSlots_Resize(nullptr, count);
    for (int64_t i = 0; i < count; ++i) {
        if (!DsText_ReadValue(&slots[i], stream, mode)) {
            DsSlots_ReleaseRange(slots, count);
            DsSlots_Free(slots);
            return false;
        }
    }
    *out = slots;
    return true;
}

// The same after checking that count records can still be in the stream.
static bool DsText_ReadSlots(CStream* stream, int32_t mode, int64_t count, RValue** out)
{
    *out = nullptr;
    return DsText_CountFits(stream, count) && DsText_ReadRecords(stream, mode, count, out);
}

// Values moved into a container's slots: the proxy rule, and each array linked as a copy would be.
static void DsText_Adopt(CDS_Container* container, RValue* slots, int64_t count)
{
    for (int64_t i = 0; i < count; ++i) {
        if (!CDS_Container::DsValue_IsCollected(&slots[i]))
            continue;
        container->ProxyTrigger(&slots[i]);
        if (RValue_Kind(&slots[i]) == VALUE_ARRAY && slots[i].arr) {
            RefDynamicArrayOfRValue::SetOwnerIfNone(slots[i].arr);
            GC_WriteBarrier(container->m_proxy, slots[i].arr);
        }
    }
}

// Reads a marker of base + 1 to base + 3 and one count of records; false leaves nothing read.
static bool DsText_ReadCounted(const char* text, bool legacy, int32_t base, RValue** slots, int32_t* count)
{
    CStream stream;
    int32_t mode = DsText_Open(&stream, text, base, legacy);
    bool ok = mode >= 0;
    if (ok) {
        *count = Stream_ReadInteger(&stream);
        ok = DsText_ReadSlots(&stream, mode, *count, slots);
    }
    Stream_Free(&stream);
    return ok;
}

bool CDS_Stack::Read(const char* text, bool legacy)
{
    RValue* slots;
    int32_t count;
    if (!DsText_ReadCounted(text, legacy, 100, &slots, &count))
        return false;
    Clear();
    m_items = slots;
    m_count = m_capacity = count;
    DsText_Adopt(this, m_items, m_count);
    return true;
}

bool CDS_List::Read(const char* text, bool legacy)
{
    RValue* slots;
    int32_t count;
    if (!DsText_ReadCounted(text, legacy, 300, &slots, &count))
        return false;
    Clear();
    DsSlots_Free(m_items);
    m_items = slots;
    m_count = m_capacity = count;
    DsText_Adopt(this, m_items, m_count);
    return true;
}

bool CDS_Queue::Read(const char* text, bool legacy)
{
    CStream stream;
    int32_t mode = DsText_Open(&stream, text, 200, legacy);
    int32_t tail = Stream_ReadInteger(&stream);
    int32_t head = Stream_ReadInteger(&stream);
    int32_t capacity = Stream_ReadInteger(&stream);
    RValue* slots = nullptr;
    // Dequeue, Head and Tail read inside [0, capacity) only when 0 <= head <= tail <= capacity.
    bool ok = mode >= 0 && head >= 0 && head <= tail && tail <= capacity
              && DsText_ReadSlots(&stream, mode, capacity, &slots);
    Stream_Free(&stream);
    if (!ok)
        return false;
    Clear();
    DsSlots_Free(m_items);
    m_items = slots;
    m_capacity = capacity;
    m_tail = tail;
    m_head = head;
    DsText_Adopt(this, m_items, m_capacity);
    return true;
}

bool CDS_Priority::Read(const char* text, bool legacy)
{
    CStream stream;
    int32_t mode = DsText_Open(&stream, text, 500, legacy);
    int32_t count = Stream_ReadInteger(&stream);
    RValue* priorities = nullptr;
    RValue* values = nullptr;
    // Both arrays are bounded by this one check: values cut short after the priorities read as zeros
    // and empty texts, as in every other container.
    bool ok = mode >= 0 && DsText_CountFits(&stream, int64_t(count) * 2)
              && DsText_ReadRecords(&stream, mode, count, &priorities);
    if (ok && !DsText_ReadRecords(&stream, mode, count, &values)) {
        DsSlots_ReleaseRange(priorities, count);
        DsSlots_Free(priorities);
        ok = false;
    }
    Stream_Free(&stream);
    if (!ok)
        return false;
    Clear();
    m_priorities = priorities;
    m_values = values;
    m_count = m_valueCapacity = m_priorityCapacity = count;
    DsText_Adopt(this, m_priorities, m_count);
    DsText_Adopt(this, m_values, m_count);
    return true;
}

bool CDS_Grid::Read(const char* text, bool legacy)
{
    CStream stream;
    int32_t mode = DsText_Open(&stream, text, 600, legacy);
    int32_t width = Stream_ReadInteger(&stream);
    int32_t height = Stream_ReadInteger(&stream);
    int64_t cells = width < 1 || height < 1 ? 0 : int64_t(width) * height;
    RValue* slots = nullptr;
    bool ok = mode >= 0 && cells <= DS_GRID_MAX_CELLS && DsText_ReadSlots(&stream, mode, cells, &slots);
    Stream_Free(&stream);
    if (!ok)
        return false;
    Resize(width, height);
    // Records come column by column; cells are stored row by row.
    if (m_cells) {
        for (int64_t x = 0; x < width; ++x) {
            for (int64_t y = 0; y < height; ++y)
                m_cells[x + y * width] = slots[x * height + y];
        }
        DsText_Adopt(this, m_cells, cells);
    } else {
        DsSlots_ReleaseRange(slots, cells);
    }
    DsSlots_Free(slots);
    return true;
}
