// The sequence builtins: sequences and tracks found by name, index, id or struct; their getters and
// setters; keyframes as maps; creating, finding and destroying sequences; the script-side
// constructors of tracks, keyframes and keyframe data; and the registration of the whole group.
#include "anim/anim_setup.h"

#include "anim/anim_curve.h"
#include "anim/anim_curve_builtins.h"
#include "anim/sequence.h"
#include "anim/sequence_eval.h"
#include "anim/sequence_instance.h"
#include "anim/sequence_keys.h"
#include "anim/sequence_manager.h"
#include "anim/sequence_track.h"
#include "core/builtin_record.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "core/text.h"
#include "data/builtin_result.h"
#include "data/ds_native.h"
#include "script/builtin_table.h"
#include "script/runtime_error.h"

// Lets scripts read, edit, build and destroy sequences, tracks and keyframes. A builtin here
// stores a fallback number in its result, checks its argument count, resolves the sequence or
// track it is given, and overwrites the fallback only when it has an answer. The SeqArg helpers do
// the resolving, so a struct and an id are both accepted, and lists of ids go out through
// SequenceBuiltin_ResultNumbers. A call that fails a check raises its message with the fallback
// still in place. SequenceBuiltins_Register hands the row table, curve builtins included, to the
// script function table.
#define SEQUENCE_BUILTIN(name) \
    static void name(RValue& result, CInstance* /*self*/, CInstance* /*other*/, int argc, RValue* args)

namespace {

// The sequence an argument names: a string by name, a struct only when it is a sequence, anything else
// by index. Null for none; *wrongStruct tells a struct of another kind.
CSequence* SeqArg_Sequence(const RValue* args, int at, bool* wrongStruct = nullptr)
{
    const RValue* value = &args[at];
    // Cleared before the switch so that the string and index paths leave it false too; a caller
    // that passes a pointer can read it after any outcome.
    if (wrongStruct)
        *wrongStruct = false;
    switch (RValue_Kind(value)) {
    case VALUE_STRING:
        return SequenceManager_FindSequence(value->str ? value->str->text : nullptr);
    case VALUE_OBJECT:
        // An object value can hold any kind of struct and the downcast checks nothing, so the kind
        // has to be compared first. A null object counts as a struct of the wrong kind.
        if (value->obj && value->obj->m_objectKind == SEQUENCE_KIND_SEQUENCE)
            return static_cast<CSequence*>(value->obj);
        if (wrongStruct)
            *wrongStruct = true;
        return nullptr;
    default:
        return SequenceManager_GetSequence(ZyGetInt32(args, at));
    }
}

// A track struct, or a track id looked up among the live tracks.
CSequenceBaseTrack* SeqArg_Track(const RValue* args, int at)
{
    const RValue* value = &args[at];
    if (RValue_Kind(value) == VALUE_OBJECT) {
        if (value->obj && value->obj->m_objectKind == SEQUENCE_KIND_TRACK)
            return static_cast<CSequenceBaseTrack*>(value->obj);
        // A struct of another kind ends here with null; it is not tried as a track id.
        return nullptr;
    }
    return SequenceManager_FindTrack(ZyGetInt32(args, at));
}

// result becomes a new array of the numbers.
void SequenceBuiltin_ResultNumbers(RValue& result, const int32_t* numbers, int32_t count)
{
    // The old value is released before the fields are filled in by hand; overwriting the pointer
    // first would lose whatever reference the result still held.
    RValue_Release(&result);
    RefDynamicArrayOfRValue* array = RefDynamicArrayOfRValue::Create();
    result.arr = array;
    result.flags = 0;
    result.kind = VALUE_ARRAY;
    // With a count of 0 the script gets an empty array, not the fallback number, and numbers may
    // then be null because the loop is not reached.
    if (count <= 0 || !RefDynamicArrayOfRValue::Grow(array, count))
        return;
    for (int32_t i = 0; i < count; i++)
        array->m_items[i].real = numbers[i];
}

// Track lists never hold more than this; a longer walk has met a damaged list.
constexpr int32_t TRACK_IDS_LIMIT = 1 << 20;

// The ids of a track list, in list order.
void SequenceBuiltin_ResultTrackIds(RValue& result, CSequenceBaseTrack* first)
{
    int32_t count = 0;
    // Counting stops at 1048576 tracks, so a list that runs back into itself still ends. The
    // second walk is bounded by this count and cannot write past the buffer.
    for (CSequenceBaseTrack* t = first; t && count < TRACK_IDS_LIMIT; t = t->nextTrack)
        count++;
    int32_t* ids = count > 0 ? static_cast<int32_t*>(MemoryManager::Alloc(sizeof(int32_t) * size_t(count), __FILE__,
                                                         __LINE__, false))
                             : nullptr;
    int32_t i = 0;
    for (CSequenceBaseTrack* t = first; t && i < count; t = t->nextTrack)
        ids[i++] = t->id;
    SequenceBuiltin_ResultNumbers(result, ids, count);
    MemoryManager::Free(ids);
}

// The builtin's name with "() - wrong number of arguments", raised when the count differs.
bool SeqArg_WrongCount(int argc, int expected, const char* name)
{
    if (argc == expected)
        return false;
    RaiseError("%s() - wrong number of arguments", name);
    return true;
}

// The one-argument builtins raise their own count message and go on only when there is an argument.
bool SeqArg_MissingOne(int argc, const char* message)
{
    if (argc == 1)
        return false;
    RaiseErrorText(message);
    // With 0 arguments this is true and the builtin leaves, as there is no args[0] to read. With 3
    // it is false after the message, so the builtin carries on with the first argument if raising
    // returns.
    return argc < 1;
}

// Guards the two constructors that pass a script's number straight on as the kind: 1 to 7 and 13
// to 16 are accepted, so 0, 8 to 12 and 17 are refused.
bool KeyKind_IsValid(int32_t kind)
{
    return (kind >= 1 && kind <= 7) || (kind >= 13 && kind <= 16);
}

// The id a real key's curve has: a key with its own curve names it among the owning track's curves by
// its curve index; a registered curve is found in the curve table. -1 for none.
int32_t SequenceKey_CurveId(CSequenceBaseTrack* owner, const CTrackKeyBase* data)
{
    // Both the flag and the pointer must be set for the owned lookup; a key with the flag alone is
    // treated like one naming a registered curve. The result is the index stored in the curve
    // found, not the key's own curveIndex.
    if (data->hasEmbeddedCurve && data->embeddedCurve) {
        CAnimCurve* curve = owner->FindOwnedCurve(data->curveIndex);
        return curve ? curve->index : -1;
    }
    if (data->curveIndex == -1)
        return -1;
    CAnimCurve* curve = AnimCurveManager_GetCurve(data->curveIndex);
    return curve ? curve->index : -1;
}

} // namespace

