// The UTF-16 copy of a string that the index-based string methods count positions in.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/rvalue.h"

struct RefString;

// Owned by a ptr value with the owned flag, which deletes it on release.
class C_UTF16String : public COwnedObject {
public:
    // Decodes the UTF-8 text (boundedly, stopping at a decoded 0); null is empty.
    explicit C_UTF16String(const char* text);
    ~C_UTF16String() override;
    // Copies live in memory-manager blocks.
    static void* operator new(size_t size);
    static void operator delete(void* block);
    C_UTF16String(const C_UTF16String&) = delete;
    C_UTF16String& operator=(const C_UTF16String&) = delete;

    // out becomes a new string value with the UTF-8 form of units start .. start + count - 1. A
    // surrogate that is not half of a complete pair in the range is written as a code point of its own,
    // except a high one followed by a non-low unit, which is dropped.
    void SubstringToValue(RValue* out, uint32_t start, uint32_t count) const;

    // The one-unit string of position i, made on first use and kept with the copy, so that a raw cell
    // can show it (a String object's indexed reads); null outside the copy.
    RefString* CharacterAt(uint32_t i);

    uint16_t* data; // memory-manager block of length units, null while empty
    uint32_t length;
    RefString** characters; // memory-manager block of length records, null until the first is made
};
