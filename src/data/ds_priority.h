// CDS_Priority: the ds_priority container, values paired with priorities, minimum and maximum by scan.
#pragma once
#include <cstdint>

#include "data/ds_container.h"

class CDS_Priority : public CDS_Container {
public:
    CDS_Priority() : CDS_Container(DS_KIND_PRIORITY) {}
    ~CDS_Priority() override;

    void Add(const RValue* value, const RValue* priority);
    // These act on the lowest entry whose value compares equal.
    void ChangePriority(const RValue* value, const RValue* priority);
    RValue* FindPriority(const RValue* value);
    void DeleteValue(const RValue* value);
    // out becomes the number 0, then, unless empty, a copy of the value removed.
    void DeleteMin(RValue* out);
    void DeleteMax(RValue* out);
    RValue* FindMin();
    RValue* FindMax();
    bool Empty() const { return m_count == 0; }
    int32_t Size() const { return m_count; }
    void Clear();
    void Copy(const CDS_Priority* source);

    // The ds text: a new memory-manager hex text for the caller; Read replaces the contents and is
    // false, leaving them, for a text it does not accept.
    void Write(char** out);
    bool Read(const char* text, bool legacy);

    void VisitHeld(DsValueVisitor visit, void* context) override;

    int32_t m_count = 0;
    int32_t m_valueCapacity = 0;
    RValue* m_values = nullptr;
    int32_t m_priorityCapacity = 0;
    RValue* m_priorities = nullptr;

private:
    int32_t IndexOf(const RValue* value) const;
    // The entry with the lowest (direction -1) or highest (+1) priority, the lowest index among equals.
    int32_t Extreme(int direction) const;
    void RemoveEntry(int32_t index);
    void DeleteExtreme(RValue* out, int direction);
};
