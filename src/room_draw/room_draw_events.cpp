// Draw events layer by layer, the layer walk of the element drawers, and layer begin and end scripts.
#include <cstring>

#include "gpu/batch.h"
#include "gpu/graphics.h"
#include "instance/instance.h"
#include "instance/object_table.h"
#include "platform/window.h"
#include "room_record/layer.h"
#include "room/layer_manager.h"
#include "room_record/room.h"
#include "room_draw/room_draw.h"
#include "script/event.h"
#include "script/code_variable.h"

namespace {

// One walk's event and, for the clearing form, whether the clear is still owed.
struct DrawEventPass {
    int32_t type, number;
    // Set for the plain pass, where each layer's depth is applied; the clearing form leaves the
    // current depth alone.
    bool setDepth;
    bool clearPending;
    // Tells the caller whether the clear was done, since clearPending alone cannot tell a finished
    // clear from one never asked for.
    bool cleared;
};

bool Drawable(const CInstance* instance)
{
    return (instance->m_instanceFlags & DRAW_FLAGS_TEST) == INSTANCE_FLAG_VISIBLE;
}

bool HasEvent(const CInstance* instance, int32_t type, int32_t number)
{
    return instance->m_object && instance->m_object->HasEvent(type, number);
}

void Perform(DrawEventPass* pass, CInstance* instance)
{
    // The clear waits until an event is certain to run. If nothing handles the event, the target
    // keeps its contents.
    if (pass->clearPending) {
        pass->clearPending = false;
        pass->cleared = true;
        Draw_Clear(Window_GetColour());
    }
    PerformEvent_Instance(instance, instance, pass->type, pass->number);
}

// layer_force_draw_depth puts every layer at one depth, taken as it is.
void SetLayerDepth(const CLayer* layer)
{
    // The forced depth is written directly into the transform, while a layer's own depth goes
    // through Graphics_SetDepth.
    if (Layer_IsDrawDepthForced())
        g_Transform.depth = Layer_GetForcedDepth();
    else
        Graphics_SetDepth(float(layer->depth));
}

// The shader is set before the begin script, so the script runs with it; a layer shader of -1
// means none. Each call needs a matching EndLayer.
void BeginLayer(const CLayer* layer, int32_t type, int32_t number)
{
    if (layer->shader != -1)
        F_ShaderSet(layer->shader);
    Layer_RunScript(layer->id, &layer->beginScript, type, number);
}

// Mirrors BeginLayer in reverse: the end script still runs under the layer's shader, which is
// reset only afterwards.
void EndLayer(const CLayer* layer, int32_t type, int32_t number)
{
    Layer_RunScript(layer->id, &layer->endScript, type, number);
    if (layer->shader != -1)
        F_ShaderReset();
}

void WalkLayers(CRoom* room, DrawEventPass* pass)
{
    CLayer* layer = room->m_layerLast;
    while (layer) {
        // Fetched before any script or event runs, because those may change the layer list.
        CLayer* previous = layer->previous;
        if (layer->visible) {
            BeginLayer(layer, pass->type, pass->number);
            if (pass->setDepth)
                SetLayerDepth(layer);
            CLayerElementBase* element = layer->first;
            // Visits only the unbroken run of instance elements at the head of the layer; the
            // first element of another kind ends it.
            while (element && element->kind == LAYER_ELEMENT_INSTANCE) {
                CLayerElementBase* next = element->next;
                CInstance* instance = static_cast<CLayerInstanceElement*>(element)->instance;
                if (instance) {
                    // A deactivated instance ends this layer's walk, but EndLayer still runs so
                    // the shader and end script stay paired with the beginning.
                    if (instance->m_instanceFlags & INSTANCE_FLAG_DEACTIVATED)
                        break;
                    if (Drawable(instance) && HasEvent(instance, pass->type, pass->number))
                        Perform(pass, instance);
                }
                element = next;
            }
            EndLayer(layer, pass->type, pass->number);
        }
        layer = previous;
    }
}

// True when the shortcut settled the pass (possibly by doing nothing); false when the general walk must run.
bool Shortcut(CRoom* room, DrawEventPass* pass)
{
    // With a layer script instance present, begin and end scripts may have to run on layers where
    // no object handles the event, so each visible layer must be walked.
    if (CLayerManager::LayerScriptInstance())
        return false;
    // The table is indexed without a check here; PerformByLayer tests both ranges before calling.
    const EventObjectCell& cell = Object_EventObjectList[pass->type][pass->number];
    if (cell.count < 1)
        return true;
    if (cell.count == 1) {
        CObject* object = Object_Data(cell.objects[0]);
        // With a single possible receiver, its layer is looked up directly and the other layers
        // are skipped. Their shaders and scripts are not touched.
        if (object && object->m_instances.count == 1) {
            CObjectInstanceNode* node = object->m_instances.first;
            CInstance* instance = node ? node->instance : nullptr;
            if (!instance || (instance->m_instanceFlags & INSTANCE_FLAG_DESTROYED))
                return true;
            CLayer* layer = CLayerManager::GetLayerFromID(room, instance->i_layer);
            if (!layer || !layer->visible)
                return true;
            BeginLayer(layer, pass->type, pass->number);
            // The layer is begun and ended even when the instance turns out not to be drawable, as
            // the general walk would do.
            if (Drawable(instance) && HasEvent(instance, pass->type, pass->number)) {
                if (pass->setDepth)
                    SetLayerDepth(layer);
                Perform(pass, instance);
            }
            EndLayer(layer, pass->type, pass->number);
            return true;
        }
    }
    // Several objects, or one with several instances: only the general walk is sure to meet every live
    // instance, so it runs whenever any listed object has one.
    for (int32_t i = 0; i < cell.count; i++) {
        CObject* object = Object_Data(cell.objects[i]);
        if (object && object->m_instances.count > 0)
            return false;
    }
    // Objects handle the event but none has an instance, so there is nothing to perform.
    return true;
}

void PerformByLayer(const VisibleRect& rect, DrawEventPass* pass)
{
    CRoom* room = g_RunRoom;
    int32_t* r = g_Transform.visible;
    // The visible rectangle is published before the room is tested, so it is updated even when
    // nothing can be drawn.
    r[0] = rect.left, r[1] = rect.top, r[2] = rect.right, r[3] = rect.bottom;
    Graphics_MarkVisibleRectDirty();
    if (!room)
        return;
    // A room without layers uses its active list, from the tail to the head. No depth, shader or
    // layer script applies here.
    if (room->m_layerCount <= 0) {
        CInstance* instance = room->m_active.last;
        while (instance) {
            CInstance* previous = instance->m_roomPrevious;
            if (Drawable(instance) && HasEvent(instance, pass->type, pass->number))
                Perform(pass, instance);
            instance = previous;
        }
        return;
    }
    // The range tests must stay before Shortcut, which indexes the table with both values. Events
    // outside the table go straight to the general walk.
    if (pass->type >= 0 && pass->type < EVENT_LIST_TYPES && pass->number >= 0 && pass->number < EVENT_LIST_NUMBERS
        && Shortcut(room, pass))
        return;
    WalkLayers(room, pass);
}

} // namespace

