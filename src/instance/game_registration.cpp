// The game builtin family in its order, with the argument counts it records; the runner registers
// mp_grid_draw and its own room and game requests and saved-game rows between the parts.
#include "instance/collision_builtins.h"
#include "instance/game_builtins.h"
#include "instance/instance_setup.h"
#include "instance/lifetime_builtins.h"

#include "script/builtin_table.h"

// Fills the script function table with the game builtins, each row tying a script name to a C++
// handler and an argument count. The rows are split over three functions because the caller adds
// rows of its own between them, so the functions have to run in the order they stand here for the
// table to keep its order. Nothing is computed or kept in this code; the handlers come from the
// included headers and read their arguments themselves by index. A recorded count therefore does
// not limit what a handler reads, and a few rows differ from their handler on purpose.
void Game_RegisterFunctions()
{
    Code_Function_Add("move_random", F_MoveRandom, 2, false);
    // The place_ handlers that test for collisions are not declared in game_builtins.h, yet their
    // rows stand among the movement rows because position in the table follows the family's order,
    // not the header.
    Code_Function_Add("place_free", F_PlaceFree, 2, false);
    // Recorded as 2 though the builtin reads an optional third argument.
    Code_Function_Add("place_empty", F_PlaceEmpty, 2, false);
    Code_Function_Add("place_meeting", F_PlaceMeeting, 3, false);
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
    // The _object forms record the same counts as their plain forms: 4 for a step, and 5 or 6 for
    // a linear or potential path. A change to one form's arguments usually concerns its partner
    // too.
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
    // Cell rows record 3 arguments and rectangle rows 5, since a rectangle names two corners where
    // a cell names one.
    Code_Function_Add("mp_grid_clear_cell", F_MpGridClearCell, 3, false);
    Code_Function_Add("mp_grid_clear_rectangle", F_MpGridClearRectangle, 5, false);
    Code_Function_Add("mp_grid_add_cell", F_MpGridAddCell, 3, false);
    Code_Function_Add("mp_grid_get_cell", F_MpGridGetCell, 3, false);
    Code_Function_Add("mp_grid_add_rectangle", F_MpGridAddRectangle, 5, false);
    Code_Function_Add("mp_grid_add_instances", F_MpGridAddInstances, 3, false);
    Code_Function_Add("mp_grid_path", F_MpGridPath, 7, false);
}

