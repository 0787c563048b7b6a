// Layer queries: the target room, layer and element lists, names, depths, element moves, the forced
// draw depth and the instance behind an instance element.
#include <cmath>

#include "core/builtin_record.h"
#include "core/console.h"
#include "core/support.h"
#include "core/text.h"
#include "instance/instance.h"
#include "instance/room_entry.h"
#include "room/layer_builtin_support.h"
#include "room/layer_builtins.h"
#include "room_record/room.h"
#include "script/builtin_table.h"
#include "script/runtime_error.h"

// Answers script questions about layers and their elements, moves elements between layers, changes
// a layer's depth and keeps the forced draw depth. The lookups go through the target room, so
// setting it changes what later calls see until it is reset. Lists are built by counting first,
// growing an array to that size and then filling it. The forced depth and its flag are only stored
// here; other code reads them through the two accessors, and nothing in these functions applies
// them.
static bool s_drawDepthForced;
// Stays 0 until layer_force_draw_depth is called, and lies between -16000 and 16000 afterwards.
static float s_forcedDepth;

bool Layer_IsDrawDepthForced()
{
    return s_drawDepthForced;
}

float Layer_GetForcedDepth()
{
    return s_forcedDepth;
}

// A new array of `count` reals, all 0, in the result.
static RefDynamicArrayOfRValue* LayerQuery_NewArray(RValue& result, int32_t count)
{
    RValue_Release(&result);
    ZyCreateArray(&result, 0);
    // A count of 0 is a success and returns the empty array. Null means that growing failed; the
    // result then already holds an array instead of the caller's -1.
    if (count > 0 && RefDynamicArrayOfRValue::Grow(result.arr, count))
        return result.arr;
    return count > 0 ? nullptr : result.arr;
}

static void LayerQuery_SetItem(RefDynamicArrayOfRValue* array, int32_t index, double value)
{
    // The index must be below the count the array was grown to. The fields are overwritten without
    // a release because the grown slots hold plain zeros.
    RValue* item = RefDynamicArrayOfRValue::ElementAt(array, index);
    item->real = value;
    item->flags = 0;
    item->kind = VALUE_REAL;
}

static void F_LayerSetTargetRoom(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // Passing -1 has the same effect as layer_reset_target_room. Another index is stored as given
    // and resolved on each lookup, where one without a room falls back to the running room.
    Layer_SetTargetRoomIndex(ZyGetInt32(args, 0));
}

static void F_LayerGetTargetRoom(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    LayerBuiltin_Real(result, Layer_GetTargetRoomIndex());
}

static void F_LayerResetTargetRoom(RValue&, CInstance*, CInstance*, int, RValue*)
{
    Layer_SetTargetRoomIndex(-1);
}

static void F_LayerGetAll(RValue& result, CInstance*, CInstance*, int argc, RValue*)
{
    LayerBuiltin_Real(result, -1.0);
    if (argc != 0)
        return RaiseErrorText("layer_get_all() - doesn't take any arguments");
    CRoom* room = CLayerManager::GetTargetRoom();
    if (!room)
        return;
    // Dynamic layers are left out, and the fill below must use the same test as this count. Three
    // layers of which one is dynamic give an array of 2, indexed by n and not by position in the
    // list.
    int32_t count = 0;
    for (const CLayer* layer = room->m_layerFirst; layer; layer = layer->next)
        count += layer->dynamic ? 0 : 1;
    RefDynamicArrayOfRValue* array = LayerQuery_NewArray(result, count);
    if (!array)
        return;
    int32_t n = 0;
    for (const CLayer* layer = room->m_layerFirst; layer; layer = layer->next)
        if (!layer->dynamic)
            LayerQuery_SetItem(array, n++, layer->id);
}

