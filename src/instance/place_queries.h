// The place queries and moves that motion builtins, planners and grids ask of the collision
// system: is a place free for the caller, and moving to contact, out of contact or bouncing.
#pragma once
#include <cstdint>

class CInstance;

// True when no instance of the target (object, instance id or all) would meet the caller at (x, y).
bool Collision_PlaceEmpty(CInstance* caller, int32_t target, float x, float y);
// True when no solid instance would meet the caller at (x, y).
bool Collision_PlaceFree(CInstance* caller, float x, float y);
// True when an instance of the target would meet the caller at (x, y).
bool Collision_PlaceMeeting(CInstance* caller, int32_t target, float x, float y);
// The instance's collision shape meets the rectangle (corners in any order).
bool Instance_CollisionRectangle(CInstance* instance, bool precise, float x1, float y1, float x2, float y2);

// Steps of one pixel along the direction while the next place is free (all: any instance, else solid).
void Motion_MoveContact(CInstance* caller, bool all, float direction, float maximum);
// Steps along the direction while the current place is not free; true when it ends free.
bool Motion_MoveOutside(CInstance* caller, bool all, float direction, float maximum);
// Reverses hspeed and vspeed (plain) or turns the direction (advanced) away from an obstacle.
void Motion_MoveBounce(CInstance* caller, bool advanced, bool all);
