// Script properties of sequence instances: the played sequence, the play head, its direction, speed
// and volume, the state, and the room element playing the instance.
#include "anim/sequence.h"
#include "anim/sequence_instance.h"
#include "anim/sequence_manager.h"
#include "anim/sequence_properties.h"
#include "anim/sequence_property_support.h"
#include "anim/sequence_track.h"
#include "core/console.h"
#include "core/gc.h"
#include "core/rvalue.h"
#include "data/ds_native.h"
#include "room_record/layer_manager.h"
#include "room_record/room.h"
#include "script/event.h"

namespace {

// Gives scripts their view of a sequence instance through getter and setter pairs listed in one
// table. SequenceInstance_InitPrototype, which the instance's constructor calls, binds that table
// to a prototype shared by all instances. Getters find an optional array index in args[0]; setters
// find the value there and the index in args[1]. The handlers for single values turn an index away
// before doing anything, while activeTracks accepts one. Setters bring values into range before
// they store them, and the played sequence is held by its index and looked up again when read.
SeqPrototype s_instancePrototype;

CSequenceInstance* Inst(CInstance* self)
{
    return SeqProp_Self<CSequenceInstance>(self);
}

void Inst_GetSequence(CInstance* self, CInstance*, RValue& result, int, RValue** args)
{
    if (SeqProp_RefuseIndex(SeqProp_Index(args, 0)))
        return;
    const CSequenceInstance* instance = Inst(self);
    // Gives the sequence object when the index still leads to one, otherwise the bare number, so a
    // script can get either type back.
    if (CSequence* sequence = SequenceManager_GetSequence(instance->sequence))
        SeqProp_Object(result, sequence);
    else
        SeqProp_Real(result, instance->sequence);
}

// Takes a sequence object or a sequence number. Each failed check logs and returns before the
// instance is touched, so the old sequence goes on.
void Inst_SetSequence(CInstance* self, CInstance*, RValue&, int, RValue** args)
{
    if (SeqProp_RefuseIndex(SeqProp_Index(args, 1)))
        return;
    const RValue* value = args[0];
    CSequence* sequence;
    if (RValue_Kind(value) == VALUE_OBJECT) {
        if (!value->obj) {
            g_pLogConsole->Output("sequence property - invalid sequence specified\n");
            return;
        }
        // The kind has to be checked first, because the static_cast below checks nothing itself.
        if (value->obj->m_objectKind != SEQUENCE_KIND_SEQUENCE) {
            g_pLogConsole->Output("sequence property - specified object is not a sequence\n");
            return;
        }
        sequence = static_cast<CSequence*>(value->obj);
    } else {
        sequence = SequenceManager_GetSequence(RValue_ToInt32(value));
        if (!sequence) {
            g_pLogConsole->Output("sequence property - specified sequence does not exist\n");
            return;
        }
    }
    CSequenceInstance* instance = Inst(self);
    // Just the index changes; the play head stays where it was, even if the new sequence is
    // shorter.
    instance->sequence = sequence->index;
    // The instance stores no pointer, but its Mark reaches the sequence through the index, so the
    // collector must hear of the new link.
    GC_WriteBarrier(instance, sequence);
    g_pLogConsole->Output("setting sequence ID %d!!!\n", RValue_ToInt32(value));
}

// Not above 0 (NaN too) becomes 0; within an existing sequence, at most its length.
void Inst_SetHeadPosition(CInstance* self, CInstance*, RValue&, int, RValue** args)
{
    if (SeqProp_RefuseIndex(SeqProp_Index(args, 1)))
        return;
    CSequenceInstance* instance = Inst(self);
    float head = float(RValue_ToReal(args[0]));
    if (!(head > 0.0f))
        head = 0.0f;
    // Without an existing sequence there is no upper limit. In one of length 60, setting 75 gives
    // 60 and setting -5 gives 0.
    if (CSequence* sequence = SequenceManager_GetSequence(instance->sequence))
        if (head > sequence->length)
            head = sequence->length;
    // Both positions move together, so the jump does not look like a stretch that playback has
    // passed through.
    instance->headPosition = instance->lastHeadPosition = head;
}

// The field is a template argument, so each use becomes a plain function that fits the table
// without a handler written for each field.
template <float CSequenceInstance::*Member>
void Inst_GetFloat(CInstance* self, CInstance*, RValue& result, int, RValue** args)
{
    if (!SeqProp_RefuseIndex(SeqProp_Index(args, 0)))
        SeqProp_Real(result, Inst(self)->*Member);
}

// Flags reach scripts as the numbers 1 and 0.
template <bool CSequenceInstance::*Member>
void Inst_GetFlag(CInstance* self, CInstance*, RValue& result, int, RValue** args)
{
    if (!SeqProp_RefuseIndex(SeqProp_Index(args, 0)))
        SeqProp_Real(result, Inst(self)->*Member ? 1.0 : 0.0);
}

// 0 and NaN keep the direction.
void Inst_SetHeadDirection(CInstance* self, CInstance*, RValue&, int, RValue** args)
{
    if (SeqProp_RefuseIndex(SeqProp_Index(args, 1)))
        return;
    // Only the sign counts: 0.25 stores 1 and -3 stores -1. Speed is a matter for speedScale.
    double d = RValue_ToReal(args[0]);
    if (d > 0.0)
        Inst(self)->headDirection = 1.0f;
    else if (d < 0.0)
        Inst(self)->headDirection = -1.0f;
}

// Stored without limits, so zero and negative factors pass through as given.
void Inst_SetSpeedScale(CInstance* self, CInstance*, RValue&, int, RValue** args)
{
    if (!SeqProp_RefuseIndex(SeqProp_Index(args, 1)))
        Inst(self)->speedScale = float(RValue_ToReal(args[0]));
}

void Inst_SetVolume(CInstance* self, CInstance*, RValue&, int, RValue** args)
{
    if (SeqProp_RefuseIndex(SeqProp_Index(args, 1)))
        return;
    float volume = float(RValue_ToReal(args[0]));
    // Negative values and NaN fail the comparison and become 0. There is no upper limit, so 1.5
    // stays 1.5.
    Inst(self)->volume = volume > 0.0f ? volume : 0.0f;
}

// The element of the room that plays the instance, if it is a sequence element.
bool Element_Plays(CLayerElementBase* element, const CSequenceInstance* instance)
{
    // The kind is tested before the cast, as only sequence elements have an instanceIndex. The
    // match is by the instance's slot in the instance table.
    return element && element->kind == LAYER_ELEMENT_SEQUENCE
           && static_cast<CLayerSequenceElement*>(element)->instanceIndex == instance->index;
}

// The id of the running room's sequence element that plays this instance; -1 for none. The element
// found last is tried first, then the room's layers and their elements in list order.
void Inst_GetElementId(CInstance* self, CInstance*, RValue& result, int, RValue** args)
{
    if (SeqProp_RefuseIndex(SeqProp_Index(args, 0)))
        return;
    CSequenceInstance* instance = Inst(self);
    CRoom* room = g_RunRoom;
    int32_t found = -1;
    // The remembered id is checked again on each read, because the element may be gone or may play
    // another instance by now.
    if (room && instance->elementID != -1
        && Element_Plays(CLayerManager::GetElementFromID(room, instance->elementID), instance))
        found = instance->elementID;
    // Both loops stop at the first match. With no running room the search is skipped and the
    // result is -1.
    for (CLayer* layer = room ? room->m_layerFirst : nullptr; layer && found == -1; layer = layer->next)
        for (CLayerElementBase* element = layer->first; element && found == -1; element = element->next)
            if (Element_Plays(element, instance))
                found = element->id;
    // This getter writes: it remembers the find for the next read, or -1, which makes the next
    // read go straight to the search.
    instance->elementID = found;
    SeqProp_Real(result, found);
}

// The top-level evaluation nodes in list order; indexable.
void Inst_GetActiveTracks(CInstance* self, CInstance*, RValue& result, int, RValue** args)
{
    TrackEvalNode* first = Inst(self)->activeTracks;
    int32_t count = 0;
    // The nodes form a linked list without a stored length, so they are counted first, both to
    // size the array and to check an index.
    for (TrackEvalNode* n = first; n; n = n->next)
        count++;
    int32_t index = SeqProp_Index(args, 0);
    if (index == SEQPROP_NO_INDEX) {
        // A new array is built on each read without an index, so changing it in a script does not
        // alter the node list. No nodes give an empty array.
        RefDynamicArrayOfRValue* array = SeqProp_NewArray(result, count);
        int32_t i = 0;
        for (TrackEvalNode* n = first; n && i < count; n = n->next)
            SeqProp_PutObject(array, i++, n);
        return;
    }
    if (SeqProp_IndexOutside(index, count))
        return;
    // The index is known to lie inside the list here, so the steps cannot run off its end. Index 0
    // takes no step and gives the first node.
    TrackEvalNode* n = first;
    for (int32_t i = 0; i < index; i++)
        n = n->next;
    SeqProp_Object(result, n);
}

// Reads a global at the moment of the call, so the value is the same whichever instance is asked.
template <int32_t* Map>
void Inst_GetMap(CInstance*, CInstance*, RValue& result, int, RValue** args)
{
    if (!SeqProp_RefuseIndex(SeqProp_Index(args, 0)))
        SeqProp_Real(result, *Map);
}

using I = CSequenceInstance;
// Each row holds name, getter and setter, with a null setter where scripts have no way to write.
// The paused flag changes in Pause and Play, which also handle the sounds and, on pausing, the
// driven instances.
const ZyAccessorRow INSTANCE_ROWS[] = {
    {"sequence", Inst_GetSequence, Inst_SetSequence},
    {"headPosition", Inst_GetFloat<&I::headPosition>, Inst_SetHeadPosition},
    {"headDirection", Inst_GetFloat<&I::headDirection>, Inst_SetHeadDirection},
    {"speedScale", Inst_GetFloat<&I::speedScale>, Inst_SetSpeedScale},
    {"volume", Inst_GetFloat<&I::volume>, Inst_SetVolume},
    {"paused", Inst_GetFlag<&I::paused>, nullptr},
    {"finished", Inst_GetFlag<&I::finished>, nullptr},
    {"activeTracks", Inst_GetActiveTracks, nullptr},
    {"elementID", Inst_GetElementId, nullptr},
    {"async_load", Inst_GetMap<&g_AsyncLoadMap>, nullptr},
    {"event_data", Inst_GetMap<&g_EventDataMap>, nullptr},
};

} // namespace

// Must run for each new instance, since this is where it gets its script properties. The static
// prototype is passed each time so that instances share it.
void SequenceInstance_InitPrototype(CSequenceInstance* instance)
{
    SeqProp_Setup(instance, &s_instancePrototype, "SequenceInstance", "SequenceInstancePrototype", INSTANCE_ROWS);
}