// ---- Setters and getters.

SEQUENCE_BUILTIN(F_SequenceLength)
{
    // On success -1 stays the result as well, so a script cannot tell from it whether a sequence
    // was found. The three setters that follow do the same.
    BuiltinResult_Real(result, -1.0);
    if (SeqArg_WrongCount(argc, 2, "sequence_length"))
        return;
    if (CSequence* sequence = SeqArg_Sequence(args, 0)) {
        // The length is read as a whole number and kept from going negative: -5 is stored as 0.
        // Heads are not touched here; UpdateElement wraps them against the new length when it next
        // handles an element.
        int32_t frames = ZyGetInt32(args, 1);
        sequence->length = float(frames < 0 ? 0 : frames);
    }
}

SEQUENCE_BUILTIN(F_SequenceFps)
{
    BuiltinResult_Real(result, -1.0);
    if (SeqArg_WrongCount(argc, 2, "sequence_fps"))
        return;
    if (CSequence* sequence = SeqArg_Sequence(args, 0)) {
        float speed = ZyGetFloat(args, 1);
        // Asking for > 0 instead of < 0 matters because a NaN fails both tests, and this form
        // sends it to 0. Negative speeds end at 0 too, so backward play cannot be set here.
        sequence->playbackSpeed = speed > 0.0f ? speed : 0.0f; // NaN too
    }
}

SEQUENCE_BUILTIN(F_SequenceLoopmode)
{
    BuiltinResult_Real(result, -1.0);
    if (SeqArg_WrongCount(argc, 2, "sequence_loopmode"))
        return;
    if (CSequence* sequence = SeqArg_Sequence(args, 0))
        sequence->loopMode = ZyGetInt32(args, 1);
}

