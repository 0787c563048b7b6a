// CDS_Stack: pushing, popping, clearing and copying stack slots.
#include "data/ds_stack.h"

// Keeps values in a growable slot array where m_count marks the top. Popping only lowers the
// count, so slots between m_count and m_capacity may still own values until they are overwritten
// or released.
CDS_Stack::~CDS_Stack()
{
    Clear();
}

void CDS_Stack::Push(const RValue* value)
{
    DsHeldValue held(value); // the value may be a slot of this stack
    if (m_count >= m_capacity) {
        // Growing may move the array, which would leave a value pointer into it dangling; held
        // keeps the value usable. A full stack of 16 grows to 32 slots.
        m_items = DsSlots_Resize(m_items, m_count + 16);
        m_capacity = m_count + 16;
    }
    ProxyTrigger(&held.v);
    DsStoreContext context(this);
    DsSlot_Store(&m_items[m_count], &held.v);
    ++m_count;
}

RValue* CDS_Stack::Pop()
{
    if (m_count == 0)
        return nullptr;
    return &m_items[--m_count];
}

RValue* CDS_Stack::Top()
{
    return m_count > 0 ? &m_items[m_count - 1] : nullptr;
}

void CDS_Stack::Clear()
{
    // Runs to m_capacity, not m_count, because popped slots can still own values.
    DsSlots_ReleaseRange(m_items, m_capacity);
    DsSlots_Free(m_items);
    m_items = nullptr;
    m_count = m_capacity = 0;
    DetachProxy();
}

void CDS_Stack::Copy(const CDS_Stack* source)
{
    if (source == this)
        return;
    if (!source) {
        Clear();
        return;
    }
    // Every old slot first, including those past the source's capacity.
    DsSlots_ReleaseRange(m_items, m_capacity);
    m_items = DsSlots_Resize(m_items, source->m_capacity);
    m_count = source->m_count;
    m_capacity = source->m_capacity;
    ProxyFrom(source);
    DsStoreContext context(this);
    for (int32_t i = 0; i < m_capacity; ++i)
        DsSlot_Store(&m_items[i], &source->m_items[i]);
}

void CDS_Stack::VisitHeld(DsValueVisitor visit, void* context)
{
    for (int32_t i = 0; i < m_count; ++i)
        visit(&m_items[i], context);
}
