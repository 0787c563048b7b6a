// Script properties of sequences and tracks, and the keyframe-list and track-list replacements.
#include "anim/sequence_properties.h"

#include <cmath>
#include <strings.h>

#include "anim/sequence.h"
#include "anim/sequence_manager.h"
#include "anim/sequence_property_support.h"
#include "anim/sequence_track.h"
#include "core/console.h"
#include "core/gc.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "script/runtime_error.h"

namespace {

// Lets scripts read and write sequences and tracks through named properties. The InitPrototype
// functions attach an object to a shared prototype, whose row table pairs each property name with
// a getter and, where writing is allowed, a setter. Properties that are not lists refuse an
// element index, and setters check or convert args[0] before they store it. The list properties
// are replaced as whole arrays: tracks are relinked through nextTrack and parent, while keyframes
// are handed to their store. A setter that makes one object refer to a track reports the new
// reference to the collector.
SeqPrototype s_sequencePrototype;
SeqPrototype s_trackPrototype;
SeqPrototype s_clipMaskPrototype;
SeqPrototype s_realTrackPrototype;
SeqPrototype s_colourTrackPrototype;

// Track lists never hold more than this; a longer walk has met a damaged list.
constexpr int32_t TRACK_LIST_LIMIT = 1 << 20;

using Getter = ZyAccessorFunction;

// ---- Track lists.

int32_t TrackList_Count(CSequenceBaseTrack* first)
{
    int32_t n = 0;
    // The limit ends the walk, so a list that loops back on itself counts as 1048576 tracks
    // instead of hanging.
    for (CSequenceBaseTrack* t = first; t && n < TRACK_LIST_LIMIT; t = t->nextTrack)
        n++;
    return n;
}

// Without an index the result is a new array of the tracks in list order; with one it is that
// track alone. The count is taken first because it both sizes the array and bounds the index,
// which keeps the walks below from stepping past the last track.
void TrackList_Get(CSequenceBaseTrack* first, RValue& result, int32_t index)
{
    int32_t count = TrackList_Count(first);
    if (index == SEQPROP_NO_INDEX) {
        RefDynamicArrayOfRValue* array = SeqProp_NewArray(result, count);
        int32_t i = 0;
        for (CSequenceBaseTrack* t = first; t && i < count; t = t->nextTrack)
            SeqProp_PutObject(array, i++, t);
        return;
    }
    if (SeqProp_IndexOutside(index, count))
        return;
    CSequenceBaseTrack* t = first;
    for (int32_t i = 0; i < index; i++)
        t = t->nextTrack;
    SeqProp_Object(result, t);
}

// Takes the track out of the list at *head; true when it was there.
bool TrackList_Remove(CSequenceBaseTrack** head, CSequenceBaseTrack* track)
{
    int32_t n = 0;
    // The cursor points at the link leading to a track, either the head or the previous track's
    // nextTrack, so taking out the first track needs no special case.
    for (CSequenceBaseTrack** at = head; *at && n < TRACK_LIST_LIMIT; at = &(*at)->nextTrack, n++) {
        if (*at == track) {
            *at = track->nextTrack;
            // Without this the removed track would still lead into the list it has left.
            track->nextTrack = nullptr;
            return true;
        }
    }
    return false;
}

// A track joining a list leaves the one it was in: its parent's, or a sequence's of the table.
void Track_Detach(CSequenceBaseTrack* track)
{
    // The parent's list is tried first. The search through the table then serves top-level tracks,
    // which have no parent, and tracks their parent's list did not contain. The parent field is
    // left as it was, so the caller has to set it afterwards.
    if (track->parent && TrackList_Remove(&track->parent->tracks, track))
        return;
    for (int32_t i = 0; i < SequenceManager_Capacity(); i++)
        if (CSequence* sequence = SequenceManager_GetSequence(i))
            if (TrackList_Remove(&sequence->tracks, track))
                return;
}

// Climbs the parent links starting at the track itself, so a track counts as its own ancestor.
// That is what refuses an array naming the owner. The step limit ends the climb if the parent
// links form a loop.
bool Track_IsAncestorOf(const CSequenceBaseTrack* candidate, const CSequenceBaseTrack* track)
{
    int32_t n = 0;
    for (const CSequenceBaseTrack* t = track; t && n < TRACK_LIST_LIMIT; t = t->parent, n++)
        if (t == candidate)
            return true;
    return false;
}

// Track-list replacement for a sequence (owner null) or a track. An array holding a track twice, the
// owner or an ancestor of it would make the track tree loop: such an entry is refused like a non-track.
void TrackList_Set(CSequence* sequence, CSequenceBaseTrack* owner, const RValue* value, int32_t index)
{
    if (index != SEQPROP_NO_INDEX)
        return RaiseErrorText("Can't currently set an individual element of the tracks property");
    RefDynamicArrayOfRValue* array = SeqProp_ArrayOf(value);
    if (!array)
        return;
    int32_t length = array->m_length;
    if (length > 0 && !array->m_items)
        return RaiseErrorText("Invalid array passed to tracks property");
    // Every entry is checked before any link changes, so a refused array leaves the old list
    // whole. In [A, B, A] entry 2 is refused because it matches entry 0.
    for (int32_t i = 0; i < length; i++) {
        auto* track = static_cast<CSequenceBaseTrack*>(SeqProp_ObjectOfKind(&array->m_items[i], SEQUENCE_KIND_TRACK));
        bool refused = !track || (owner && Track_IsAncestorOf(track, owner));
        for (int32_t j = 0; j < i && !refused; j++)
            refused = array->m_items[j].obj == track;
        if (refused)
            return RaiseError("Entry %d in array passed to tracks property is not a track", i);
    }
    CSequenceBaseTrack** head = owner ? &owner->tracks : &sequence->tracks;
    // The old list is taken apart before the new one is built, so tracks present in both can be
    // put back in another order. The next link is saved first because the loop clears it.
    for (CSequenceBaseTrack* t = *head; t;) {
        CSequenceBaseTrack* next = t->nextTrack;
        t->nextTrack = nullptr;
        // A track that names some other parent keeps it.
        if (owner && t->parent == owner)
            t->parent = nullptr;
        t = next;
    }
    *head = nullptr;
    ZyObjectBase* holder = owner ? static_cast<ZyObjectBase*>(owner) : sequence;
    // A sequence inserts first to last (reading back reversed, as loaded); a track last to first.
    for (int32_t k = 0; k < length; k++) {
        // Each insertion goes to the head. For [A, B, C] a sequence inserts A, B, C and ends up
        // with C, B, A, while a track inserts C, B, A and ends up with A, B, C.
        int32_t i = owner ? length - 1 - k : k;
        auto* track = static_cast<CSequenceBaseTrack*>(array->m_items[i].obj);
        // Detaching has to come before nextTrack is overwritten, because the list being left is
        // closed up through that link; in the other order its remaining tracks would be lost.
        Track_Detach(track);
        track->parent = owner; // a track taken from a track's list into a sequence's has no parent now
        track->nextTrack = *head;
        *head = track;
        // The collector has to hear of each new reference from the holder, or it might miss that
        // the track is still in use.
        GC_WriteBarrier(holder, track);
    }
}

// Serves both the event lists, which take no element index, and the keyframes of tracks, which do.
// A missing store reads as the number -1, not as an empty array. The array is built anew on each
// read, so adding or removing elements in it leaves the store alone, though its elements are the
// store's own keyframe objects.
void Keyframes_Get(CKeyFrameStore* store, RValue& result, int32_t index, bool indexable)
{
    if (!indexable && SeqProp_RefuseIndex(index))
        return;
    if (!store)
        return SeqProp_Real(result, -1.0);
    if (index == SEQPROP_NO_INDEX) {
        RefDynamicArrayOfRValue* array = SeqProp_NewArray(result, store->count);
        for (int32_t i = 0; i < store->count; i++)
            SeqProp_PutObject(array, i, store->keyframes[i]);
        return;
    }
    if (!SeqProp_IndexOutside(index, store->count))
        SeqProp_Object(result, store->keyframes[index]);
}

double FloatOf(RValue** args)
{
    return RValue_ToReal(args[0]);
}

// ---- Sequence.

CSequence* Seq(CInstance* self)
{
    // The cast checks nothing, so these accessors may only be attached to objects that really are
    // sequences; SEQUENCE_ROWS is therefore used by Sequence_InitPrototype alone.
    return SeqProp_Self<CSequence>(self);
}

void Seq_GetName(CInstance* self, CInstance*, RValue& result, int, RValue** args)
{
    if (!SeqProp_RefuseIndex(SeqProp_Index(args, 0)))
        SeqProp_String(result, Seq(self)->name);
}

void Seq_SetName(CInstance* self, CInstance*, RValue&, int, RValue** args)
{
    if (!SeqProp_RefuseIndex(SeqProp_Index(args, 1)))
        SeqProp_SetText(&Seq(self)->name, args[0]);
}

// A getter of a float or integer field of the sequence.
template <typename Field, Field CSequence::*Member>
void Seq_GetNumber(CInstance* self, CInstance*, RValue& result, int, RValue** args)
{
    if (!SeqProp_RefuseIndex(SeqProp_Index(args, 0)))
        SeqProp_Real(result, double(Seq(self)->*Member));
}

// An integer field that takes 0 .. limit; other values are logged and leave it.
template <int32_t CSequence::*Member, int32_t Limit>
void Seq_SetBounded(CInstance* self, CInstance*, RValue&, int, RValue** args)
{
    if (SeqProp_RefuseIndex(SeqProp_Index(args, 1)))
        return;
    int32_t mode = RValue_ToInt32(args[0]);
    if (mode >= 0 && mode <= Limit) {
        Seq(self)->*Member = mode;
        return;
    }
    // The name is chosen by comparing member pointers, so another field given this setter would be
    // logged as playbackSpeedType unless this line is extended.
    const char* what = Member == &CSequence::loopMode ? "loopmode" : "playbackSpeedType";
    g_pLogConsole->Output("Trying to set %s property of sequence to out-of-bounds value %f\n", what, FloatOf(args));
}

// Kinds of float setters: stored as given, negatives made 0, values not above 0 made 0.
enum FloatRule { FLOAT_ANY, FLOAT_NOT_NEGATIVE, FLOAT_POSITIVE };

float Float_Apply(double value, FloatRule rule)
{
    float f = float(value);
    if (rule == FLOAT_NOT_NEGATIVE && !(f >= 0.0f))
        return 0.0f;
    if (rule == FLOAT_POSITIVE && !(f > 0.0f))
        return 0.0f;
    return f;
}

template <float CSequence::*Member, FloatRule Rule>
void Seq_SetFloat(CInstance* self, CInstance*, RValue&, int, RValue** args)
{
    if (!SeqProp_RefuseIndex(SeqProp_Index(args, 1)))
        Seq(self)->*Member = Float_Apply(FloatOf(args), Rule);
}

template <CKeyFrameStore* CSequence::*Member>
void Seq_GetEventKeys(CInstance* self, CInstance*, RValue& result, int, RValue** args)
{
    Keyframes_Get(Seq(self)->*Member, result, SeqProp_Index(args, 0), false);
}

template <CKeyFrameStore* CSequence::*Member>
void Seq_SetEventKeys(CInstance* self, CInstance*, RValue&, int, RValue** args)
{
    // The contents of the existing store are replaced, not the store itself, so a sequence without
    // one raises the error text instead of getting a new store.
    SequenceProperties_ReplaceKeyframes(Seq(self)->*Member, args[0], SeqProp_Index(args, 1),
        "Sequence data is corrupted");
}

void Seq_GetTracks(CInstance* self, CInstance*, RValue& result, int, RValue** args)
{
    TrackList_Get(Seq(self)->tracks, result, SeqProp_Index(args, 0));
}

void Seq_SetTracks(CInstance* self, CInstance*, RValue&, int, RValue** args)
{
    // The null owner marks these as top-level tracks: each one ends with a null parent.
    TrackList_Set(Seq(self), nullptr, args[0], SeqProp_Index(args, 1));
}

using S = CSequence;
// The first row has a second use: SeqProp_Setup looks for its name on the remembered prototype to
// decide whether that prototype can still be used. Whatever row stands first must therefore be a
// property the prototype really has.
const ZyAccessorRow SEQUENCE_ROWS[] = {
    {"name", Seq_GetName, Seq_SetName},
    {"loopmode", Seq_GetNumber<int32_t, &S::loopMode>, Seq_SetBounded<&S::loopMode, 2>},
    {"playbackSpeed", Seq_GetNumber<float, &S::playbackSpeed>, Seq_SetFloat<&S::playbackSpeed, FLOAT_ANY>},
    {"playbackSpeedType", Seq_GetNumber<int32_t, &S::playbackSpeedType>, Seq_SetBounded<&S::playbackSpeedType, 1>},
    {"length", Seq_GetNumber<float, &S::length>, Seq_SetFloat<&S::length, FLOAT_NOT_NEGATIVE>},
    {"xorigin", Seq_GetNumber<float, &S::xorigin>, Seq_SetFloat<&S::xorigin, FLOAT_ANY>},
    {"yorigin", Seq_GetNumber<float, &S::yorigin>, Seq_SetFloat<&S::yorigin, FLOAT_ANY>},
    {"volume", Seq_GetNumber<float, &S::volume>, Seq_SetFloat<&S::volume, FLOAT_POSITIVE>},
    {"messageEventKeyframes", Seq_GetEventKeys<&S::messageEventKeyframes>,
        Seq_SetEventKeys<&S::messageEventKeyframes>},
    {"momentKeyframes", Seq_GetEventKeys<&S::momentKeyframes>, Seq_SetEventKeys<&S::momentKeyframes>},
    {"tracks", Seq_GetTracks, Seq_SetTracks},
};

// ---- Tracks.

CSequenceBaseTrack* Trk(CInstance* self)
{
    return SeqProp_Self<CSequenceBaseTrack>(self);
}

struct SubTypeName {
    const char* name;
    int32_t subType;
};
// The numbers are what scripts read back as subType, so changing one changes what they see.
constexpr SubTypeName SUB_TYPE_NAMES[] = {
    {"position", 14}, {"scale", 15}, {"gain", 5}, {"pitch", 6}, {"falloff", 7},
    {"rotation", 8}, {"blend_add", 9}, {"blend_multiply", 10}, {"mask", 12}, {"subject", 13},
    {"origin", 16}, {"image_speed", 17}, {"image_index", 18}, {"image_angle", 19}, {"image_blend", 20},
};

// Upper and lower case are treated alike, so "Scale" gives 15; a null name or one outside the
// table gives 0.
int32_t SubType_FromName(const char* name)
{
    for (const SubTypeName& row : SUB_TYPE_NAMES)
        if (name && strcasecmp(row.name, name) == 0)
            return row.subType;
    return 0;
}

void Trk_GetType(CInstance* self, CInstance*, RValue& result, int, RValue** args)
{
    if (!SeqProp_RefuseIndex(SeqProp_Index(args, 0)))
        SeqProp_Real(result, Trk(self)->type);
}

void Trk_GetName(CInstance* self, CInstance*, RValue& result, int, RValue** args)
{
    if (!SeqProp_RefuseIndex(SeqProp_Index(args, 0)))
        SeqProp_String(result, Trk(self)->name);
}

void Trk_SetName(CInstance* self, CInstance*, RValue&, int, RValue** args)
{
    if (SeqProp_RefuseIndex(SeqProp_Index(args, 1)))
        return;
    CSequenceBaseTrack* track = Trk(self);
    SeqProp_SetText(&track->name, args[0]);
    // The subtype is derived from the name and has no setter, so each rename must work it out
    // again: "rotation" gives 8, and a later "arm" puts it back to 0.
    track->subType = SubType_FromName(track->name);
}

void Trk_GetSubType(CInstance* self, CInstance*, RValue& result, int, RValue** args)
{
    // The unsigned step makes a negative subtype read as a large positive number, -1 as
    // 4294967295.
    if (!SeqProp_RefuseIndex(SeqProp_Index(args, 0)))
        SeqProp_Real(result, double(uint32_t(Trk(self)->subType)));
}

void Trk_GetTraits(CInstance* self, CInstance*, RValue& result, int, RValue** args)
{
    if (SeqProp_RefuseIndex(SeqProp_Index(args, 0)))
        return;
    // Traits come back as a 32-bit integer value, where the other numeric getters here give a
    // real. The 64-bit member is cleared first so that nothing of the old value remains beside the
    // 32-bit one.
    RValue_Release(&result);
    result.v64 = 0;
    result.v32 = Trk(self)->traits;
    result.flags = 0;
    result.kind = VALUE_INT32;
}

void Trk_SetTraits(CInstance* self, CInstance*, RValue&, int, RValue** args)
{
    if (!SeqProp_RefuseIndex(SeqProp_Index(args, 1)))
        Trk(self)->traits = RValue_ToInt32(args[0]);
}

void Trk_GetTracks(CInstance* self, CInstance*, RValue& result, int, RValue** args)
{
    TrackList_Get(Trk(self)->tracks, result, SeqProp_Index(args, 0));
}

void Trk_SetTracks(CInstance* self, CInstance*, RValue&, int, RValue** args)
{
    TrackList_Set(nullptr, Trk(self), args[0], SeqProp_Index(args, 1));
}

template <bool CSequenceBaseTrack::*Tag>
void Trk_GetShown(CInstance* self, CInstance*, RValue& result, int, RValue** args)
{
    // The field holds the opposite of the property, so a track with invisible set reads as visible
    // 0.
    if (!SeqProp_RefuseIndex(SeqProp_Index(args, 0)))
        SeqProp_Real(result, Trk(self)->*Tag ? 0.0 : 1.0);
}

// true takes the tag away, false puts it on; either leaves a track already so as it is.
template <bool CSequenceBaseTrack::*Tag>
void Trk_SetShown(CInstance* self, CInstance*, RValue&, int, RValue** args)
{
    if (!SeqProp_RefuseIndex(SeqProp_Index(args, 1)))
        Trk(self)->*Tag = !RValue_ToBool(args[0]);
}

void Trk_GetLinked(CInstance* self, CInstance*, RValue& result, int, RValue** args)
{
    // Worked out from the link at each read: without a linked track this gives 0, while
    // linkedTrack gives -1.
    if (!SeqProp_RefuseIndex(SeqProp_Index(args, 0)))
        SeqProp_Real(result, Trk(self)->GetLinkedTrack() ? 1.0 : 0.0);
}

void Trk_GetLinkedTrack(CInstance* self, CInstance*, RValue& result, int, RValue** args)
{
    if (!SeqProp_RefuseIndex(SeqProp_Index(args, 0)))
        SeqProp_Object(result, Trk(self)->GetLinkedTrack());
}

void Trk_GetKeyframes(CInstance* self, CInstance*, RValue& result, int, RValue** args)
{
    // The getter and the setter fetch the store through the same call, so a script reads back what
    // it wrote. Reading may name one element; writing takes the whole array.
    Keyframes_Get(Trk(self)->GetLinkedKeyframeStore(), result, SeqProp_Index(args, 0), true);
}

void Trk_SetKeyframes(CInstance* self, CInstance*, RValue&, int, RValue** args)
{
    SequenceProperties_ReplaceKeyframes(Trk(self)->GetLinkedKeyframeStore(), args[0], SeqProp_Index(args, 1),
        "Track data is corrupted");
}

template <CSequenceBaseTrack* CSequenceBaseTrack::*Member>
void Trk_GetPart(CInstance* self, CInstance*, RValue& result, int, RValue** args)
{
    if (!SeqProp_RefuseIndex(SeqProp_Index(args, 0)))
        SeqProp_Object(result, Trk(self)->*Member);
}

template <CSequenceBaseTrack* CSequenceBaseTrack::*Member, int32_t Kind>
void Trk_SetPart(CInstance* self, CInstance*, RValue&, int, RValue** args)
{
    if (SeqProp_RefuseIndex(SeqProp_Index(args, 1)))
        return;
    auto* part = static_cast<CSequenceBaseTrack*>(SeqProp_ObjectOfKind(args[0], SEQUENCE_KIND_TRACK));
    // Both the object kind and the track type must fit, so a mask track cannot land in the subject
    // place. Null and non-track values raise as well, which means a script can swap a part but not
    // clear it.
    if (!part || part->type != Kind) {
        RaiseError("Attempting to set %s track to an invalid value", Kind == TRACK_CLIP_MASK_MASK ? "mask" : "subject");
        return;
    }
    CSequenceBaseTrack* track = Trk(self);
    // The part is only referred to. Unlike an entry of the tracks list, it is not taken out of the
    // list it is in, and its parent is not changed.
    track->*Member = part;
    GC_WriteBarrier(track, part);
}

void Trk_GetInterpolation(CInstance* self, CInstance*, RValue& result, int, RValue** args)
{
    if (!SeqProp_RefuseIndex(SeqProp_Index(args, 0)))
        SeqProp_Real(result, Trk(self)->interpolation);
}

void Trk_SetInterpolation(CInstance* self, CInstance*, RValue&, int, RValue** args)
{
    if (SeqProp_RefuseIndex(SeqProp_Index(args, 1)))
        return;
    int32_t mode = RValue_ToInt32(args[0]);
    if (mode == 0 || mode == 1)
        Trk(self)->interpolation = mode;
    else
        g_pLogConsole->Output("Trying to set interpolation property of track to out-of-bounds value %f\n",
            FloatOf(args));
}

using T = CSequenceBaseTrack;
// The shared rows are a macro so that each table below is one plain array whose length the
// SeqProp_Setup template can deduce. Rows ending in nullptr have no write function.
#define TRACK_COMMON_ROWS                                                                                   \
    {"type", Trk_GetType, nullptr}, {"name", Trk_GetName, Trk_SetName}, {"subType", Trk_GetSubType, nullptr}, \
        {"traits", Trk_GetTraits, Trk_SetTraits}, {"tracks", Trk_GetTracks, Trk_SetTracks},                  \
        {"visible", Trk_GetShown<&T::invisible>, Trk_SetShown<&T::invisible>},                              \
        {"enabled", Trk_GetShown<&T::disabled>, Trk_SetShown<&T::disabled>},                                \
        {"linked", Trk_GetLinked, nullptr}, {"linkedTrack", Trk_GetLinkedTrack, nullptr},                   \
        {"keyframes", Trk_GetKeyframes, Trk_SetKeyframes}

const ZyAccessorRow TRACK_ROWS[] = {TRACK_COMMON_ROWS};
const ZyAccessorRow CLIP_MASK_ROWS[] = {TRACK_COMMON_ROWS,
    {"mask", Trk_GetPart<&T::mask>, Trk_SetPart<&T::mask, TRACK_CLIP_MASK_MASK>},
    {"subject", Trk_GetPart<&T::subject>, Trk_SetPart<&T::subject, TRACK_CLIP_MASK_SUBJECT>}};
// Real and colour tracks share these rows but keep separate prototypes, since their class names
// differ.
const ZyAccessorRow PARAMETER_ROWS[] = {TRACK_COMMON_ROWS, {"interpolation", Trk_GetInterpolation, Trk_SetInterpolation}};
#undef TRACK_COMMON_ROWS

} // namespace

