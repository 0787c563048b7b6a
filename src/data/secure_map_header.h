// The machine-bound header of secure map files: 80 lower-case hex characters built from the machine id.
#pragma once
#include <cstdint>

constexpr int32_t SECURE_HEADER_SIZE = 80;

// The fixed choices of the header: the offset that picks the split character, and the bytes the split
// character is combined with at an odd or an even split position. Saving and loading share them.
constexpr uint32_t SECURE_HEADER_OFFSET = 11;
constexpr uint8_t SECURE_HEADER_ODD_BYTE = 0x5A;
constexpr uint8_t SECURE_HEADER_EVEN_BYTE = 0xA7;

// The header for this machine in out (81 bytes, NUL-ended).
void SecureHeader_Build(char out[SECURE_HEADER_SIZE + 1]);
// The header for a given machine identifier; an empty one counts as missing.
void SecureHeader_BuildFor(const char* machineId, char out[SECURE_HEADER_SIZE + 1]);
