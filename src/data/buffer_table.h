// The table of byte buffers that scripts name by id: reservation, creation, lookup and release.
#pragma once
#include <cstdint>

#include "core/rvalue.h"

class IBuffer;

// The lowest empty slot, marked reserved, under "Buffer_Alloc"; the table grows (32 slots, then
// doubling) when none is empty. A reserved slot reads as empty until its buffer is stored.
int32_t Buffer_ReserveIndex();
// A zero-filled buffer of the kind in a new slot; an unknown kind raises and leaves no slot taken.
int32_t Buffer_New(int32_t size, int32_t type, int32_t alignment);
// A buffer over the bytes (kinds other than fast: in place, owned when owns is set; fast: copied, the
// position left at the end, the bytes freed when owned); usedSize is the length.
int32_t Buffer_CreateFromData(uint8_t* bytes, int32_t length, bool owns, int32_t type, int32_t alignment);
// Stores a finished buffer (made with Buffer_Make) in a new slot and returns its id.
int32_t Buffer_Adopt(IBuffer* buffer);
// A buffer of the kind on the memory manager (Buffer_Fast for kind fast), or null for an unknown kind;
// Buffer_Destroy ends one that never reached the table.
IBuffer* Buffer_Make(int32_t size, int32_t type, int32_t alignment);
IBuffer* Buffer_MakeEmpty();
void Buffer_Destroy(IBuffer* buffer);
// The buffer of an id, or null for ids outside the table, empty and reserved slots.
IBuffer* Buffer_Get(int32_t id);
// As Buffer_Get, raising "Illegal Buffer Index %d" before it gives null.
IBuffer* Buffer_GetOrError(int32_t id);
// Destroys the slot's buffer, if any, and empties the slot.
void Buffer_Free(int32_t id);
int32_t Buffer_CountLive();
int32_t Buffer_GetTableSize();
// At shutdown: every buffer destroyed, the table back to no slots.
void Buffer_FreeAll();

// Write on a buffer by id, for compiled code and the secure map save; a bad id raises
// "Illegal Buffer Index %d" and gives -1.
int32_t F_BufferWrite(int32_t id, int32_t type, const RValue* value);
// WriteArray of bytes on a buffer by id, for the GIF writer; a bad id raises as above and gives -1.
int32_t Buffer_WriteArrayAt(int32_t id, const void* bytes, int32_t count);
