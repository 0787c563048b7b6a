// Bytecode data types and their operand sizes.
#pragma once
#include <cstdint>

// Operand bytes of data type 0 (double), 1 (float), 2 (int), 3 (int64), 4 (bool), 5 (variable),
// 6 (string); 0 for any other type.
int32_t Code_GetTypeSize(int32_t type);
