// CDS_Priority: adding, finding, changing and removing entries by value and by priority.
#include "data/ds_priority.h"

#include "core/rvalue.h"

// Keeps values and priorities in two parallel arrays joined by index and unsorted, so adding
// writes at the end while lookups by value and searches for an extreme scan the entries. IndexOf
// serves the operations that name a value and Extreme those that want the lowest or highest
// priority, both comparing under g_DsPrecision. Either kind of removal ends in RemoveEntry, which
// fills the gap with the last entry, so index order need not be insertion order. Slots between
// m_count and the capacities exist too, and clearing, copying and visiting cover them.
CDS_Priority::~CDS_Priority()
{
    Clear();
}

void CDS_Priority::Add(const RValue* value, const RValue* priority)
{
    DsHeldValue heldValue(value), heldPriority(priority); // either may be a slot of this queue
    // Both arrays grow together by 16 slots, 0 to 16 to 32, so testing the value capacity is
    // enough for both.
    if (m_count >= m_valueCapacity) {
        int32_t capacity = m_count + 16;
        m_values = DsSlots_Resize(m_values, capacity);
        m_priorities = DsSlots_Resize(m_priorities, capacity);
        m_valueCapacity = m_priorityCapacity = capacity;
    }
    ProxyTrigger(&heldValue.v);
    ProxyTrigger(&heldPriority.v);
    DsStoreContext context(this);
    DsSlot_Store(&m_values[m_count], &heldValue.v);
    DsSlot_Store(&m_priorities[m_count], &heldPriority.v);
    ++m_count;
}

int32_t CDS_Priority::IndexOf(const RValue* value) const
{
    for (int32_t i = 0; i < m_count; ++i) {
        if (RValue_Compare(&m_values[i], value, false, g_DsPrecision) == 0)
            return i;
    }
    return -1;
}

void CDS_Priority::ChangePriority(const RValue* value, const RValue* priority)
{
    int32_t i = IndexOf(value);
    if (i < 0)
        return;
    ProxyTrigger(value);
    ProxyTrigger(priority);
    DsStoreContext context(this);
    DsSlot_Store(&m_priorities[i], priority);
}

RValue* CDS_Priority::FindPriority(const RValue* value)
{
    int32_t i = IndexOf(value);
    return i < 0 ? nullptr : &m_priorities[i];
}

// Releases entry i and moves the last entry into its place; the vacated slots become the number 0.
void CDS_Priority::RemoveEntry(int32_t index)
{
    // Released first, because the plain struct assignments below overwrite the slots without
    // releasing them.
    RValue_Release(&m_values[index]);
    RValue_Release(&m_priorities[index]);
    int32_t last = m_count - 1;
    if (index != last) {
        m_values[index] = m_values[last];
        m_priorities[index] = m_priorities[last];
    }
    // After a move the last slot still holds the same bits as the filled one, so it is zeroed
    // without a release to leave a single holder. Removing index 1 of 4 entries moves entry 3 into
    // slot 1 and zeroes slot 3.
    DsSlot_SetZero(&m_values[last]);
    DsSlot_SetZero(&m_priorities[last]);
    --m_count;
}

void CDS_Priority::DeleteValue(const RValue* value)
{
    int32_t i = IndexOf(value);
    if (i >= 0)
        RemoveEntry(i);
}

int32_t CDS_Priority::Extreme(int direction) const
{
    // The strict comparisons keep the earliest of equals: priorities 5, 2, 2 with direction -1
    // give index 1. With no entries the result is still 0, so callers check m_count first.
    int32_t b = 0;
    for (int32_t i = 1; i < m_count; ++i) {
        int c = RValue_Compare(&m_priorities[i], &m_priorities[b], false, g_DsPrecision);
        if ((direction < 0 && c < 0) || (direction > 0 && c > 0))
            b = i;
    }
    return b;
}

void CDS_Priority::DeleteExtreme(RValue* out, int direction)
{
    RValue_Release(out);
    DsSlot_SetZero(out);
    if (m_count == 0)
        return;
    int32_t b = Extreme(direction);
    RValue* value = &m_values[b];
    if (RValue_Kind(value) == VALUE_PTR && (value->flags & RVALUE_FLAG_OWNED)) {
        // An owned pointer leaves with the value handed out, so removing the entry cannot delete it.
        *out = *value;
        DsSlot_SetZero(value);
    } else {
        RValue_Assign(out, value);
    }
    RemoveEntry(b);
}

void CDS_Priority::DeleteMin(RValue* out)
{
    DeleteExtreme(out, -1);
}

void CDS_Priority::DeleteMax(RValue* out)
{
    DeleteExtreme(out, 1);
}

// The pointer is to a slot inside the queue, so use it before the next add, removal or clear.
RValue* CDS_Priority::FindMin()
{
    return m_count ? &m_values[Extreme(-1)] : nullptr;
}

RValue* CDS_Priority::FindMax()
{
    return m_count ? &m_values[Extreme(1)] : nullptr;
}

void CDS_Priority::Clear()
{
    m_count = 0;
    // The release needs the old capacities, so they are zeroed only afterwards, and the arrays are
    // freed last.
    DsSlots_ReleaseRange(m_values, m_valueCapacity);
    DsSlots_ReleaseRange(m_priorities, m_priorityCapacity);
    m_valueCapacity = m_priorityCapacity = 0;
    DsSlots_Free(m_values);
    DsSlots_Free(m_priorities);
    m_values = m_priorities = nullptr;
    DetachProxy();
}

void CDS_Priority::Copy(const CDS_Priority* source)
{
    if (!DsCopy_Begin(this, source))
        return;
    m_count = source->m_count;
    // Copied by capacity, not by count, so the slots past the last entry come along and the
    // capacities match the source.
    CopySlots(&m_values, &m_valueCapacity, source->m_values, source->m_valueCapacity);
    CopySlots(&m_priorities, &m_priorityCapacity, source->m_priorities, source->m_priorityCapacity);
}

void CDS_Priority::VisitHeld(DsValueVisitor visit, void* context)
{
    for (int32_t i = 0; i < m_valueCapacity; ++i)
        visit(&m_values[i], context);
    for (int32_t i = 0; i < m_priorityCapacity; ++i)
        visit(&m_priorities[i], context);
}
