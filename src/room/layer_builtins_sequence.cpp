// Sequence element builtins: sequence elements on layers, their transform, and the playback of the
// sequence instance each one owns.
#include "anim/sequence.h"
#include "anim/sequence_manager.h"
#include "core/builtin_record.h"
#include "core/console.h"
#include "room/layer_builtin_support.h"
#include "room_record/room.h"
#include "script/builtin_table.h"
#include "script/runtime_error.h"

// Script functions that create, destroy, place and play sequence elements on room layers, entered
// in the builtin table by LayerSequence_RegisterFunctions. Each one presets its result, checks the
// argument count and only then looks anything up, so an early return already carries the failure
// answer. For most of them argument 0 leads to an element, and from there to the sequence instance
// named by the element's instanceIndex. Transform functions stop at the element and work without
// an instance, while playback functions do nothing unless the instance is found.
constexpr uint32_t SEQUENCE_MASK_POSITION = 0x4000;
// One bit covers both axes: xscale and yscale share this one, just as x and y share the position
// bit.
constexpr uint32_t SEQUENCE_MASK_SCALE = 0x8000;
constexpr uint32_t SEQUENCE_MASK_ROTATION = 0x80000;

// Passes the sequence kind along with the sequence element type, so the tag and the cast must stay
// a pair. Callers have to handle a null result.
static CLayerSequenceElement* LayerSequence_Element(const RValue* args)
{
    return LayerBuiltin_ElementOf<CLayerSequenceElement>(args, LAYER_ELEMENT_SEQUENCE);
}

// Looks the instance up by index on each call, so no pointer to it is kept between calls. Null
// means either no element or an element without an instance, and callers cannot tell the two
// apart.
static CSequenceInstance* LayerSequence_Instance(const RValue* args)
{
    CLayerSequenceElement* element = LayerSequence_Element(args);
    return element ? SequenceManager_GetInstance(element->instanceIndex) : nullptr;
}

// The sequence index argument `index` names, or -1: a string names the sequence, a struct must be
// one, anything else is an index.
static int32_t LayerSequence_FromArgument(const RValue* args, int index)
{
    const RValue* value = &args[index];
    CSequence* sequence = nullptr;
    switch (RValue_Kind(value)) {
    case VALUE_STRING:
        sequence = SequenceManager_FindSequence(value->str ? value->str->text : nullptr);
        break;
    case VALUE_OBJECT:
        // The kind tag is tested before the downcast because other structs arrive as VALUE_OBJECT
        // too. Such a struct leaves the sequence null and ends as -1.
        if (value->obj && value->obj->m_objectKind == SEQUENCE_OBJECT_KIND)
            sequence = static_cast<CSequence*>(value->obj);
        break;
    default: {
        // A number needs only an existence check, so it returns from here without fetching the
        // sequence: 7 gives 7 if sequence 7 exists, otherwise -1.
        int32_t n = ZyGetInt32(args, index);
        return SequenceManager_Exists(n) ? n : -1;
    }
    }
    return sequence ? sequence->index : -1;
}

// Checks the layer before the sequence, so a call with both wrong reports the layer. The element
// is made only after both checks, which leaves the error paths nothing to free.
static void F_SequenceCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerBuiltin_Real(result, -1.0);
    if (argc != 4)
        return RaiseErrorText("layer_sequence_create() - wrong number of arguments");
    CRoom* room = CLayerManager::GetTargetRoom();
    CLayer* layer = LayerBuiltin_Layer(room, &args[0]);
    if (!layer)
        return RaiseErrorText("layer_sequence_create() - could not find specified layer in current room");
    int32_t sequence = LayerSequence_FromArgument(args, 3);
    if (sequence < 0)
        return RaiseErrorText("layer_sequence_create() - couldn't find specified sequence\n");
    CLayerSequenceElement* element = CLayerManager::NewSequenceElement();
    // Position and sequence are filled in before the element is added, so it is complete when it
    // joins the layer.
    element->x = static_cast<float>(ZyGetReal(args, 1));
    element->y = static_cast<float>(ZyGetReal(args, 2));
    element->sequenceIndex = sequence;
    int32_t id = LayerBuiltin_AddElement(room, layer, element);
    // A negative id means the element was not added, and the preset -1 stays as the result.
    if (id >= 0)
        result.real = id;
}

