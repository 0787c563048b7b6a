// The function-reference entries, unresolved (0) until the load binds each name.
#include "game/function_refs.h"

#define GAME_FUNCTION_REF_DEFINE(entry, name) FunctionRefEntry g_fn_##entry = {name, 0};
GAME_FUNCTION_REFS(GAME_FUNCTION_REF_DEFINE)
#undef GAME_FUNCTION_REF_DEFINE

#define GAME_FUNCTION_REF_LIST(entry, name) &g_fn_##entry,
FunctionRefEntry* g_GameFunctionRefs[] = {GAME_FUNCTION_REFS(GAME_FUNCTION_REF_LIST) nullptr};
#undef GAME_FUNCTION_REF_LIST
