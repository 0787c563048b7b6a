// Game_RegisterFunctions: the game builtin family in its order, with the argument counts it records.
#include "instance/game_builtins.h"

#include "script/builtin_table.h"

// place_free, place_empty and place_meeting (after move_random), and the collision, instance, room,
// game and geometry rows after mp_grid_to_ds_grid, join in their places once their builtins exist.
void Game_RegisterFunctions()
{
    Code_Function_Add("move_random", F_MoveRandom, 2, false);
    Code_Function_Add("place_snapped", F_PlaceSnapped, 2, false);
    Code_Function_Add("move_snap", F_MoveSnap, 2, false);
    Code_Function_Add("move_towards_point", F_MoveTowardsPoint, 3, false);
    Code_Function_Add("move_contact_solid", F_MoveContactSolid, 2, false);
    Code_Function_Add("move_contact_all", F_MoveContactAll, 2, false);
    Code_Function_Add("move_outside_solid", F_MoveOutsideSolid, 2, false);
    Code_Function_Add("move_outside_all", F_MoveOutsideAll, 2, false);
    Code_Function_Add("move_bounce_solid", F_MoveBounceSolid, 1, false);
    Code_Function_Add("move_bounce_all", F_MoveBounceAll, 1, false);
    Code_Function_Add("move_wrap", F_MoveWrap, 3, false);
    Code_Function_Add("motion_set", F_MotionSet, 2, false);
    Code_Function_Add("motion_add", F_MotionAdd, 2, false);
    Code_Function_Add("distance_to_point", F_DistanceToPoint, 2, false);
    Code_Function_Add("distance_to_object", F_DistanceToObject, 1, false);
    Code_Function_Add("path_start", F_PathStart, 4, false);
    Code_Function_Add("path_end", F_PathEnd, 0, false);
    Code_Function_Add("mp_linear_step", F_MpLinearStep, 4, false);
    Code_Function_Add("mp_linear_path", F_MpLinearPath, 5, false);
    Code_Function_Add("mp_linear_step_object", F_MpLinearStepObject, 4, false);
    Code_Function_Add("mp_linear_path_object", F_MpLinearPathObject, 5, false);
    Code_Function_Add("mp_potential_settings", F_MpPotentialSettings, 4, false);
    Code_Function_Add("mp_potential_step", F_MpPotentialStep, 4, false);
    Code_Function_Add("mp_potential_path", F_MpPotentialPath, 6, false);
    Code_Function_Add("mp_potential_step_object", F_MpPotentialStepObject, 4, false);
    Code_Function_Add("mp_potential_path_object", F_MpPotentialPathObject, 6, false);
    Code_Function_Add("mp_grid_create", F_MpGridCreate, 6, false);
    Code_Function_Add("mp_grid_destroy", F_MpGridDestroy, 1, false);
    Code_Function_Add("mp_grid_clear_all", F_MpGridClearAll, 1, false);
    Code_Function_Add("mp_grid_clear_cell", F_MpGridClearCell, 3, false);
    Code_Function_Add("mp_grid_clear_rectangle", F_MpGridClearRectangle, 5, false);
    Code_Function_Add("mp_grid_add_cell", F_MpGridAddCell, 3, false);
    Code_Function_Add("mp_grid_get_cell", F_MpGridGetCell, 3, false);
    Code_Function_Add("mp_grid_add_rectangle", F_MpGridAddRectangle, 5, false);
    Code_Function_Add("mp_grid_add_instances", F_MpGridAddInstances, 3, false);
    Code_Function_Add("mp_grid_path", F_MpGridPath, 7, false);
    Code_Function_Add("mp_grid_draw", F_MpGridDraw, 1, false);
    // Recorded as 1 though the builtin reads two arguments.
    Code_Function_Add("mp_grid_to_ds_grid", F_MpGridToDsGrid, 1, false);
}
