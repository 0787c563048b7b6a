// CDS_Queue: the ds_queue container, first in, first out, on one array with a moving head.
#pragma once
#include <cstdint>

#include "data/ds_container.h"

class CDS_Queue : public CDS_Container {
public:
    CDS_Queue() : CDS_Container(DS_KIND_QUEUE) {}
    ~CDS_Queue() override;

    void Enqueue(const RValue* value);
    // The slot of the item leaving, valid until the next enqueue; null when empty.
    RValue* Dequeue();
    RValue* Head();
    RValue* Tail();
    bool Empty() const { return m_head == m_tail; }
    int32_t Size() const { return m_tail - m_head; }
    // Releases every slot and starts over; the array is kept for reuse.
    void Clear();
    void Copy(const CDS_Queue* source);

    // The ds text: a new memory-manager hex text for the caller; Read replaces the contents and is
    // false, leaving them, for a text it does not accept.
    void Write(char** out);
    bool Read(const char* text, bool legacy);

    void VisitHeld(DsValueVisitor visit, void* context) override;

    int32_t m_tail = 0;
    int32_t m_head = 0;
    int32_t m_capacity = 0;
    RValue* m_items = nullptr;
};
