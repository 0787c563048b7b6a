// Instances entering and leaving a room's lists, as instance creation, instance_copy and the pending
// removal ask; the rest of the room's list operations are room/'s. With it, the other places of an
// instance in the room: its lists' links, the changes a step queues, the carry list, the collision tree
// and its layer.
#pragma once
#include <cstdint>

#include "instance/carry_list.h"
#include "instance/collision_tree.h"
#include "instance/instance_chain.h"
#include "instance/layer_placement.h"
#include "instance/pending_instances.h"

class CInstance;
class CRoom;
struct CLayer;

// Every instance a room makes is the collector's once the game has its root container: it frees the
// instance once the room drops the root.
CInstance* RoomEntry_NewInstance(float x, float y, int32_t id, int32_t objectIndex);
// A new instance with the next instance id: a collector root, placed by depth in the active list,
// in the id map, on a layer and in the collision tree.
CInstance* RoomEntry_AddInstance(CRoom* room, int32_t objectIndex, float x, float y);
CInstance* RoomEntry_AddInstanceAtDepth(CRoom* room, int32_t depth, int32_t objectIndex, float x, float y);
// On the given layer at its depth; a null layer gives null and uses no id.
CInstance* RoomEntry_CreateInstanceOnLayer(CRoom* room, CLayer* layer, int32_t objectIndex, float x, float y);
// Enters an instance made elsewhere, as RoomEntry_AddInstance does after making it.
void RoomEntry_LinkInstance(CRoom* room, CInstance* instance);
// Unlinks the instance from whichever list holds it and drops it as a root; nothing else.
void RoomEntry_RemoveInstance(CRoom* room, CInstance* instance);