static void F_LayerGetAllElements(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerBuiltin_Real(result, -1.0);
    if (argc != 1)
        return RaiseErrorText("layer_get_all_elements() - takes one argument");
    CLayer* layer = LayerBuiltin_Layer(CLayerManager::GetTargetRoom(), &args[0]);
    if (!layer) {
        g_pLogConsole->Output("layer_get_all_elements() - can't find specified layer\n");
        return;
    }
    // Sized from the layer's stored count, not from a walk. The loop also stops at that count, so
    // a longer list cannot write past the array, and a shorter one leaves the last items 0.
    RefDynamicArrayOfRValue* array = LayerQuery_NewArray(result, layer->count);
    if (!array)
        return;
    int32_t n = 0;
    for (const CLayerElementBase* e = layer->first; e && n < layer->count; e = e->next)
        LayerQuery_SetItem(array, n++, e->id);
}

static void F_LayerGetName(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerBuiltin_Real(result, -1.0);
    if (argc != 1)
        return RaiseErrorText("layer_get_name() - takes a layer name or ID");
    CLayer* layer = LayerBuiltin_Layer(CLayerManager::GetTargetRoom(), &args[0]);
    if (!layer)
        return;
    // An unnamed layer still produces a string, while a missing layer leaves the number -1, so
    // scripts can tell the two apart by type.
    RValue_Release(&result);
    RValue_InitString(&result, layer->name ? layer->name : "");
}

static void F_LayerDepth(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerBuiltin_Real(result, -1.0);
    if (argc != 2)
        return RaiseErrorText("layer_depth() - wrong number of parameters");
    CRoom* room = CLayerManager::GetTargetRoom();
    CLayer* layer = LayerBuiltin_Layer(room, &args[0]);
    if (!layer) {
        g_pLogConsole->Output("layer_depth() - can't find specified layer\n");
        return;
    }
    int32_t depth = ZyGetInt32(args, 1);
    // Setting the depth it already has does nothing, which avoids queueing every instance on the
    // layer for no change.
    if (depth == layer->depth)
        return;
    CLayerManager::SetLayerDepth(room, layer, depth, false);
    // Instances carry their own copy of the depth, so those on this layer are brought into line
    // with it. Each is also put on the pending depth list, once even if it is already waiting
    // there.
    for (CLayerElementBase* e = layer->first; e; e = e->next) {
        if (e->kind != LAYER_ELEMENT_INSTANCE)
            continue;
        CInstance* instance = static_cast<CLayerInstanceElement*>(e)->instance;
        // An element with an id but no live instance has no depth to update.
        if (!instance)
            continue;
        instance->i_depth = static_cast<float>(depth);
        PendingInstanceList_AddOnce(&Run_PendingDepthChanges, instance);
    }
}

// The element of argument 0 for the builtins that tell the room and element misses apart.
static CLayerElementBase* LayerQuery_Element(const RValue* args, const char* name)
{
    CRoom* room = CLayerManager::GetTargetRoom();
    if (!room) {
        g_pLogConsole->Output("%s() - room is invalid\n", name);
        return nullptr;
    }
    CLayerElementBase* element = CLayerManager::GetElementFromID(room, ZyGetInt32(args, 0));
    if (!element)
        g_pLogConsole->Output("%s() - can't find specified element\n", name);
    return element;
}

static void F_LayerGetElementLayer(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerBuiltin_Real(result, -1.0);
    if (argc != 1)
        return RaiseErrorText("layer_get_element_layer() - takes a single parameter");
    CLayerElementBase* element = LayerQuery_Element(args, "layer_get_element_layer");
    if (!element)
        return;
    if (!element->layer) {
        g_pLogConsole->Output("layer_get_element_layer() - element is not on a valid layer\n");
        return;
    }
    result.real = element->layer->id;
}

static void F_LayerGetElementType(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerBuiltin_Real(result, -1.0);
    if (argc != 1)
        return RaiseErrorText("layer_get_element_type() - takes a single parameter");
    // The answer is the raw element kind, so the numbers scripts see are those of the kind
    // enumeration; renumbering it would change script results.
    if (CLayerElementBase* element = LayerQuery_Element(args, "layer_get_element_type"))
        result.real = element->kind;
}

