// CRC-32 (reflected polynomial 0xEDB88320) without the final inversion: checksums and string hashes.
#pragma once
#include <cstdint>

// The table is built at compile time; InitTable only marks it ready for start-up's sake.
void CRC32_InitTable();
bool CRC32_IsReady();
bool CRC32_SelfCheck();

// Every entry point starts from 0xFFFFFFFF and returns the register as it stands,
// so results are the complement of the usual CRC-32 value.
uint32_t CRC32_Buffer(const void* data, int length);
uint32_t CRC32_BufferFrom(const void* data, int length, uint32_t start);
uint32_t CRC32_String(const char* text);
uint32_t CRC32_StringFrom(const char* text, uint32_t start);
uint32_t CRC32_Int32(int32_t value);
uint32_t CRC32_Int64(int64_t value);