void SequenceProperties_ReplaceKeyframes(CKeyFrameStore* store, const RValue* value, int32_t index,
    const char* missing)
{
    if (index != SEQPROP_NO_INDEX)
        return RaiseErrorText("Can't currently set an individual element of the keyframes property");
    if (!store)
        return RaiseErrorText(missing);
    RefDynamicArrayOfRValue* array = SeqProp_ArrayOf(value);
    if (!array)
        return;
    int32_t length = array->m_length;
    if (length > 0 && !array->m_items)
        return;
    // Checking the whole array before allocating means an error leaves the store unchanged and no
    // list behind, and it is what makes the casts below valid.
    for (int32_t i = 0; i < length; i++)
        if (!SeqProp_ObjectOfKind(&array->m_items[i], SEQUENCE_KIND_KEYFRAME))
            return RaiseErrorText("Invalid value found in keyframe array passed to keyframes property");
    // An empty array goes on as a null list with length 0, so SetKeyframes has to accept that
    // pair.
    Keyframe** list = length > 0 ? static_cast<Keyframe**>(MemoryManager::Alloc(
                                       sizeof(Keyframe*) * size_t(length), __FILE__, __LINE__, false))
                                 : nullptr;
    for (int32_t i = 0; i < length; i++)
        list[i] = static_cast<Keyframe*>(array->m_items[i].obj);
    store->SetKeyframes(list, length);
    // The list is scratch memory that ends here, so SetKeyframes must copy the pointers and not
    // keep the list.
    MemoryManager::Free(list);
}

void Sequence_InitPrototype(CSequence* sequence)
{
    SeqProp_Setup(sequence, &s_sequencePrototype, "Sequence", "SequencePrototype", SEQUENCE_ROWS);
}

void SequenceTrack_InitPrototype(CSequenceBaseTrack* track)
{
    // The class is picked from type, so type must be set before this call. A track whose type
    // changed later would keep the rows it got here, for example lacking mask and subject.
    switch (track->type) {
    case TRACK_CLIP_MASK:
        return SeqProp_Setup(track, &s_clipMaskPrototype, "SequenceClipMaskTrack", "SequenceClipMaskTrackPrototype",
            CLIP_MASK_ROWS);
    case TRACK_REAL:
        return SeqProp_Setup(track, &s_realTrackPrototype, "SequenceRealTrack", "SequenceRealTrackPrototype",
            PARAMETER_ROWS);
    case TRACK_COLOUR:
        return SeqProp_Setup(track, &s_colourTrackPrototype, "SequenceColourTrack", "SequenceColourPrototype",
            PARAMETER_ROWS);
    default:
        return SeqProp_Setup(track, &s_trackPrototype, "SequenceTrack", "SequenceTrackPrototype", TRACK_ROWS);
    }
}