SEQUENCE_BUILTIN(F_SequenceName)
{
    BuiltinResult_Real(result, -1.0);
    if (SeqArg_WrongCount(argc, 2, "sequence_name"))
        return;
    if (CSequence* sequence = SeqArg_Sequence(args, 0)) {
        // The copy is made before the old name is freed, so an argument that points at the current
        // name would still be readable. The sequence owns the copy and frees it on the next
        // rename.
        char* name = ZyStrDup(ZyGetString(args, 1));
        MemoryManager::Free(sequence->name);
        sequence->name = name;
    }
}

// One body serves the number getters: the member pointer picks the field at compile time and the
// value is widened to double. The fallback -1 means no sequence was found.
template <typename Field, Field CSequence::*Member>
static void Sequence_GetNumber(RValue& result, int argc, RValue* args, const char* name)
{
    BuiltinResult_Real(result, -1.0);
    if (SeqArg_WrongCount(argc, 1, name))
        return;
    if (CSequence* sequence = SeqArg_Sequence(args, 0))
        BuiltinResult_Real(result, double(sequence->*Member));
}

SEQUENCE_BUILTIN(F_SequenceGetLength)
{
    Sequence_GetNumber<float, &CSequence::length>(result, argc, args, "sequence_get_length");
}

SEQUENCE_BUILTIN(F_SequenceGetFps)
{
    Sequence_GetNumber<float, &CSequence::playbackSpeed>(result, argc, args, "sequence_get_fps");
}

SEQUENCE_BUILTIN(F_SequenceGetLoopmode)
{
    Sequence_GetNumber<int32_t, &CSequence::loopMode>(result, argc, args, "sequence_get_loopmode");
}

SEQUENCE_BUILTIN(F_SequenceGetName)
{
    BuiltinResult_Real(result, -1.0);
    if (SeqArg_WrongCount(argc, 1, "sequence_get_name"))
        return;
    // An unnamed sequence gives an empty string while a missing one gives the number -1, so the
    // script can tell them apart by type.
    if (CSequence* sequence = SeqArg_Sequence(args, 0))
        RValue_SetString(&result, sequence->name ? sequence->name : "");
}

SEQUENCE_BUILTIN(F_SequenceGetTracks)
{
    BuiltinResult_Real(result, -1.0);
    if (SeqArg_WrongCount(argc, 1, "sequence_get_tracks"))
        return;
    // Only the top-level tracks are listed; the children of a track come from
    // sequence_track_get_tracks. A sequence without tracks gives an empty array, a missing one -1.
    if (CSequence* sequence = SeqArg_Sequence(args, 0))
        SequenceBuiltin_ResultTrackIds(result, sequence->tracks);
}

SEQUENCE_BUILTIN(F_SequenceTrackGetName)
{
    BuiltinResult_Real(result, -1.0);
    if (SeqArg_WrongCount(argc, 1, "sequence_track_get_name"))
        return;
    if (CSequenceBaseTrack* track = SeqArg_Track(args, 0))
        RValue_SetString(&result, track->name ? track->name : "");
}

SEQUENCE_BUILTIN(F_SequenceTrackGetType)
{
    BuiltinResult_Real(result, -1.0);
    if (SeqArg_WrongCount(argc, 1, "sequence_track_get_type"))
        return;
    if (CSequenceBaseTrack* track = SeqArg_Track(args, 0))
        BuiltinResult_Real(result, track->type);
}

SEQUENCE_BUILTIN(F_SequenceTrackGetAnimcurves)
{
    BuiltinResult_Real(result, -1.0);
    if (SeqArg_WrongCount(argc, 1, "sequence_track_get_animcurves"))
        return;
    CSequenceBaseTrack* track = SeqArg_Track(args, 0);
    if (!track)
        return;
    int32_t* ids = track->curveCount > 0 ? static_cast<int32_t*>(MemoryManager::Alloc(
                                               sizeof(int32_t) * size_t(track->curveCount), __FILE__, __LINE__, false))
                                         : nullptr;
    // An empty curve slot is written as -1 instead of being left out, so array position i still
    // stands for curve slot i.
    for (int32_t i = 0; i < track->curveCount; i++)
        ids[i] = track->curves[i] ? track->curves[i]->index : -1;
    SequenceBuiltin_ResultNumbers(result, ids, track->curveCount);
    MemoryManager::Free(ids);
}

