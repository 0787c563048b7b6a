// Saved globals: the global variables' values and declared flags in a save buffer.
#pragma once
#include <cstdint>

class IBuffer;

// n = the loader's global count, n values (ids 100000 on), m = the declared-flag count, m flags.
void Variable_Global_Save(IBuffer* buffer);
// False, changing nothing, for another global count or a damaged stream.
bool Variable_Global_Load(IBuffer* buffer);
// Reads the block as Variable_Global_Load does and keeps nothing, raising nothing.
constexpr int32_t GLOBAL_SAVE_OK = 0;
constexpr int32_t GLOBAL_SAVE_DAMAGED = 1;
constexpr int32_t GLOBAL_SAVE_OTHER_FORMAT = 2;
int32_t GlobalSave_Check(IBuffer* buffer);