// Only this destroy performs "event_destroy"; removing the element cleans up and ends the instance.
static void F_SequenceDestroy(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerBuiltin_Real(result, -1.0);
    if (argc != 1)
        return RaiseErrorText("layer_sequence_destroy() - wrong number of arguments");
    CRoom* room = CLayerManager::GetTargetRoom();
    if (!room)
        return;
    int32_t id = ZyGetInt32(args, 0);
    // The event has to run before the removal, which ends the instance it runs on. An element
    // without an instance skips the event but is still removed.
    if (CSequenceInstance* instance = LayerSequence_Instance(args))
        SequenceManager_PerformInstanceEvent(instance, SEQUENCE_EVENT_DESTROY);
    CLayerManager::RemoveElement(room, id, true, false);
}

// Answers for one layer only: an id that sits on another layer, or that belongs to another kind of
// element, gives 0.
static void F_SequenceExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerBuiltin_Real(result, 0.0);
    if (argc != 2)
        return LayerBuiltin_WrongCount();
    CLayer* layer = LayerBuiltin_Layer(CLayerManager::GetTargetRoom(), &args[0]);
    if (!layer)
        return;
    const CLayerElementBase* element = LayerBuiltin_FirstWithId(layer, ZyGetInt32(args, 1));
    if (element && element->kind == LAYER_ELEMENT_SEQUENCE)
        result.real = 1.0;
}

// One body serves five setters, with the field and its mask bit fixed at compile time. The result
// stays -1 even when the write succeeds, so a script cannot read success from it.
template <float CLayerSequenceElement::*Member, uint32_t Mask>
static void F_SequenceTransform(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerBuiltin_Real(result, -1.0);
    if (argc != 2)
        return LayerBuiltin_WrongCount();
    CLayerSequenceElement* element = LayerSequence_Element(args);
    if (!element) {
        g_pLogConsole->Output("%s() - invalid sequence element specified", LayerBuiltin_Name());
        return;
    }
    element->*Member = ZyGetFloat(args, 1);
    // The bit is added to those already set, so earlier changes stay marked: setting x and then
    // the angle on a clear mask leaves 0x4000 | 0x80000 = 0x84000. A new transform setter must
    // pass its own mask, or its write goes unmarked.
    element->modifiedMask |= Mask;
}

// Moves the playhead to a position held between 0 and the sequence's length, both ends included.
static void F_SequenceHeadpos(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerBuiltin_Real(result, -1.0);
    if (argc != 2)
        return LayerBuiltin_WrongCount();
    CSequenceInstance* instance = LayerSequence_Instance(args);
    if (!instance)
        return;
    float p = ZyGetFloat(args, 1);
    // Written as a negated comparison so that NaN, which fails every comparison, also becomes 0
    // along with the negatives.
    if (!(p >= 0.0f))
        p = 0.0f;
    // With a length of 60, a request for 75 becomes 60. If the sequence cannot be found, only the
    // lower bound applies.
    if (CSequence* sequence = SequenceManager_GetSequence(instance->sequence))
        if (sequence->length < p)
            p = sequence->length;
    // Both positions take the new value, so the jump leaves no distance between the last and the
    // current one.
    instance->headPosition = instance->lastHeadPosition = p;
}

// Keeps only the sign of the argument: 2.5 stores 1 and -0.2 stores -1. Zero and NaN match neither
// branch and leave the direction as it was.
static void F_SequenceHeaddir(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerBuiltin_Real(result, -1.0);
    if (argc != 2)
        return LayerBuiltin_WrongCount();
    CSequenceInstance* instance = LayerSequence_Instance(args);
    if (!instance)
        return;
    float direction = ZyGetFloat(args, 1);
    if (direction > 0.0f)
        instance->headDirection = 1.0f;
    else if (direction < 0.0f)
        instance->headDirection = -1.0f;
}

static void F_SequencePause(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerBuiltin_Real(result, -1.0);
    if (argc != 1)
        return LayerBuiltin_WrongCount();
    if (CSequenceInstance* instance = LayerSequence_Instance(args))
        instance->Pause();
}