SEQUENCE_BUILTIN(F_SequenceTrackGetNumkeyframes)
{
    // The fallback here is 0, so an unknown track looks the same as a track without keyframes.
    BuiltinResult_Real(result, 0.0);
    if (SeqArg_WrongCount(argc, 1, "sequence_track_get_numkeyframes"))
        return;
    if (CSequenceBaseTrack* track = SeqArg_Track(args, 0))
        BuiltinResult_Real(result, track->GetLinkedKeyframeCount());
}

// A new map of the keyframe: its position, length and flags, then its first channel's data by track
// type. A keyframe without channels gives the four common keys alone.
SEQUENCE_BUILTIN(F_SequenceTrackGetKeyframe)
{
    BuiltinResult_Real(result, -1.0);
    if (SeqArg_WrongCount(argc, 2, "sequence_track_get_keyframe"))
        return;
    CSequenceBaseTrack* track = SeqArg_Track(args, 0);
    if (!track)
        return;
    int32_t index = ZyGetInt32(args, 1);
    CSequenceBaseTrack* owner = track;
    // Follows the links to the last track, which holds the keyframes: if A links to B and B to C,
    // the owner is C. The type used below is still that of the track asked for.
    for (CSequenceBaseTrack* next = track->GetLinkedTrack(); next; next = next->GetLinkedTrack())
        owner = next;
    CKeyFrameStore* store = owner->keyframes;
    int32_t type = track->type;
    bool mapped = (type >= TRACK_GRAPHIC && type <= TRACK_SEQUENCE) || type == TRACK_INSTANCE;
    // All refusals come before the map is created, so a failed lookup leaves no map behind.
    if (!store || !mapped || index < 0 || index >= store->count || !store->keyframes[index])
        return;
    const Keyframe* key = store->keyframes[index];
    // Nothing here destroys the map. Its id becomes the result, and releasing it is up to the
    // script.
    int32_t map = CreateDsMap(0);
    DsMap_AddReal(map, "key", key->frame);
    DsMap_AddReal(map, "length", key->length);
    DsMap_AddReal(map, "stretch", key->stretch ? 1.0 : 0.0);
    DsMap_AddReal(map, "disabled", key->disabled ? 1.0 : 0.0);
    if (const CTrackKeyBase* data = key->FirstChannel()) {
        switch (type) {
        case TRACK_GRAPHIC: DsMap_AddReal(map, "sprite_index", data->spriteIndex); break;
        case TRACK_AUDIO:
            DsMap_AddReal(map, "sound_index", data->soundIndex);
            DsMap_AddReal(map, "emitter_index", data->emitterIndex);
            DsMap_AddReal(map, "mode", data->playbackMode);
            break;
        case TRACK_REAL:
            DsMap_AddReal(map, "value", data->value);
            // The owner is passed, not the track asked for, because a key's own curve is listed
            // with the track that holds the keyframes.
            DsMap_AddReal(map, "curve_index", SequenceKey_CurveId(owner, data));
            break;
        case TRACK_COLOUR: DsMap_AddReal(map, "value", double(data->colour)); break;
        case TRACK_BOOL: DsMap_AddReal(map, "value", data->boolValue ? 1.0 : 0.0); break;
        case TRACK_STRING: DsMap_AddString(map, "value", data->text ? data->text : ""); break;
        case TRACK_SEQUENCE: DsMap_AddReal(map, "sequence_index", data->sequence); break;
        default: DsMap_AddReal(map, "object_index", data->objectIndex); break;
        }
    }
    BuiltinResult_Real(result, map);
}

SEQUENCE_BUILTIN(F_SequenceTrackGetTracks)
{
    BuiltinResult_Real(result, 0.0);
    if (SeqArg_WrongCount(argc, 1, "sequence_track_get_tracks"))
        return;
    if (CSequenceBaseTrack* track = SeqArg_Track(args, 0))
        SequenceBuiltin_ResultTrackIds(result, track->tracks);
}

SEQUENCE_BUILTIN(F_SequenceGetObjects)
{
    BuiltinResult_Real(result, -1.0);
    if (SeqArg_WrongCount(argc, 1, "sequence_get_objects"))
        return;
    CSequence* sequence = SeqArg_Sequence(args, 0);
    if (!sequence)
        return;
    int32_t count = 0;
    // The array belongs to this call and is freed below, once its numbers have been copied into
    // the result.
    int32_t* objects = sequence->GetObjectIndices(&count);
    SequenceBuiltin_ResultNumbers(result, objects, count);
    MemoryManager::Free(objects);
}

