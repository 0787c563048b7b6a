// CDS_Queue: enqueueing, dequeueing with compaction, clearing and copying queue slots.
#include "data/ds_queue.h"

CDS_Queue::~CDS_Queue()
{
    Clear();
    DsSlots_Free(m_items);
    m_items = nullptr;
}

void CDS_Queue::Enqueue(const RValue* value)
{
    DsHeldValue held(value); // the value may be a slot of this queue
    if (m_tail >= m_capacity) {
        m_items = DsSlots_Resize(m_items, m_tail + 16);
        m_capacity = m_tail + 16;
    }
    ProxyTrigger(&held.v);
    DsStoreContext context(this);
    DsSlot_Store(&m_items[m_tail], &held.v);
    ++m_tail;
}

RValue* CDS_Queue::Dequeue()
{
    if (m_head == m_tail)
        return nullptr;
    int32_t h = m_head++;
    if (h <= 15 || h < m_tail / 2)
        return &m_items[h];
    // Compact: the items move to the front, each vacated slot left the number 0, so no reference
    // (an owned pointer above all) is held twice. Slot h is never reached: tail - head <= h.
    int32_t n = m_tail - m_head;
    for (int32_t i = 0; i < n; ++i) {
        RValue_Release(&m_items[i]);
        m_items[i] = m_items[m_head + i];
        DsSlot_SetZero(&m_items[m_head + i]);
    }
    m_tail = n;
    m_head = 0;
    return &m_items[h];
}

RValue* CDS_Queue::Head()
{
    return m_head != m_tail ? &m_items[m_head] : nullptr;
}

RValue* CDS_Queue::Tail()
{
    return m_head != m_tail ? &m_items[m_tail - 1] : nullptr;
}

void CDS_Queue::Clear()
{
    m_tail = m_head = 0;
    DsSlots_ReleaseRange(m_items, m_capacity);
    m_capacity = 0;
    DetachProxy();
}

void CDS_Queue::Copy(const CDS_Queue* source)
{
    if (source == this)
        return;
    if (!source) {
        Clear();
        return;
    }
    DsSlots_ReleaseRange(m_items, m_capacity);
    m_items = DsSlots_Resize(m_items, source->m_capacity);
    m_tail = source->m_tail;
    m_head = source->m_head;
    m_capacity = source->m_capacity;
    ProxyFrom(source);
    DsStoreContext context(this);
    for (int32_t i = 0; i < m_capacity; ++i)
        DsSlot_Store(&m_items[i], &source->m_items[i]);
}

void CDS_Queue::VisitHeld(DsValueVisitor visit, void* context)
{
    for (int32_t i = 0; i < m_capacity; ++i)
        visit(&m_items[i], context);
}