void Room_PerformDrawEventByLayer(const VisibleRect& rect, int32_t type, int32_t number)
{
    DrawEventPass pass{type, number, true, false, false};
    PerformByLayer(rect, &pass);
}

// Returns false when the clear was requested but no event ran, so a caller that needs a cleared
// target must then clear it itself.
bool Room_PerformDrawEventClearFirst(const VisibleRect& rect, int32_t type, int32_t number, bool clear)
{
    DrawEventPass pass{type, number, false, clear, false};
    PerformByLayer(rect, &pass);
    return pass.cleared;
}

void Room_DrawLayers(const VisibleRect& rect)
{
    CRoom* room = g_RunRoom;
    if (!room)
        return;
    CLayer* layer = room->m_layerLast;
    while (layer) {
        CLayer* previous = layer->previous;
        if (layer->visible) {
            // Here the depth is set before the begin script, so that script sees it; the event
            // walk above sets it after the script.
            SetLayerDepth(layer);
            BeginLayer(layer, EVENT_TYPE_DRAW, DRAW_EVENT_DRAW);
            CLayerElementBase* element = layer->first;
            while (element) {
                CLayerElementBase* next = element->next;
                if (element->kind == LAYER_ELEMENT_INSTANCE) {
                    CInstance* instance = static_cast<CLayerInstanceElement*>(element)->instance;
                    // A deactivated instance hides the rest of the layer, including sprites and
                    // tiles that follow it. The layer is still closed properly below.
                    if (instance && (instance->m_instanceFlags & INSTANCE_FLAG_DEACTIVATED))
                        break;
                }
                RoomDraw_Element(rect, layer, element);
                element = next;
            }
            EndLayer(layer, EVENT_TYPE_DRAW, DRAW_EVENT_DRAW);
        }
        layer = previous;
    }
    // Sends out whatever the last layers left in the batch before the caller goes on.
    Graphics_Flush();
}
