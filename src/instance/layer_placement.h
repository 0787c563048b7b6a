// Placing instances on a room's layers: an instance joins the layer it names or a dynamic layer of its
// depth, and its element moves within its layer as it is deactivated and activated.
#pragma once
#include <cstdint>

#include "room_record/layer_manager.h"

class CInstance;
class CRoom;

namespace CLayerManager {
// Links the element into the layer (instances first, an active instance's element before the other
// kinds; at the end when asked) and enters it in the room's maps.
void InsertElement(CRoom* room, CLayer* layer, CLayerElementBase* element, bool atEnd);
// An instance on no layer goes to the layer it names, else to a dynamic layer of its depth (made
// when none); nothing while layers are off.
void AddInstance(CRoom* room, CInstance* instance);
// Places an instance that is on no layer: an instance element (the one the room's data made for its
// id, else a new one), its layer id, flag and the layer's depth.
void AddInstanceToLayer(CRoom* room, CLayer* layer, CInstance* instance);
// The instance's element goes last in its layer when deactivated, first otherwise.
void UpdateInstanceActivation(CRoom* room, CInstance* instance);
} // namespace CLayerManager
