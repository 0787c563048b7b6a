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
    // Compact: each item is copied to the front, and the slot it left keeps its copy (the queue text
    // shows them), except an owned pointer, which moves and leaves the number 0 so that nothing owns
    // it twice. Slot h is never reached, nor any source slot: tail - head <= h < head.
    int32_t n = m_tail - m_head;
    DsStoreContext context(this);
    for (int32_t i = 0; i < n; ++i) {
        RValue* from = &m_items[m_head + i];
        if (RValue_Kind(from) == VALUE_PTR && (from->flags & RVALUE_FLAG_OWNED)) {
            RValue_Release(&m_items[i]);
            m_items[i] = *from;
            DsSlot_SetZero(from);
        } else {
            DsSlot_Store(&m_items[i], from);
        }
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
    if (!DsCopy_Begin(this, source))
        return;
    CopySlots(&m_items, &m_capacity, source->m_items, source->m_capacity);
    m_tail = source->m_tail;
    m_head = source->m_head;
}

void CDS_Queue::VisitHeld(DsValueVisitor visit, void* context)
{
    for (int32_t i = 0; i < m_capacity; ++i)
        visit(&m_items[i], context);
}
