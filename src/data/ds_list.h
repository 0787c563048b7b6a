// CDS_List: the ds_list container, a growable array of script values.
#pragma once
#include <cstdint>

#include "data/ds_container.h"

// Set positions from here on store nothing: the slots alone would take gigabytes.
constexpr int32_t DS_LIST_MAX_POSITION = 1 << 26;

class CDS_List : public CDS_SlotArray {
public:
    CDS_List() : CDS_SlotArray(DS_KIND_LIST) {}
    ~CDS_List() override;

    void Add(const RValue* value);
    // index in [0, count]; anything else does nothing.
    void Insert(int32_t index, const RValue* value);
    // Grows the list to include index; a negative index, or one of DS_LIST_MAX_POSITION or more, raises
    // and stores nothing. old, when given, gets the previous value.
    RValue* Set(int32_t index, const RValue* value, RValue* old);
    void Replace(int32_t index, const RValue* value);
    void Delete(int32_t index);
    int32_t FindIndex(const RValue* value) const;
    // The slot of an item, valid until the next store; null outside [0, count).
    RValue* GetItem(int32_t index);
    void Sort(bool ascending);
    void Shuffle();
    // Destroys marked nested maps and lists, releases every item; keeps the array.
    void Clear() override;
    void Copy(const CDS_List* source) { CopySlotsFrom(source); }

    // The ds text: a new memory-manager hex text for the caller; Read replaces the contents and is
    // false, leaving them, for a text it does not accept.
    void Write(char** out);
    bool Read(const char* text, bool legacy);

private:
    void Reserve(int32_t capacity);
    void Store(int32_t index, const RValue* value);
};

// The C library qsort over values by RValue_Compare at the ds precision; sign -1 sorts descending.
void DsValues_Sort(RValue* values, int64_t count, int sign);