static void F_LayerElementMove(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerBuiltin_Real(result, -1.0);
    if (argc != 2)
        return RaiseErrorText("layer_element_move() - takes two parameters");
    CLayerElementBase* element = LayerQuery_Element(args, "layer_element_move");
    if (!element)
        return;
    CRoom* room = CLayerManager::GetTargetRoom();
    // The destination is read as an id only, not as a name, and is searched in the same room the
    // element was found in, so an element cannot be moved between rooms this way.
    CLayer* layer = CLayerManager::GetLayerFromID(room, ZyGetInt32(args, 1));
    if (!layer) {
        g_pLogConsole->Output("layer_element_move() - can't find target layer\n");
        return;
    }
    // The result is still -1 after this, so a script has to query the element's layer to confirm
    // the move.
    CLayerManager::MoveElementToLayer(room, element, layer);
}

static void F_LayerForceDrawDepth(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    (void)result; // the caller's preset stays
    if (argc != 2)
        return RaiseErrorText("layer_force_draw_depth() - takes two parameters");
    // Both arguments are stored on each valid call, so switching the forcing off also replaces the
    // remembered depth.
    s_drawDepthForced = ZyGetBool(args, 0);
    // The depth passes through an integer, so a fraction does not survive, and is then clamped:
    // 300 stays 300, 20000 becomes 16000 and -20000 becomes -16000.
    float depth = static_cast<float>(ZyGetInt32(args, 1));
    s_forcedDepth = std::fmin(std::fmax(depth, -16000.0f), 16000.0f);
}

static void F_LayerIsDrawDepthForced(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    LayerBuiltin_Real(result, s_drawDepthForced ? 1.0 : 0.0);
}

static void F_LayerGetForcedDepth(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    LayerBuiltin_Real(result, s_forcedDepth);
}

static void F_LayerInstanceGetInstance(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // A miss answers -4 here, not the -1 that most of these builtins use, so callers must test for
    // that value.
    LayerBuiltin_Real(result, -4.0);
    if (argc != 1)
        return RaiseErrorText("layer_instance_get_instance() - wrong number of arguments");
    // Returns the id stored in the element without going through its instance pointer, so it also
    // answers for elements that have no live instance, such as those added to a room that is not
    // running.
    if (auto* element = LayerBuiltin_ElementOf<CLayerInstanceElement>(args, LAYER_ELEMENT_INSTANCE))
        result.real = element->instanceId;
}

void LayerQuery_RegisterFunctions()
{
    Code_Function_Add("layer_set_target_room", F_LayerSetTargetRoom, 1, false);
    Code_Function_Add("layer_get_target_room", F_LayerGetTargetRoom, 0, false);
    Code_Function_Add("layer_reset_target_room", F_LayerResetTargetRoom, 0, false);
    Code_Function_Add("layer_get_all", F_LayerGetAll, 0, false);
    Code_Function_Add("layer_get_all_elements", F_LayerGetAllElements, 1, false);
    Code_Function_Add("layer_get_name", F_LayerGetName, 1, false);
    Code_Function_Add("layer_depth", F_LayerDepth, 2, false);
    Code_Function_Add("layer_get_element_layer", F_LayerGetElementLayer, 1, false);
    Code_Function_Add("layer_get_element_type", F_LayerGetElementType, 1, false);
    Code_Function_Add("layer_element_move", F_LayerElementMove, 2, false);
    Code_Function_Add("layer_force_draw_depth", F_LayerForceDrawDepth, 2, false);
    Code_Function_Add("layer_is_draw_depth_forced", F_LayerIsDrawDepthForced, 0, false);
    Code_Function_Add("layer_get_forced_depth", F_LayerGetForcedDepth, 0, false);
}

// Separate from the main query group because the family's order places it after the tile builtins
// and before the sequence ones.
void LayerQuery_RegisterInstanceQuery()
{
    Code_Function_Add("layer_instance_get_instance", F_LayerInstanceGetInstance, 1, false);
}
