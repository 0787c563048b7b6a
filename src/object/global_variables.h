// Global variables and the scope chain by id: reads, writes and deletion, where a cell holding an
// accessor pair calls its getter or setter.
#pragma once
#include <cstdint>

struct RValue;

// Reads leave an unset cell behind for a missing variable.
bool Variable_Global_Get(int32_t id, int32_t arrayIndex, RValue* out, bool forWrite, bool grow);
void Variable_Global_Set(int32_t id, int32_t arrayIndex, const RValue* value);
bool Variable_ScopeChain_Get(int32_t id, int32_t arrayIndex, RValue* out);
void Variable_ScopeChain_Set(int32_t id, int32_t arrayIndex, const RValue* value);
bool Variable_ScopeChain_Delete(int32_t id, int32_t arrayIndex);