// Resumes playback, and rewinds first if the sequence had run to its end.
static void F_SequencePlay(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerBuiltin_Real(result, -1.0);
    if (argc != 1)
        return LayerBuiltin_WrongCount();
    CSequenceInstance* instance = LayerSequence_Instance(args);
    if (!instance)
        return;
    instance->Play();
    // The flag is read here and cleared only at the end, because the rewind depends on it. An
    // instance that was merely paused keeps its position.
    if (instance->finished) {
        CSequence* sequence = SequenceManager_GetSequence(instance->sequence);
        // The rewind goes to the end that playback starts from: position 0 when moving forward,
        // length - 1 when moving backward, so 59 for a length of 60. Moving backward with no
        // sequence found leaves the position alone.
        if (instance->headDirection >= 0.0f)
            instance->headPosition = instance->lastHeadPosition = 0.0f;
        else if (sequence)
            instance->headPosition = instance->lastHeadPosition = sequence->length - 1.0f;
    }
    instance->finished = false;
}

// The factor is stored as read, with no range applied to it.
static void F_SequenceSpeedscale(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerBuiltin_Real(result, -1.0);
    if (argc != 2)
        return LayerBuiltin_WrongCount();
    if (CSequenceInstance* instance = LayerSequence_Instance(args))
        instance->speedScale = ZyGetFloat(args, 1);
}

// A getter of the element's transform: works without an instance.
template <float CLayerSequenceElement::*Member>
static void F_SequenceGetTransform(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerBuiltin_Real(result, -1.0);
    if (argc != 1)
        return LayerBuiltin_WrongCount();
    // A field may itself hold -1, for example an x of -1, so that result does not prove the
    // element is missing.
    if (CLayerSequenceElement* element = LayerSequence_Element(args))
        result.real = element->*Member;
}

// A getter of the instance's playback state; its missing result is also its preset.
template <typename Field, Field CSequenceInstance::*Member, int Missing>
static void F_SequenceGetPlayback(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // The missing value is an int template parameter, which limits it to whole numbers.
    LayerBuiltin_Real(result, Missing);
    if (argc != 1)
        return LayerBuiltin_WrongCount();
    // The cast lets one body serve float and bool fields alike; a bool comes back as the number 0
    // or 1.
    if (CSequenceInstance* instance = LayerSequence_Instance(args))
        result.real = static_cast<double>(instance->*Member);
}

// Either step can fail, the instance lookup or the sequence lookup, and both failures come back as
// the same null.
static CSequence* LayerSequence_OfInstance(const RValue* args)
{
    CSequenceInstance* instance = LayerSequence_Instance(args);
    return instance ? SequenceManager_GetSequence(instance->sequence) : nullptr;
}

static void F_SequenceGetLength(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerBuiltin_Real(result, -1.0);
    if (argc != 1)
        return LayerBuiltin_WrongCount();
    if (CSequence* sequence = LayerSequence_OfInstance(args))
        result.real = sequence->length;
}

// Gives back the sequence struct itself, not its index. That is the struct form
// LayerSequence_FromArgument accepts, so it can be used again when creating an element.
static void F_SequenceGetSequence(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerBuiltin_Real(result, -1.0);
    if (argc != 1)
        return LayerBuiltin_WrongCount();
    if (CSequence* sequence = LayerSequence_OfInstance(args)) {
        // Pointer and kind have to change together, since the preset left a number in the result.
        result.obj = sequence;
        result.kind = VALUE_OBJECT;
    }
}

// The element's sequence instance as a struct value; -1 when there is none.
static void F_SequenceGetInstance(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerBuiltin_Real(result, -1.0);
    if (argc != 1)
        return LayerBuiltin_WrongCount();
    if (CSequenceInstance* instance = LayerSequence_Instance(args)) {
        result.obj = instance;
        result.kind = VALUE_OBJECT;
    }
}