// ---- Create, get, exist, destroy.

SEQUENCE_BUILTIN(F_SequenceCreate)
{
    (void)argc, (void)args;
    BuiltinResult_Real(result, -1.0);
    CSequence* sequence = SequenceManager_NewSequence();
    if (!sequence)
        return RaiseErrorText("sequence_create() - could not create new sequence");
    // The script receives the struct itself, not an id; SeqArg_Sequence takes it back in the other
    // builtins.
    BuiltinResult_Object(result, sequence);
}

SEQUENCE_BUILTIN(F_SequenceDestroy)
{
    BuiltinResult_Real(result, -1.0);
    if (SeqArg_MissingOne(argc, "sequence_destroy() - requires a sequence ID or object"))
        return;
    CSequence* sequence = SeqArg_Sequence(args, 0);
    // A struct can outlive its place in the manager, so finding a sequence is not enough: one the
    // manager no longer holds is refused here, which keeps it from being destroyed twice.
    if (!sequence || !SequenceManager_ContainsSequence(sequence))
        return RaiseErrorText("sequence_destroy() - specified sequence not valid");
    if (sequence->fromGameData)
        return RaiseErrorText("sequence_destroy() - can't delete a sequence created in the IDE");
    SequenceManager_DestroySequence(sequence);
}

SEQUENCE_BUILTIN(F_SequenceGet)
{
    BuiltinResult_Real(result, -1.0);
    if (SeqArg_MissingOne(argc, "sequence_get() - requires a sequence ID"))
        return;
    CSequence* sequence = SeqArg_Sequence(args, 0);
    if (!sequence)
        return RaiseErrorText("sequence_get() - specified sequence not valid");
    // A name or an index is turned into the struct; a sequence struct comes back as it was passed.
    BuiltinResult_Object(result, sequence);
}

SEQUENCE_BUILTIN(F_SequenceExists)
{
    BuiltinResult_Real(result, -1.0);
    if (SeqArg_MissingOne(argc, "sequence_exists() - requires a sequence ID or struct"))
        return;
    const RValue* value = &args[0];
    bool exists;
    // A struct answers 1 only if it is a sequence and the manager still holds it. Any other value
    // goes through the index test, without the lookup by name that SeqArg_Sequence offers.
    if (RValue_Kind(value) == VALUE_OBJECT)
        exists = value->obj && value->obj->m_objectKind == SEQUENCE_KIND_SEQUENCE
                 && SequenceManager_ContainsSequence(static_cast<CSequence*>(value->obj));
    else
        exists = SequenceManager_Exists(ZyGetInt32(args, 0));
    BuiltinResult_Real(result, exists ? 1.0 : 0.0);
}

// ---- Constructors.

SEQUENCE_BUILTIN(F_SequenceTrackNew)
{
    BuiltinResult_Real(result, -1.0);
    if (SeqArg_MissingOne(argc, "sequencetrack_new() - requires a type parameter"))
        return;
    CSequenceBaseTrack* track = SequenceTrack_New(ZyGetInt32(args, 0));
    if (!track)
        return RaiseErrorText("Unsupported track type");
    BuiltinResult_Object(result, track);
}

SEQUENCE_BUILTIN(F_SequenceKeyframeNew)
{
    BuiltinResult_Real(result, -1.0);
    if (SeqArg_MissingOne(argc, "sequencekeyframe_new() - requires a type parameter"))
        return;
    int32_t kind = ZyGetInt32(args, 0);
    if (!KeyKind_IsValid(kind))
        return RaiseErrorText("Unsupported keyframe type");
    BuiltinResult_Object(result, new Keyframe(kind));
}

SEQUENCE_BUILTIN(F_SequenceKeyframedataNew)
{
    BuiltinResult_Real(result, -1.0);
    if (SeqArg_MissingOne(argc, "sequencekeyframedata_new() - requires a type parameter"))
        return;
    int32_t kind = ZyGetInt32(args, 0);
    if (!KeyKind_IsValid(kind))
        return RaiseErrorText("Unsupported keyframe type");
    BuiltinResult_Object(result, new CTrackKeyBase(kind));
}

