// General layer builtins: finding, creating and destroying layers, instances on layers, and a layer's
// visibility, offset, scroll speed, scripts and shader.
#include <strings.h>

#include <cstdio>

#include "core/builtin_record.h"
#include "core/console.h"
#include "core/memory_manager.h"
#include "core/support.h"
#include "core/text.h"
#include "instance/instance.h"
#include "instance/object_table.h"
#include "room/layer_builtin_support.h"
#include "room/layer_script.h"
#include "room_record/room.h"
#include "script/builtin_table.h"
#include "script/runtime_error.h"

// Presets the result, checks the count and finds the layer of argument 0 in the target room.
static CLayer* General_Layer(RValue& result, double preset, int argc, int expected, const RValue* args,
                             CRoom** room = nullptr)
{
    // Set before any check, so that a wrong count, a missing room and a missing layer all leave
    // the preset as the answer.
    LayerBuiltin_Real(result, preset);
    // A null return means either a wrong count or no such layer. Callers that have their own
    // message for a missing layer test argc again, so that a wrong count is not also reported as a
    // missing layer.
    if (argc != expected) {
        LayerBuiltin_WrongCount();
        return nullptr;
    }
    CRoom* target = CLayerManager::GetTargetRoom();
    // Filled even when the layer is not found, but not after a wrong count, so callers start their
    // pointer at null.
    if (room)
        *room = target;
    return LayerBuiltin_Layer(target, &args[0]);
}

static void F_LayerGetId(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerBuiltin_Real(result, -1.0);
    if (argc != 1)
        return LayerBuiltin_WrongCount();
    // Unlike the other lookups, this one goes by name only: the argument is read as a string and
    // is not tried as a layer id.
    const char* name = ZyGetString(args, 0);
    if (CLayer* layer = CLayerManager::GetLayerFromName(CLayerManager::GetTargetRoom(), name))
        result.real = layer->id;
}

static void F_LayerGetIdAtDepth(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue_Release(&result);
    // The room stays null on a wrong count, which makes the count below 0, so that path also ends
    // in the one-item array.
    CRoom* room = argc == 1 ? CLayerManager::GetTargetRoom() : nullptr;
    int32_t depth = 0;
    if (argc != 1)
        RaiseErrorText("layer_get_id_at_depth() - takes a single argument");
    else
        depth = ZyGetInt32(args, 0);
    // The list is walked twice, first to size the array and then to fill it. Both walks must use
    // the same test, or the second would index past the grown size. With layers at depths 100, 0
    // and 100, none dynamic, asking for 100 counts 2 and fills items 0 and 1.
    int32_t count = 0;
    for (const CLayer* layer = room ? room->m_layerFirst : nullptr; layer; layer = layer->next)
        count += layer->depth == depth && !layer->dynamic ? 1 : 0;
    // No match yields an array holding a single -1, not an empty array, so scripts must look at
    // the first item instead of the length.
    if (count == 0) {
        ZyCreateArray(&result, 1, -1.0);
        return;
    }
    ZyCreateArray(&result, 0);
    if (!RefDynamicArrayOfRValue::Grow(result.arr, count))
        return;
    int32_t n = 0;
    for (const CLayer* layer = room->m_layerFirst; layer; layer = layer->next) {
        if (layer->depth != depth || layer->dynamic)
            continue;
        RValue* item = RefDynamicArrayOfRValue::ElementAt(result.arr, n++);
        item->real = layer->id;
        item->flags = 0;
        item->kind = VALUE_REAL;
    }
}

static void F_LayerGetDepth(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    CLayer* layer = General_Layer(result, -1.0, argc, 1, args);
    if (argc != 1)
        return;
    // A layer whose depth is -1 gives the same result as a missing layer; only the console line
    // tells them apart.
    if (!layer)
        g_pLogConsole->Output("layer_get_depth() - layer not found in current room\n");
    else
        result.real = layer->depth;
}

static void F_LayerCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerBuiltin_Real(result, -1.0);
    if (argc < 1)
        return RaiseErrorText("layer_create() - must have at least 1 argument");
    CRoom* room = CLayerManager::GetTargetRoom();
    int32_t depth = ZyGetInt32(args, 0);
    const char* name = argc >= 2 ? ZyGetString(args, 1) : nullptr;
    if (!room)
        return RaiseErrorText("layer_create() - can't create layer");
    // Without a name argument the layer is added with null, because the generated name needs the
    // id that the layer gets here.
    CLayer* layer = CLayerManager::AddLayer(room, depth, name);
    if (!layer)
        return RaiseErrorText("layer_create() - can't create layer");
    if (!name) {
        // Sized exactly for the longest generated name: "_layer_" is 7 characters, a 32-bit id in
        // hex is at most 8, and the terminator is 1, which makes 16. Id 26 gives "_layer_1a". A
        // longer prefix needs a larger buffer.
        char text[16];
        std::snprintf(text, sizeof text, "%s_%x", "_layer", static_cast<unsigned>(layer->id));
        // The text lives on the stack, so the layer is given a duplicate that outlives this call.
        layer->name = ZyStrDup(text);
    }
    result.real = layer->id;
}