// Tells whether some element in the target room uses the sequence index given as argument 0. The
// comparison is with the element's sequenceIndex, and no instance is looked up.
static void F_SequenceInstanceExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // The old value is released before its fields are overwritten. This result is a bool, unlike
    // the reals given elsewhere here, so it is preset by hand.
    RValue_Release(&result);
    result.v64 = 0;
    result.flags = 0;
    result.kind = VALUE_BOOL;
    if (argc != 1)
        return LayerBuiltin_WrongCount();
    CRoom* room = CLayerManager::GetTargetRoom();
    if (!room)
        return;
    int32_t sequence = ZyGetInt32(args, 0);
    for (int32_t i = 0; i < room->m_sequenceElementCount; i++) {
        // The room keeps ids, not pointers, so each one is resolved again; an id that finds
        // nothing or another kind of element is skipped.
        CLayerElementBase* element = CLayerManager::GetElementFromID(room, room->m_sequenceElementIds[i]);
        if (element && element->kind == LAYER_ELEMENT_SEQUENCE
            && static_cast<CLayerSequenceElement*>(element)->sequenceIndex == sequence) {
            // The bool carries its truth as a number in real, so kind stays VALUE_BOOL and only
            // the payload changes.
            result.real = 1.0;
            return;
        }
    }
}

using Q = CLayerSequenceElement;
using I = CSequenceInstance;

// The number beside each name equals the count its function tests, so the two have to be changed
// together.
void LayerSequence_RegisterFunctions()
{
    Code_Function_Add("layer_sequence_create", F_SequenceCreate, 4, false);
    Code_Function_Add("layer_sequence_destroy", F_SequenceDestroy, 1, false);
    Code_Function_Add("layer_sequence_exists", F_SequenceExists, 2, false);
    Code_Function_Add("layer_sequence_x", F_SequenceTransform<&Q::x, SEQUENCE_MASK_POSITION>, 2, false);
    Code_Function_Add("layer_sequence_y", F_SequenceTransform<&Q::y, SEQUENCE_MASK_POSITION>, 2, false);
    Code_Function_Add("layer_sequence_angle", F_SequenceTransform<&Q::angle, SEQUENCE_MASK_ROTATION>, 2, false);
    Code_Function_Add("layer_sequence_xscale", F_SequenceTransform<&Q::xscale, SEQUENCE_MASK_SCALE>, 2, false);
    Code_Function_Add("layer_sequence_yscale", F_SequenceTransform<&Q::yscale, SEQUENCE_MASK_SCALE>, 2, false);
    Code_Function_Add("layer_sequence_headpos", F_SequenceHeadpos, 2, false);
    Code_Function_Add("layer_sequence_headdir", F_SequenceHeaddir, 2, false);
    Code_Function_Add("layer_sequence_pause", F_SequencePause, 1, false);
    Code_Function_Add("layer_sequence_play", F_SequencePlay, 1, false);
    Code_Function_Add("layer_sequence_speedscale", F_SequenceSpeedscale, 2, false);
    Code_Function_Add("layer_sequence_get_x", F_SequenceGetTransform<&Q::x>, 1, false);
    Code_Function_Add("layer_sequence_get_y", F_SequenceGetTransform<&Q::y>, 1, false);
    Code_Function_Add("layer_sequence_get_angle", F_SequenceGetTransform<&Q::angle>, 1, false);
    Code_Function_Add("layer_sequence_get_xscale", F_SequenceGetTransform<&Q::xscale>, 1, false);
    Code_Function_Add("layer_sequence_get_yscale", F_SequenceGetTransform<&Q::yscale>, 1, false);
    Code_Function_Add("layer_sequence_get_headpos", F_SequenceGetPlayback<float, &I::headPosition, -1>, 1, false);
    // Without an instance the direction reads as 1, the same as forward play, while the other
    // playback getters give -1.
    Code_Function_Add("layer_sequence_get_headdir", F_SequenceGetPlayback<float, &I::headDirection, 1>, 1, false);
    Code_Function_Add("layer_sequence_get_sequence", F_SequenceGetSequence, 1, false);
    Code_Function_Add("layer_sequence_get_instance", F_SequenceGetInstance, 1, false);
    // For this flag and the next, -1 means no instance, which keeps it distinct from the 0 and 1
    // of a real answer.
    Code_Function_Add("layer_sequence_is_paused", F_SequenceGetPlayback<bool, &I::paused, -1>, 1, false);
    Code_Function_Add("layer_sequence_is_finished", F_SequenceGetPlayback<bool, &I::finished, -1>, 1, false);
    Code_Function_Add("layer_sequence_get_speedscale", F_SequenceGetPlayback<float, &I::speedScale, -1>, 1, false);
    Code_Function_Add("layer_sequence_get_length", F_SequenceGetLength, 1, false);
    Code_Function_Add("sequence_instance_exists", F_SequenceInstanceExists, 1, false);
}