// Second part, starting with the grid row that follows the caller's own additions, then the
// collision queries and the instance and position builtins.
void Game_RegisterQueryFunctions()
{
    // Recorded as 1 though the builtin reads two arguments.
    Code_Function_Add("mp_grid_to_ds_grid", F_MpGridToDsGrid, 1, false);
    // Each collision_ query is followed by its _list form, which records two arguments more: 5 and
    // 7 for a point, 6 and 8 for a circle, 7 and 9 for a rectangle, ellipse or line.
    Code_Function_Add("collision_point", F_CollisionPoint, 5, false);
    Code_Function_Add("collision_point_list", F_CollisionPointList, 7, false);
    Code_Function_Add("collision_rectangle", F_CollisionRectangle, 7, false);
    Code_Function_Add("collision_rectangle_list", F_CollisionRectangleList, 9, false);
    Code_Function_Add("collision_circle", F_CollisionCircle, 6, false);
    Code_Function_Add("collision_circle_list", F_CollisionCircleList, 8, false);
    Code_Function_Add("collision_ellipse", F_CollisionEllipse, 7, false);
    Code_Function_Add("collision_ellipse_list", F_CollisionEllipseList, 9, false);
    Code_Function_Add("collision_line", F_CollisionLine, 7, false);
    Code_Function_Add("collision_line_list", F_CollisionLineList, 9, false);
    Code_Function_Add("instance_find", F_InstanceFind, 2, false);
    // Some handlers carry a Builtin suffix that the script name lacks. Scripts see just the
    // string, so a handler can be renamed freely while the string must stay.
    Code_Function_Add("instance_exists", F_InstanceExistsBuiltin, 1, false);
    Code_Function_Add("instance_number", F_InstanceNumberBuiltin, 1, false);
    Code_Function_Add("instance_position", F_InstancePosition, 3, false);
    // Recorded as 4 though the builtin reads five arguments.
    Code_Function_Add("instance_position_list", F_InstancePositionList, 4, false);
    Code_Function_Add("instance_nearest", F_InstanceNearest, 3, false);
    Code_Function_Add("instance_furthest", F_InstanceFurthest, 3, false);
    Code_Function_Add("instance_place", F_InstancePlace, 3, false);
    Code_Function_Add("instance_place_list", F_InstancePlaceList, 5, false);
    Code_Function_Add("instance_create_depth", F_InstanceCreateDepth, 4, false);
    Code_Function_Add("instance_create_layer", F_InstanceCreateLayer, 4, false);
    Code_Function_Add("instance_copy", F_InstanceCopy, 1, false);
    Code_Function_Add("instance_change", F_InstanceChange, 2, false);
    // The one row with a negative count: -1 cannot be a number of arguments, so no fixed count is
    // recorded for instance_destroy.
    Code_Function_Add("instance_destroy", F_InstanceDestroyBuiltin, -1, false);
    Code_Function_Add("position_empty", F_PositionEmpty, 2, false);
    Code_Function_Add("position_meeting", F_PositionMeetingBuiltin, 3, false);
    Code_Function_Add("position_destroy", F_PositionDestroy, 2, false);
    Code_Function_Add("position_change", F_PositionChange, 4, false);
    // Answers through GV_InstanceId, the getter of the instance_id variable, so a change there
    // shows in both.
    Code_Function_Add("instance_id_get", F_InstanceIdGet, 1, false);
    Code_Function_Add("instance_deactivate_all", F_InstanceDeactivateAll, 1, false);
    Code_Function_Add("instance_deactivate_object", F_InstanceDeactivateObject, 1, false);
    // Deactivating records one argument more than activating in the region form (6 against 5) and
    // the all form (1 against 0); the object forms both record 1.
    Code_Function_Add("instance_deactivate_region", F_InstanceDeactivateRegion, 6, false);
    Code_Function_Add("instance_activate_all", F_InstanceActivateAll, 0, false);
    Code_Function_Add("instance_activate_object", F_InstanceActivateObject, 1, false);
    Code_Function_Add("instance_activate_region", F_InstanceActivateRegion, 5, false);
}

// Last part: entries kept for old games, sleep, and the geometry tests of geometry.cpp.
void Game_RegisterTransitionAndShapeFunctions()
{
    // Both transition handlers ignore their arguments and answer -1. The rows must stay so that
    // old scripts naming these functions still find them.
    Code_Function_Add("transition_define", F_TransitionDefine, 2, false);
    Code_Function_Add("transition_exists", F_TransitionExists, 1, false);
    Code_Function_Add("sleep", F_Sleep, 1, false);
    // The setter stores nothing and the getter answers -1, so a value set here cannot be read
    // back.
    Code_Function_Add("scheduler_resolution_set", F_SchedulerResolutionSet, 1, false);
    Code_Function_Add("scheduler_resolution_get", F_SchedulerResolutionGet, 0, false);
    // The counts add up the coordinates of the two shapes: 2 for a point, 4 for a rectangle, 6 for
    // a triangle, 3 for a circle. A rectangle against a triangle gives 4 + 6 = 10, which is also
    // how many arguments its handler's loop reads, so row and loop must change together.
    Code_Function_Add("point_in_rectangle", F_PointInRectangle, 6, false);
    Code_Function_Add("point_in_triangle", F_PointInTriangle, 8, false);
    Code_Function_Add("point_in_circle", F_PointInCircle, 5, false);
    Code_Function_Add("rectangle_in_rectangle", F_RectangleInRectangle, 8, false);
    Code_Function_Add("rectangle_in_triangle", F_RectangleInTriangle, 10, false);
    Code_Function_Add("rectangle_in_circle", F_RectangleInCircle, 7, false);
}
