// Finding a buffer of the table by the address of its bytes.
#pragma once

class IBuffer;

// The buffer whose bytes start at data, or null.
IBuffer* Buffer_FindByData(const void* data);
