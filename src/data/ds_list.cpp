// CDS_List: adding, inserting, setting, finding, sorting, shuffling, clearing and copying list items.
#include "data/ds_list.h"

#include <cstdlib>

#include "core/numbers.h"
#include "data/ds_nested.h"
#include "core/rvalue.h"
#include "script/runtime_error.h"

// Keeps script values in a growable array whose first m_count slots are the items. Add, Insert and
// Set hold the incoming value before the array can move, then write through Store, which triggers
// the proxy and opens a store context. Delete, Sort and Shuffle move slots as plain bytes, so each
// value must end up in exactly one slot. Destruction clears the items before it frees the slots
// that hold them.
CDS_List::~CDS_List()
{
    Clear();
    DsSlots_Free(m_items);
    m_items = nullptr;
}

// The array may move, so slot pointers taken earlier, as from GetItem, are stale afterwards.
void CDS_List::Reserve(int32_t capacity)
{
    m_items = DsSlots_Resize(m_items, capacity);
    m_capacity = capacity;
}

void CDS_List::Add(const RValue* value)
{
    if (m_count >= m_capacity) {
        DsHeldValue held(value); // the value may be one of the items
        // Grows by 16 slots below 128 and by an eighth from there: 0 to 16, 112 to 128, 128 to
        // 144, 144 to 162.
        Reserve(m_capacity < 128 ? m_capacity + 16 : m_capacity + m_capacity / 8);
        Store(m_count, &held.v);
    } else {
        Store(m_count, value);
    }
    ++m_count;
}

// The caller ensures index is below m_capacity and updates m_count itself.
void CDS_List::Store(int32_t index, const RValue* value)
{
    ProxyTrigger(value);
    DsStoreContext context(this);
    DsSlot_Store(&m_items[index], value);
}

void CDS_List::Insert(int32_t index, const RValue* value)
{
    if (index < 0 || index > m_count)
        return;
    DsHeldValue held(value); // the value may be an item of this list, about to move
    if (m_count >= m_capacity)
        Reserve(m_count + 16);
    // Runs from the end down so no slot is overwritten before it has been moved.
    for (int32_t i = m_count; i > index; --i)
        m_items[i] = m_items[i - 1];
    // This slot still holds the bytes of the item now at index + 1; unless zeroed, Store would
    // treat that item as the old value to replace.
    DsSlot_SetZero(&m_items[index]);
    Store(index, &held.v);
    ++m_count;
}

RValue* CDS_List::Set(int32_t index, const RValue* value, RValue* old)
{
    if (index < 0) {
        RaiseError("DS_LIST index is negative (%d)\n", index);
        return nullptr;
    }
    if (index >= DS_LIST_MAX_POSITION) {
        RaiseError("DS_LIST index is too large (%d)\n", index);
        return nullptr;
    }
    DsHeldValue held(value);
    // Sizes in 64 bits: the position plus the growth room stays far below the int32 limit.
    if (index >= m_count)
        m_count = index + 1;
    // Leaves room past the last item: setting index 15 with 16 slots makes the count 16 and grows
    // the array to 32.
    if (int64_t{m_count} >= m_capacity)
        Reserve(static_cast<int32_t>(int64_t{m_count} + 16));
    if (old)
        RValue_Assign(old, &m_items[index]);
    Store(index, &held.v);
    return old;
}

void CDS_List::Replace(int32_t index, const RValue* value)
{
    if (index < 0 || index >= m_count)
        return;
    Store(index, value);
}

void CDS_List::Delete(int32_t index)
{
    if (index < 0 || index >= m_count)
        return;
    RValue_Release(&m_items[index]);
    for (int32_t i = index; i < m_count - 1; ++i)
        m_items[i] = m_items[i + 1];
    // After the shift the last two slots hold the same bytes, so the spare one is zeroed without a
    // release.
    DsSlot_SetZero(&m_items[m_count - 1]);
    --m_count;
}

int32_t CDS_List::FindIndex(const RValue* value) const
{
    for (int32_t i = 0; i < m_count; ++i) {
        if (RValue_Compare(&m_items[i], value, false, g_DsPrecision) == 0)
            return i;
    }
    return -1;
}

RValue* CDS_List::GetItem(int32_t index)
{
    return index >= 0 && index < m_count ? &m_items[index] : nullptr;
}

// qsort hands no context to its comparison; the sort runs on the main thread only.
static int s_sortSign = 1;

static int DsValues_CompareForSort(const void* a, const void* b)
{
    if (!a || !b)
        return 0;
    return RValue_Compare(static_cast<const RValue*>(a), static_cast<const RValue*>(b), false, g_DsPrecision) * s_sortSign;
}

void DsValues_Sort(RValue* values, int64_t count, int sign)
{
    if (!values || count < 2)
        return;
    // Restoring the earlier sign keeps an outer sort intact if a comparison starts another one.
    int saved = s_sortSign;
    s_sortSign = sign;
    std::qsort(values, static_cast<size_t>(count), sizeof(RValue), DsValues_CompareForSort);
    s_sortSign = saved;
}

void CDS_List::Sort(bool ascending)
{
    DsValues_Sort(m_items, m_count, ascending ? 1 : -1);
}

void CDS_List::Shuffle()
{
    if (m_count < 1)
        return;
    // Eight random swaps per item, counted in 64 bits so the product cannot overflow.
    for (int64_t round = 0; round < static_cast<int64_t>(m_count) * 8; ++round) {
        int32_t i = static_cast<int32_t>(Random_Int(m_count));
        int32_t j = static_cast<int32_t>(Random_Int(m_count));
        RValue swap = m_items[i];
        m_items[i] = m_items[j];
        m_items[j] = swap;
    }
}

void CDS_List::Clear()
{
    DsDestroyScope scope(this);
    for (int32_t i = 0; i < m_count; ++i) {
        RValue* item = &m_items[i];
        // The marks must be read before the mask below strips them from kind.
        if (item->kind & (DS_MARK_MAP | DS_MARK_LIST))
            DsNested_DestroyMarked(item);
        item->kind &= 0xFFFF;
        RValue_Release(item);
    }
    m_count = 0;
    DetachProxy();
}
