// CDS_Stack: the ds_stack container, last in, first out.
#pragma once
#include <cstdint>

#include "data/ds_container.h"

class CDS_Stack : public CDS_Container {
public:
    CDS_Stack() : CDS_Container(DS_KIND_STACK) {}
    ~CDS_Stack() override;

    void Push(const RValue* value);
    // The former top's slot, valid until the next push; null when empty.
    RValue* Pop();
    RValue* Top();
    bool Empty() const { return m_count == 0; }
    int32_t Size() const { return m_count; }
    void Clear();
    void Copy(const CDS_Stack* source);

    void VisitHeld(DsValueVisitor visit, void* context) override;

    int32_t m_count = 0;
    int32_t m_capacity = 0;
    RValue* m_items = nullptr;
};
