// What the runner calls to register, start, step and end this folder's part of the game: the rows of
// its builtin families, its builtin variables, the collision pass of the step and the uncaught end of
// the process. The runner's own rows of the game and resource families are declared with the
// families' builtins, which it enters between this folder's rows.
#pragma once

#include "instance/game_builtins.h"
#include "instance/object_builtins.h"
#include "instance/path_builtins.h"

class ZyQSLException;

// alarm_set and alarm_get: the miscellaneous family's rows after the GIF rows.
void AlarmBuiltins_Register();
// game_set_speed and game_get_speed: the family's rows after the date rows, before extension_get_string.
void GameSpeedBuiltins_Register();

// event_inherited, event_perform, event_user and event_perform_object: the first rows of the "Misc.."
// group, before the runner's external calls.
void EventBuiltins_Register();

// method, method_get_index and method_get_self: the maths family's rows between zyAsm and is_method.
void MethodBuiltins_Register();

// variable_global_exists to variable_struct_remove: the miscellaneous family's rows after alarm_get,
// before the collector's.
void VariableBuiltins_Register();

// Enter the family into the builtin function table in its order: the rows up to mp_grid_path, then (after
// draw/'s mp_grid_draw row) the rows from mp_grid_to_ds_grid to instance_activate_region, then (after the
// runner's room and game requests and its saved-game rows) the rows from transition_define on:
// transitions, sleep, the scheduler and the shape tests.
void Game_RegisterFunctions();
void Game_RegisterQueryFunctions();
void Game_RegisterTransitionAndShapeFunctions();

// The runtime entries' rows of this folder, each between object/'s: "@@GetInstance@@" after "@@Global@@",
// "@@NewQSLObject@@" after "@@NewObject@@".
void ConstructEntries_RegisterInstanceEntry();
void ConstructEntries_RegisterConstructEntry();

// Builtin variables over an instance's own fields, handed to the builtin variable table by name.
void Instance_ProvideVariables();

// The collision event pass of the step: candidate pairs from the tree, then the events of the pairs
// that really collide, with solid instances moved back.
void HandleCollision();
// Frees the pair list (shutdown).
void Collision_FreePairList();

// The uncaught end of the process, for a script exception that no handler caught: the installed
// handler's exit code, or the report and exit code 1.
[[noreturn]] void HandleUncaughtException(const ZyQSLException& exception);
