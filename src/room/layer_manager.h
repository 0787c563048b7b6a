// The layer manager: the operations that add, move, build, clean and remove layers and elements, load and
// copy a room's layers, and the layer-script instance. The records, pools, ids and lookups are the room
// record's, and placing instances on layers is instance/'s.
#pragma once
#include <cstdint>

#include "instance/room_entry.h"
#include "room_record/layer_manager.h"

class CInstance;
class CRoom;
class IBuffer;
struct GameReader;
struct RValue;

namespace CLayerManager {
void RemoveLayer(CRoom* room, int32_t layerId);
void SetLayerDepth(CRoom* room, CLayer* layer, int32_t depth, bool merge);
// The room of the layer builtins' target room index when it names one, else the running room.
CRoom* GetTargetRoom();

// The element's new id, or -1 (absent argument, or a layer being removed).
int32_t AddElement(CRoom* room, CLayer* layer, CLayerElementBase* element, bool build);
int32_t AddElementAtDepth(CRoom* room, int32_t depth, CLayerElementBase* element, bool build, bool dynamicOnly);
void RemoveElement(CRoom* room, int32_t id, bool removeEmptyDynamicLayer, bool destroyInstance);
void RemoveElementFromLayer(CRoom* room, CLayer* layer, CLayerElementBase* element, bool destroyInstance);
void MoveElementToLayer(CRoom* room, CLayerElementBase* element, CLayer* layer);
void BuildElement(CRoom* room, CLayer* layer, CLayerElementBase* element);
// The element's sequence instance, made and started (its Create event); unbuilt when none can be made.
void BuildSequenceElement(CRoom* room, CLayerSequenceElement* element);
void CleanElement(CRoom* room, CLayerElementBase* element);
void CleanRoomLayers(CRoom* room);
void CleanRoom(CRoom* room);

// Takes the instance off its layer (its element goes back to the pool) and clears its layer id.
void RemoveInstance(CRoom* room, CInstance* instance);
// As RemoveInstance for a given layer; an emptied dynamic layer goes.
void RemoveInstanceFromLayer(CRoom* room, CLayer* layer, CInstance* instance);
// The instance element stored for the id, off the layer; no instance is touched.
void RemoveInstanceIdFromLayer(CRoom* room, CLayer* layer, int32_t instanceId);
// After a depth change: a lone instance carries its dynamic layer along a small change, otherwise it
// moves to a dynamic layer of its new depth.
void UpdateInstanceDepth(CRoom* room, CInstance* instance);
// Binds an instance element to the live instance of its id (taking the instance off any other
// element); stays unbuilt while no such instance lives.
void BuildInstanceElement(CRoom* room, CLayer* layer, CLayerElementBase* element);
// Room start: builds every element, puts the room's instances that have no element on layers, and
// moves deactivated instances' elements last.
void BuildRoom(CRoom* room);

// Reads the layer list at file offset `list` into the room definition; false after the reader's report.
bool LoadLayers(CRoom* room, GameReader* reader, int64_t list);
void CopyRoomLayers(CRoom* running, CRoom* definition);
// One saved layer record; false (the room keeps what was read so far) at the first bad value.
bool DeserialiseLayer(CRoom* room, IBuffer* buffer);

// Made on demand, used as self and other when layer scripts given by index run.
CInstance* LayerScriptInstance();
void EnsureLayerScriptInstance();
void DropLayerScriptInstance();
} // namespace CLayerManager

// Runs a layer's begin or end script (a function object, or a script index run with the layer-script
// instance) as the event type and number given; an undefined or unset script runs nothing.
void Layer_RunScript(int32_t layerId, const RValue* script, int32_t type, int32_t number);

// A string names a layer (first in list order, ignoring case); anything else is a layer id.
CLayer* LayerBuiltin_Layer(CRoom* room, const RValue* value);

// Room drawing sets the 2-D depth to the forced depth (within -16000..16000) while it is forced.
bool Layer_IsDrawDepthForced();
float Layer_GetForcedDepth();
