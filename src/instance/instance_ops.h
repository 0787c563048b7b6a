// Run-time instance operations: creation, destruction, object change and the position forms. Each
// takes effect inside the calling builtin.
#pragma once
#include <cstdint>

class CInstance;
struct CLayer;
class ZyObjectBase;

// None, silently, without a current room; an object without a definition raises an error.
CInstance* Run_InstanceCreate(int32_t objectIndex, float x, float y);
CInstance* Run_InstanceCreateDepth(int32_t objectIndex, int32_t depth, ZyObjectBase* sequenceOwner, float x, float y);
// A missing layer prints "Specified layer does not exist" on the main console.
CInstance* Run_InstanceCreateLayer(int32_t objectIndex, int32_t layerId, ZyObjectBase* sequenceOwner, float x, float y);
// A missing layer raises an error naming it.
CInstance* Run_InstanceCreateLayerByName(int32_t objectIndex, const char* layerName, ZyObjectBase* sequenceOwner,
                                         float x, float y);
// Destroy and Clean Up once per instance, then the dead mark; a non-instance raises "not an instance".
void Run_InstanceDestroy(ZyObjectBase* object);
// Marks the instance dead and counts it, without events; the marks that keep a later destroy from
// running events again are set too.
void Instance_MarkDead(CInstance* instance);
void Run_InstanceChange(ZyObjectBase* object, int32_t objectIndex, bool performEvents);
// Destroys every live active instance whose mask covers the point.
void Run_PositionDestroy(float x, float y);
void Run_PositionChange(int32_t objectIndex, bool performEvents, float x, float y);
// A sprite that does not exist raises an error naming its index; otherwise the instance takes it.
void Run_InstanceSetSprite(CInstance* instance, int32_t sprite);

// Makes sure the id counter's next id (counter + 1) is valid and free: past INT32_MAX it starts again
// above the game file's last id, skipping ids in use.
void Instance_ReserveNextId();