// The instance tracks of that object in the instance's sequence drive the given instance instead of
// one of their own; the evaluation path is put back on every way out, a raised error included.
SEQUENCE_BUILTIN(F_SequenceInstanceOverrideObject)
{
    BuiltinResult_Real(result, -1.0);
    if (argc != 3)
        return RaiseErrorText("sequence_instance_override_object() - wrong number of arguments");
    const RValue* value = &args[0];
    // Only the instance struct is accepted, and its kind is checked before the downcast that
    // follows.
    if (RValue_Kind(value) != VALUE_OBJECT || !value->obj || value->obj->m_objectKind != SEQUENCE_KIND_INSTANCE)
        return RaiseErrorText("sequence_instance_override_object() - specified sequence instance is not valid");
    auto* instance = static_cast<CSequenceInstance*>(value->obj);
    CSequence* sequence = SequenceManager_GetSequence(instance->sequence);
    if (!sequence)
        return;
    int32_t object = ZyGetInt32(args, 1);
    int32_t instanceId = ZyGetInt32(args, 2);
    SequenceEvalPathScope scope;
    // UpdateElement also puts the sequence on the path before it calls CreateTrackInstances, so
    // both calls work below the same root.
    SequenceEvalPath_Push(sequence);
    // UpdateElement passes -1 for the object and the instance and names a layer; here it is the
    // other way round, with both given and no layer.
    instance->CreateTrackInstances(sequence->tracks, object, instanceId, -1);
}

// ---- Registration.

namespace {

struct SequenceRow {
    const char* name;
    BuiltinFunction function;
    int argCount;
};

// Rows are registered from top to bottom, so inserting or moving one shifts the place of those
// after it.
const SequenceRow SEQUENCE_BUILTIN_ROWS[] = {
    {"sequence_length", F_SequenceLength, 2},
    {"sequence_fps", F_SequenceFps, 2},
    {"sequence_loopmode", F_SequenceLoopmode, 2},
    {"sequence_name", F_SequenceName, 2},
    {"sequence_get_length", F_SequenceGetLength, 1},
    {"sequence_get_fps", F_SequenceGetFps, 1},
    {"sequence_get_loopmode", F_SequenceGetLoopmode, 1},
    {"sequence_get_name", F_SequenceGetName, 1},
    {"sequence_get_tracks", F_SequenceGetTracks, 1},
    {"sequence_track_get_name", F_SequenceTrackGetName, 1},
    {"sequence_track_get_type", F_SequenceTrackGetType, 1},
    {"sequence_track_get_animcurves", F_SequenceTrackGetAnimcurves, 1},
    {"sequence_track_get_numkeyframes", F_SequenceTrackGetNumkeyframes, 1},
    {"sequence_track_get_keyframe", F_SequenceTrackGetKeyframe, 2},
    {"sequence_track_get_tracks", F_SequenceTrackGetTracks, 1},
    {"animcurve_get", F_AnimcurveGet, 1},
    {"animcurve_get_channel", F_AnimcurveGetChannel, 2},
    {"animcurve_get_channel_index", F_AnimcurveGetChannelIndex, 2},
    {"animcurve_channel_evaluate", F_AnimcurveChannelEvaluate, 2},
    {"sequence_create", F_SequenceCreate, 0},
    {"sequence_destroy", F_SequenceDestroy, 1},
    {"sequence_get", F_SequenceGet, 1},
    {"sequence_exists", F_SequenceExists, 1},
    {"animcurve_create", F_AnimcurveCreate, 0},
    {"animcurve_destroy", F_AnimcurveDestroy, 1},
    {"animcurve_exists", F_AnimcurveExists, 1},
    {"animcurve_channel_new", F_AnimcurveChannelNew, 0},
    {"animcurve_point_new", F_AnimcurvePointNew, 0},
    {"sequence_keyframe_new", F_SequenceKeyframeNew, 1},
    {"sequence_keyframedata_new", F_SequenceKeyframedataNew, 1},
    {"sequence_track_new", F_SequenceTrackNew, 1},
    {"sequence_get_objects", F_SequenceGetObjects, 1},
    {"sequence_instance_override_object", F_SequenceInstanceOverrideObject, 3},
};

} // namespace

void SequenceBuiltins_Register()
{
    // The row's count is only handed on; the sequence builtins above that take arguments check
    // argc again themselves.
    for (const SequenceRow& row : SEQUENCE_BUILTIN_ROWS)
        Code_Function_Add(row.name, row.function, row.argCount, false);
}
