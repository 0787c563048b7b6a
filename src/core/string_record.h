// RefString: the reference-counted record that string values share, and the text helpers around it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/value_thread.h"

struct RValue;

struct RefString {
    char* text;     // owned memory-manager block, may be null
    int32_t count;  // values holding the record
    int32_t length; // bytes of text without the NUL
};

// Fills a fresh record: count 1, a copy of text (null stays null).
void RefString_Init(RefString* record, const char* text);
// A new memory-manager record filled by RefString_Init.
RefString* RefString_Create(const char* text);
// A record with count 1 whose text of `length` bytes (plus the NUL, set here) lives in the same block;
// the caller fills the text. Such a text must never be resized or freed on its own.
RefString* RefString_CreateInline(size_t length);
inline bool RefString_IsInline(const RefString* record)
{
    return record->text == reinterpret_cast<const char*>(record + 1);
}
// Frees the text and the record as their last reference goes, under the string lock.
void RefString_ReleaseLast(RefString* record);

// Raising a count needs no lock: it only happens on the main thread.
inline void RefString_AddRef(RefString* record)
{
    ValueThread_CheckCountChange();
    record->count++;
}

// Gives back one reference. Counts change only on the main thread, so only the last release locks.
inline void RefString_Release(RefString* record)
{
    ValueThread_CheckCountChange();
    if (record->count > 1)
        record->count--;
    else
        RefString_ReleaseLast(record);
}

void RValue_SetString(RValue* value, const char* text);
void RValue_InitString(RValue* value, const char* text);
void RValue_SetStringRecord(RValue* value, RefString* record);

// Memory-manager blocks the caller frees; null when the result has no text.
char* String_Concat(const char* a, const char* b);
char* ZyStrDup(const char* text);
int String_BoundedLength(const void* bytes, int limit);
