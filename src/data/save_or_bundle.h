// Reading a file by the name a script gives: the save area's copy first, else the bundle's.
#pragma once
#include <cstddef>
#include <cstdint>

// The whole file, memory-manager owned; null when neither place has it or it cannot be read.
uint8_t* SaveOrBundle_Read(const char* name, int64_t* length);
// As above, and the path it was found at; false, with nothing read, when neither place has it.
bool SaveOrBundle_Find(const char* name, char* path, size_t pathSize, uint8_t** bytes, int64_t* length);