static void F_LayerDestroy(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    CRoom* room = nullptr;
    CLayer* layer = General_Layer(result, -1.0, argc, 1, args, &room);
    if (argc != 1)
        return;
    if (!layer)
        g_pLogConsole->Output("layer_destroy() - layer not found in current room\n");
    else
        CLayerManager::RemoveLayer(room, layer->id);
}

// Destroy events may remove elements, or the layer, under the walk: the ids are taken first, and the
// layer is found again before each removal.
static void F_LayerDestroyInstances(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerBuiltin_Real(result, -1.0);
    if (argc != 1)
        return RaiseErrorText("layer_destroy_instances() - takes one argument");
    CRoom* room = CLayerManager::GetTargetRoom();
    if (!room)
        return;
    CLayer* layer = LayerBuiltin_Layer(room, &args[0]);
    if (!layer) {
        g_pLogConsole->Output("layer_destroy_instances() - can't find specified layer\n");
        return;
    }
    // Kept as a number because the layer pointer may be stale once the first destroy event has
    // run.
    int32_t layerId = layer->id;
    int32_t count = 0;
    for (const CLayerElementBase* e = layer->first; e; e = e->next)
        count += e->kind == LAYER_ELEMENT_INSTANCE ? 1 : 0;
    if (count == 0)
        return;
    auto* ids = static_cast<int32_t*>(MemoryManager::Alloc(sizeof(int32_t) * size_t(count), __FILE__, __LINE__, false));
    int32_t n = 0;
    // Nothing runs between the two walks that could change the list, so this one stores exactly
    // count ids.
    for (const CLayerElementBase* e = layer->first; e; e = e->next)
        if (e->kind == LAYER_ELEMENT_INSTANCE)
            ids[n++] = e->id;
    for (int32_t i = 0; i < n; i++) {
        layer = CLayerManager::GetLayerFromID(room, layerId);
        // Once the layer is gone or is itself being removed, the remaining ids are left alone. It
        // breaks out instead of returning, so that the id array is still freed.
        if (!layer || layer->beingRemoved)
            break;
        // An id taken earlier may since have been destroyed or moved to another layer. With ids 5,
        // 6 and 7, if destroying 5 also destroys 6, the lookup of 6 finds nothing and the loop
        // goes on to 7. If 6 was moved elsewhere, home differs from layer and it is spared.
        CLayer* home = nullptr;
        CLayerElementBase* element = CLayerManager::GetElementFromID(room, ids[i], &home);
        if (element && home == layer)
            CLayerManager::RemoveElementFromLayer(room, layer, element, true);
    }
    MemoryManager::Free(ids);
}

static void F_LayerAddInstance(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    CRoom* room = nullptr;
    CLayer* layer = General_Layer(result, -1.0, argc, 2, args, &room);
    if (argc != 2)
        return;
    if (!layer)
        return RaiseErrorText("layer_add_instance() - could not find specified layer in current room");
    int32_t id = ZyGetInt32(args, 1);
    // For a room other than the running one, work is done on instance ids alone: no live instance
    // is looked up, and the new element records only the id.
    if (room != g_RunRoom) {
        // Taken off its present layer first, so that the id does not end up on two layers of the
        // room.
        if (auto* stored = room->m_instanceElementMap.Find(id))
            CLayerManager::RemoveInstanceIdFromLayer(room, stored->value->layer, id);
        CLayerInstanceElement* element = CLayerManager::NewInstanceElement();
        element->instanceId = id;
        // If the layer refuses the element, this helper returns it to its pool, so nothing has to
        // be freed here.
        LayerBuiltin_AddElement(room, layer, element);
        return;
    }
    CInstance* instance = InstanceIdMap_Find(id);
    if (!instance)
        return RaiseErrorText("layer_add_instance() - could not find specified instance");
    // An instance already on a layer must be detached before it is added to the new one. Normally
    // the old layer unlinks it and its element.
    if (instance->m_instanceFlags & INSTANCE_FLAG_ON_LAYER) {
        if (CLayer* old = CLayerManager::GetLayerFromID(room, instance->i_layer)) {
            CLayerManager::RemoveInstanceFromLayer(room, old, instance);
        } else {
            // i_layer names a layer that this room does not have, so there is no list to unlink
            // from. Clearing the flag and the id by hand leaves the instance unattached, ready for
            // the add below.
            instance->m_instanceFlags &= ~INSTANCE_FLAG_ON_LAYER;
            instance->i_layer = -1;
        }
    }
    CLayerManager::AddInstanceToLayer(room, layer, instance);
}

