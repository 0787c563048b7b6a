// The variable-name entries: the game's own names with ids from 100000 in order, then the builtins (-1).
#include "game/variable_names.h"

namespace {
// Gives each of the game's own names a position counted from 0, used below to work out its
// starting id. The builtins are left out on purpose: they start at -1 and need no position. A name
// that stands twice in the two lists stops the build here, as an enumerator cannot be defined
// twice.
enum GameVariablePosition : int32_t {
// The comma belongs to the macro because the lists put nothing between their items; it also lets
// POSITION_COUNT follow directly.
#define GAME_VARIABLE_POSITION(name) POSITION_##name,
    // Script variables come first, so SaveCreate is 0, SaveLoad 1 and scr_savegame 4, and the
    // other names carry on where they end. POSITION_COUNT then equals the number of names in both
    // lists.
    GAME_SCRIPT_VARIABLES(GAME_VARIABLE_POSITION) GAME_OWN_VARIABLES(GAME_VARIABLE_POSITION)
#undef GAME_VARIABLE_POSITION
    POSITION_COUNT
};
} // namespace

// Builds the entry from the list item alone: the text is the name as spelled in the list, and the
// id is 100000 plus its position, so scr_savegame starts with "scr_savegame" and 100004. The entry
// is not const, since the load later puts the runner's id in place of this one.
#define GAME_VARIABLE_DEFINE(name) VariableNameEntry g_var_##name = {#name, 100000 + POSITION_##name};
// Only the two lists that feed the enum can be expanded with this macro; a builtin has no
// POSITION_ constant and would not compile, which is why it gets a macro of its own.
GAME_SCRIPT_VARIABLES(GAME_VARIABLE_DEFINE)
GAME_OWN_VARIABLES(GAME_VARIABLE_DEFINE)
#undef GAME_VARIABLE_DEFINE
#define GAME_BUILTIN_VARIABLE_DEFINE(name) VariableNameEntry g_var_##name = {#name, -1};
GAME_BUILTIN_VARIABLES(GAME_BUILTIN_VARIABLE_DEFINE)
#undef GAME_BUILTIN_VARIABLE_DEFINE

const int32_t g_GameVariableCount = POSITION_COUNT;

// Stores the address, not a copy, so an id bound through the table is the one that code using the
// g_var_ entry sees.
#define GAME_VARIABLE_LIST(name) &g_var_##name,
// Keeps the same list order as the enum, so until the load binds the ids, the entry at index i
// below g_GameVariableCount has id 100000 + i. The builtins start at index g_GameVariableCount, so
// a loop up to that count leaves them out, while a walk to the closing nullptr takes them in.
// Changing the order here without changing the enum would break that match.
VariableNameEntry* g_GameVariableNames[] = {GAME_SCRIPT_VARIABLES(GAME_VARIABLE_LIST) GAME_OWN_VARIABLES(
    GAME_VARIABLE_LIST) GAME_BUILTIN_VARIABLES(GAME_VARIABLE_LIST) nullptr};
#undef GAME_VARIABLE_LIST
