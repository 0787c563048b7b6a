// The builtins that ask where instances are, count and find them, and the direct entries that compiled
// game code calls with plain arguments.
#pragma once
#include <cstdint>

#include "instance/game_builtins.h"

// Place and position.
GAME_BUILTIN(F_PlaceFree);
GAME_BUILTIN(F_PlaceEmpty);
GAME_BUILTIN(F_PlaceMeeting);
GAME_BUILTIN(F_PositionEmpty);
GAME_BUILTIN(F_PositionMeetingBuiltin);
// Shapes, each with its list form.
GAME_BUILTIN(F_CollisionPoint);
GAME_BUILTIN(F_CollisionPointList);
GAME_BUILTIN(F_CollisionRectangle);
GAME_BUILTIN(F_CollisionRectangleList);
GAME_BUILTIN(F_CollisionCircle);
GAME_BUILTIN(F_CollisionCircleList);
GAME_BUILTIN(F_CollisionEllipse);
GAME_BUILTIN(F_CollisionEllipseList);
GAME_BUILTIN(F_CollisionLine);
GAME_BUILTIN(F_CollisionLineList);
// Instance queries.
GAME_BUILTIN(F_InstanceFind);
GAME_BUILTIN(F_InstanceExistsBuiltin);
GAME_BUILTIN(F_InstanceNumberBuiltin);
GAME_BUILTIN(F_InstancePosition);
GAME_BUILTIN(F_InstancePositionList);
GAME_BUILTIN(F_InstanceNearest);
GAME_BUILTIN(F_InstanceFurthest);
GAME_BUILTIN(F_InstancePlace);
GAME_BUILTIN(F_InstancePlaceList);
// Activation.
GAME_BUILTIN(F_InstanceDeactivateAll);
GAME_BUILTIN(F_InstanceDeactivateObject);
GAME_BUILTIN(F_InstanceDeactivateRegion);
GAME_BUILTIN(F_InstanceActivateAll);
GAME_BUILTIN(F_InstanceActivateObject);
GAME_BUILTIN(F_InstanceActivateRegion);

bool F_InstanceExists(CInstance* self, CInstance* other, int32_t target);
int32_t F_InstanceNumber(CInstance* self, CInstance* other, int32_t target);
bool F_PositionMeeting(CInstance* self, CInstance* other, int32_t target, float x, float y);
