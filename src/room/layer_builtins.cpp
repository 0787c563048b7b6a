// The layer family's registration, the target room, and the lookups every layer builtin shares.
#include "room/layer_builtins.h"

#include "core/builtin_record.h"
#include "room/layer_builtin_support.h"
#include "room/room_setup.h"
#include "room_record/room.h"
#include "room/room_table.h"
#include "room/tilemap.h"
#include "script/runtime_error.h"

// Keeps the room index that the layer builtins aim at, along with the lookups and error helpers
// they share, and starts the registration of the whole family. A builtin resolves its room through
// this index, then finds a layer by id or name, or an element by id. The index is global state:
// once a script sets it, later calls go on using it until it is set again.
int32_t g_LayerTargetRoomIndex = -1;

int32_t Layer_GetTargetRoomIndex()
{
    return g_LayerTargetRoomIndex;
}

void Layer_SetTargetRoomIndex(int32_t index)
{
    g_LayerTargetRoomIndex = index;
}

CRoom* CLayerManager::GetTargetRoom()
{
    // An index for which Room_Data gives no room falls through to the running room, so a bad index
    // alone does not produce null; only a null g_RunRoom does.
    if (g_LayerTargetRoomIndex != -1)
        if (CRoom* room = Room_Data(g_LayerTargetRoomIndex))
            return room;
    return g_RunRoom;
}

const char* LayerBuiltin_Name()
{
    // With no current builtin record, a fixed name still gives the message something to print.
    return g_CurrentBuiltin ? g_CurrentBuiltin->name : "layer builtin";
}

void LayerBuiltin_WrongCount()
{
    RaiseError("%s() - wrong number of arguments", LayerBuiltin_Name());
}

void LayerBuiltin_WrongCountAs(LayerCountMessage style)
{
    if (style == LAYER_COUNT_QUOTED)
        RaiseError("\"%s\"() - wrong number of arguments", LayerBuiltin_Name());
    else
        LayerBuiltin_WrongCount();
}

uint32_t LayerBuiltin_ReadColour(const RValue* args, int index)
{
    return static_cast<uint32_t>(ZyGetInt32(args, index));
}

CLayer* LayerBuiltin_Layer(CRoom* room, const RValue* value)
{
    if (!room)
        return nullptr;
    // The kind decides the lookup: the string "12" is searched as a name, while the number 12 is
    // searched as an id.
    if (RValue_Kind(value) == VALUE_STRING)
        return CLayerManager::GetLayerFromName(room, value->str ? value->str->text : nullptr);
    return CLayerManager::GetLayerFromID(room, ZyGetInt32(value, 0));
}


CLayerElementBase* LayerBuiltin_FirstWithId(const CLayer* layer, int32_t id)
{
    for (CLayerElementBase* e = layer ? layer->first : nullptr; e; e = e->next)
        if (e->id == id)
            return e;
    return nullptr;
}

int32_t LayerBuiltin_AddElement(CRoom* room, CLayer* layer, CLayerElementBase* element)
{
    int32_t id = CLayerManager::AddElement(room, layer, element, room == g_RunRoom);
    // A layer being removed takes nothing: the record goes back to its pool.
    if (id < 0)
        CLayerManager::FreeElement(element);
    return id;
}

void Layer_RegisterFunctions()
{
    // The general and query files each register in two parts, so that their background and
    // instance queries land between other groups.
    LayerGeneral_RegisterFunctions();
    LayerQuery_RegisterFunctions();
    LayerGeneral_RegisterBackgroundQueries();
    LayerBackground_RegisterFunctions();
    LayerSprite_RegisterFunctions();
    Tilemap_RegisterFunctions();
    LayerTile_RegisterFunctions();
    LayerQuery_RegisterInstanceQuery();
    LayerSequence_RegisterFunctions();
}
