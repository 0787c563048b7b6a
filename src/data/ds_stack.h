// CDS_Stack: the ds_stack container, last in, first out.
#pragma once
#include <cstdint>

#include "data/ds_container.h"

class CDS_Stack : public CDS_SlotArray {
public:
    CDS_Stack() : CDS_SlotArray(DS_KIND_STACK) {}
    ~CDS_Stack() override;

    void Push(const RValue* value);
    // The former top's slot, valid until the next push; null when empty.
    RValue* Pop();
    RValue* Top();
    bool Empty() const { return m_count == 0; }
    void Clear() override;
    void Copy(const CDS_Stack* source) { CopySlotsFrom(source); }

    // The ds text: a new memory-manager hex text for the caller; Read replaces the contents and is
    // false, leaving them, for a text it does not accept.
    void Write(char** out);
    bool Read(const char* text, bool legacy);
};
