// Where instances are: point, rectangle, ellipse, segment and place questions asked of a target
// (an object with its descendants, an instance id, or all), answered by the collision tree or by a
// scan of the candidates, and the counting and nearest questions.
#pragma once
#include <cstdint>

class CInstance;
class CObject;
class CDS_List;

constexpr int32_t COLLISION_TARGET_ALL = -3;
constexpr int32_t COLLISION_NOONE = -4;
constexpr int32_t COLLISION_FIRST_INSTANCE_ID = 100000;

// What Collision_PrepareTree answers.
constexpr int32_t COLLISION_NOTHING = -1;
constexpr int32_t COLLISION_USE_TREE = 1;
constexpr int32_t COLLISION_SCAN = 2;

// The instances a list query found, in the order found; memory-manager storage.
struct CollisionFound {
    CInstance** items;
    int32_t count;
    int32_t capacity;
};
void CollisionFound_Add(CollisionFound* found, CInstance* instance);
void CollisionFound_Free(CollisionFound* found);

// Tree or scan for the target; the first query naming an object fills the tree with its instances.
int32_t Collision_PrepareTree(int32_t target, CObject** object);

// Single queries answer the first hit (null for none); with a list every hit is appended instead.
CInstance* Collision_Point(CInstance* caller, int32_t target, bool precise, bool notme, CollisionFound* list,
                           float x, float y);
CInstance* Collision_Rectangle(CInstance* caller, int32_t target, bool precise, bool notme, CollisionFound* list,
                               float x1, float y1, float x2, float y2);
// The ellipse inscribed in the rectangle.
CInstance* Collision_Ellipse(CInstance* caller, int32_t target, bool precise, bool notme, CollisionFound* list,
                             float x1, float y1, float x2, float y2);
CInstance* Collision_Line(CInstance* caller, int32_t target, bool precise, bool notme, CollisionFound* list,
                          float x1, float y1, float x2, float y2);
// Whether an instance of the target covers the point (precise): the tree tests the whole-number point
// (ix, iy), the scan the float point (x, y).
bool Collision_PositionMeeting(int32_t target, float x, float y, int32_t ix, int32_t iy);
// The tree visitor of that search: skips what is not a live instance of the target and stops at the
// first whose mask covers the whole-number point, precise.
bool Instance_PositionMeetingTest(CInstance* instance, void* data);
// Whether a live instance of the target (an object, an id or all) has the point inside its mask: the
// point query by scan, without a result list.
bool Run_PositionMeeting(int32_t target, float x, float y);
// Precise and without notme: the caller may be found.
CInstance* Collision_InstancePosition(int32_t target, CollisionFound* list, float x, float y);
// The instances the caller would meet at (x, y); the caller never meets itself and ends where it was.
CInstance* Collision_InstancePlace(CInstance* caller, int32_t target, CollisionFound* list, float x, float y);
bool Collision_PlaceMeeting(CInstance* caller, int32_t target, float x, float y);
// True when the caller at (x, y) meets no instance of the target; true without a room.
bool Collision_PlaceEmpty(CInstance* caller, int32_t target, float x, float y);
// True when the caller at (x, y) meets no solid instance; true without a room or a tree.
bool Collision_PlaceFree(CInstance* caller, float x, float y);
// By the squared distance to the instance's position; the first of equals wins; none for ids.
CInstance* Collision_InstanceNearest(int32_t target, float x, float y);
CInstance* Collision_InstanceFurthest(int32_t target, float x, float y);
int32_t Collision_InstanceNumber(int32_t target);
// Appends the found ids as numbers to the destination, ordered by the squared distance
// from (x, y) to each instance's position when asked, stably.
void Collision_SortIntoList(const CollisionFound* found, CDS_List* destination, bool ordered, float x, float y);