static void F_LayerHasInstance(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    CLayer* layer = General_Layer(result, -1.0, argc, 2, args);
    if (argc != 2)
        return;
    if (!layer) {
        g_pLogConsole->Output("layer_has_instance() - could not find specified layer in current room\n");
        return;
    }
    int32_t value = ZyGetInt32(args, 1);
    // One argument serves two meanings, split by value: 100000 and above is taken as an instance
    // id, while 99999 and below is taken as an object index. The first compares the instance's own
    // layer id and needs no walk; the second searches the layer's elements.
    if (value > 99999) {
        CInstance* instance = InstanceIdMap_Find(value);
        if (!instance)
            g_pLogConsole->Output("layer_has_instance() - could not find specified instance\n");
        else if ((instance->m_instanceFlags & INSTANCE_FLAG_ON_LAYER) && instance->i_layer == layer->id)
            result.real = 1.0;
        return;
    }
    for (const CLayerElementBase* e = layer->first; e; e = e->next) {
        if (e->kind != LAYER_ELEMENT_INSTANCE)
            continue;
        // An element can hold an id without a live instance; it has no object to compare, so it is
        // passed over.
        const CInstance* instance = static_cast<const CLayerInstanceElement*>(e)->instance;
        if (!instance)
            continue;
        // Matches an instance of the object itself or of an object that has it as an ancestor, so
        // asking for a parent object finds its children too. The first match ends the walk.
        if (instance->i_objindex == value || (instance->m_object && instance->m_object->HasAncestor(value))) {
            result.real = 1.0;
            return;
        }
    }
}

static void F_LayerSetVisible(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    CLayer* layer = General_Layer(result, -1.0, argc, 2, args);
    if (argc != 2)
        return;
    // The result remains -1 whether or not the layer was found; the console line is the only sign
    // of a miss.
    if (!layer)
        g_pLogConsole->Output("layer_set_visible() - could not find specified layer in current room\n");
    else
        layer->visible = ZyGetBool(args, 1);
}

static void F_LayerGetVisible(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // The preset is 0 here, so a missing layer reads as hidden instead of giving -1.
    CLayer* layer = General_Layer(result, 0.0, argc, 1, args);
    if (argc != 1)
        return;
    if (!layer)
        g_pLogConsole->Output("layer_get_visible() - could not find specified layer in current room\n");
    else
        result.real = layer->visible ? 1.0 : 0.0;
}

static void F_LayerExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // A missing layer is a normal answer to this question, so it gives 0 with no console line.
    if (General_Layer(result, 0.0, argc, 1, args))
        result.real = 1.0;
}

// Setters and getters of one float of the layer: silent when the layer is missing.
template <float CLayer::*Field>
static void F_LayerSetFloat(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CLayer* layer = General_Layer(result, -1.0, argc, 2, args))
        layer->*Field = ZyGetFloat(args, 1);
}

template <float CLayer::*Field>
static void F_LayerGetFloat(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // A missing layer gives 0, the same as a layer whose field really is 0.
    if (CLayer* layer = General_Layer(result, 0.0, argc, 1, args))
        result.real = layer->*Field;
}

// Store is the CLayer setter for the begin or the end script, so both builtins share this body.
// The value is handed over as a raw RValue, and its interpretation is left to the setter.
template <void (*Store)(CLayer*, const RValue*)>
static void F_LayerScript(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    CLayer* layer = General_Layer(result, -1.0, argc, 2, args);
    if (!layer)
        return;
    Store(layer, &args[1]);
    // The instance that layer scripts run with is requested only for values that need one, and
    // after the value has been stored.
    if (Layer_ScriptNeedsInstance(&args[1]))
        CLayerManager::EnsureLayerScriptInstance();
}

template <RValue CLayer::*Field>
static void F_LayerGetScript(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    CLayer* layer = General_Layer(result, -1.0, argc, 1, args);
    if (!layer)
        return;
    // The value is copied so that the layer keeps its own. The result's old content is released
    // before the copy is put in its place, and the copy is not released here because the result
    // now carries it.
    RValue copy;
    RValue_InitCopy(&copy, &(layer->*Field));
    RValue_Release(&result);
    result = copy;
}

static void F_LayerShader(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CLayer* layer = General_Layer(result, -1.0, argc, 2, args))
        layer->shader = ZyGetInt32(args, 1);
}

static void F_LayerGetShader(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CLayer* layer = General_Layer(result, -1.0, argc, 1, args))
        result.real = layer->shader;
}

static void F_LayerBackgroundGetId(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    CLayer* layer = General_Layer(result, -1.0, argc, 1, args);
    // A layer without a name cannot match, since the search below compares element names with the
    // layer's name.
    if (!layer || !layer->name)
        return;
    for (const CLayerElementBase* e = layer->first; e; e = e->next) {
        // Looks for the element named like its layer, ignoring case, and stops at the first one
        // whatever its kind. On a layer "Sky", a sprite element "sky" that comes before a
        // background "SKY" makes the answer -1.
        if (e->name && strcasecmp(e->name, layer->name) == 0) {
            if (e->kind == LAYER_ELEMENT_BACKGROUND)
                result.real = e->id;
            return;
        }
    }
}

static void F_LayerBackgroundExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    CLayer* layer = General_Layer(result, 0.0, argc, 2, args);
    if (!layer)
        return;
    // Only this layer is searched, so a background that sits on another layer gives 0, as does an
    // element of another kind.
    const CLayerElementBase* element = LayerBuiltin_FirstWithId(layer, ZyGetInt32(args, 1));
    if (element && element->kind == LAYER_ELEMENT_BACKGROUND)
        result.real = 1.0;
}

void LayerGeneral_RegisterFunctions()
{
    // The listed counts agree with the checks in the functions, except for layer_create, which is
    // listed with 2 and itself accepts one argument or more.
    Code_Function_Add("layer_get_id", F_LayerGetId, 1, false);
    Code_Function_Add("layer_get_id_at_depth", F_LayerGetIdAtDepth, 1, false);
    Code_Function_Add("layer_get_depth", F_LayerGetDepth, 1, false);
    Code_Function_Add("layer_create", F_LayerCreate, 2, false);
    Code_Function_Add("layer_destroy", F_LayerDestroy, 1, false);
    Code_Function_Add("layer_destroy_instances", F_LayerDestroyInstances, 1, false);
    Code_Function_Add("layer_add_instance", F_LayerAddInstance, 2, false);
    Code_Function_Add("layer_has_instance", F_LayerHasInstance, 2, false);
    Code_Function_Add("layer_set_visible", F_LayerSetVisible, 2, false);
    Code_Function_Add("layer_get_visible", F_LayerGetVisible, 1, false);
    Code_Function_Add("layer_exists", F_LayerExists, 1, false);
    // The member pointer selects the field at compile time, so another float of the layer needs
    // only a registration line, not a new function.
    Code_Function_Add("layer_x", F_LayerSetFloat<&CLayer::x>, 2, false);
    Code_Function_Add("layer_y", F_LayerSetFloat<&CLayer::y>, 2, false);
    Code_Function_Add("layer_get_x", F_LayerGetFloat<&CLayer::x>, 1, false);
    Code_Function_Add("layer_get_y", F_LayerGetFloat<&CLayer::y>, 1, false);
    Code_Function_Add("layer_hspeed", F_LayerSetFloat<&CLayer::hspeed>, 2, false);
    Code_Function_Add("layer_vspeed", F_LayerSetFloat<&CLayer::vspeed>, 2, false);
    Code_Function_Add("layer_get_hspeed", F_LayerGetFloat<&CLayer::hspeed>, 1, false);
    Code_Function_Add("layer_get_vspeed", F_LayerGetFloat<&CLayer::vspeed>, 1, false);
    Code_Function_Add("layer_script_begin", F_LayerScript<CLayer::SetScriptBegin>, 2, false);
    Code_Function_Add("layer_script_end", F_LayerScript<CLayer::SetScriptEnd>, 2, false);
    Code_Function_Add("layer_shader", F_LayerShader, 2, false);
    Code_Function_Add("layer_get_script_begin", F_LayerGetScript<&CLayer::beginScript>, 1, false);
    Code_Function_Add("layer_get_script_end", F_LayerGetScript<&CLayer::endScript>, 1, false);
    Code_Function_Add("layer_get_shader", F_LayerGetShader, 1, false);
}

// Kept apart from the main group so that Layer_RegisterFunctions can run it after the query
// builtins and before the background ones.
void LayerGeneral_RegisterBackgroundQueries()
{
    Code_Function_Add("layer_background_get_id", F_LayerBackgroundGetId, 1, false);
    Code_Function_Add("layer_background_exists", F_LayerBackgroundExists, 2, false);
}
