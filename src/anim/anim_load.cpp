// The sequence chunk reader: sequences, tracks with tags, owned curves and sub-tracks, keyframe blocks
// of every kind, and the preparation that binds the functions they name. Every read goes through the
// bounds-checked game reader; damage fails the load.
#include "anim/anim_load.h"

#include <algorithm>
#include <cstring>

#include "anim/anim_curve.h"
#include "anim/anim_setup.h"
#include "anim/chunk_read.h"
#include "anim/sequence.h"
#include "anim/sequence_manager.h"
#include "anim/sequence_track.h"
#include "core/gc.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "core/text.h"
#include "format/game_reader.h"
#include "object/js_call.h"
#include "script/builtin_table.h"

namespace {

// Deeper sub-track nesting than this is taken for damage rather than followed down the stack.
constexpr int32_t TRACK_NESTING_LIMIT = 64;

// One Cursor is passed by reference through the whole load. The field readers below move `at` only
// after their read succeeded, so after a failed read it still stands on the damaged field.
struct Cursor {
    GameReader* r;
    int64_t at;
};

bool ReadI32(Cursor& c, int32_t* out)
{
    if (!ChunkRead_I32(c.r, c.at, out))
        return false;
    c.at += 4;
    return true;
}

bool ReadF32(Cursor& c, float* out)
{
    if (!ChunkRead_F32(c.r, c.at, out))
        return false;
    c.at += 4;
    return true;
}

bool ReadU32(Cursor& c, uint32_t* out)
{
    if (!ChunkRead_U32(c.r, c.at, out))
        return false;
    c.at += 4;
    return true;
}

// The cursor has already passed the field when the sign is tested, so a negative count is refused
// at `c.at - 4`, the offset of the count itself. Callers can then use the count as a loop bound
// and a size without testing its sign again.
bool ReadCount(Cursor& c, int32_t* out)
{
    if (!ReadI32(c, out))
        return false;
    return *out >= 0 || ChunkRead_Refuse(c.r, c.at - 4);
}

// A string reference: null for 0, else the text in the image (not copied).
bool ReadText(Cursor& c, const char** out)
{
    if (!ChunkRead_Text(c.r, c.at, out))
        return false;
    c.at += 4;
    return true;
}

// Copies the text, because ReadText hands out a pointer into the file image while the object's
// field is later freed by itself. The old value of `*out` is overwritten without being freed, so
// the field must be empty on entry; on a failed read it is left untouched.
bool ReadOwnedText(Cursor& c, char** out)
{
    const char* text;
    if (!ReadText(c, &text))
        return false;
    *out = text ? ZyStrDup(text) : nullptr;
    return true;
}

// The fixed head of a keyframe record: five four-byte fields, 20 bytes, in the order ReadKeyHead
// takes them. `channels` says how many channel records follow it.
struct KeyHead {
    float frame, length;
    int32_t stretch, disabled, channels;
};

bool ReadKeyHead(Cursor& c, KeyHead* h)
{
    return ReadF32(c, &h->frame) && ReadF32(c, &h->length) && ReadI32(c, &h->stretch) && ReadI32(c, &h->disabled)
           && ReadCount(c, &h->channels);
}

// The keys of one block, gathered before any joins the store: added in frame order, each lands at the
// store's end, so a block of keys in any order (a damaged file's) costs n log n, not n squared. Until
// then nothing in the object graph holds their data: each is a root from its making to the block's end.
struct PendingKey {
    float frame, length;
    bool stretch, disabled;
    // The position at which the key was read, which breaks ties between equal frames in Flush.
    int32_t order;
    // Owned by the pending key until the store takes it or ChannelMap_Free releases it. Copying a
    // PendingKey copies the map's plain contents, so just one of the copies may be freed.
    ChannelMap map;
};

// Lives on the stack of one block reader. Its destructor frees whatever was not flushed, so the
// readers can return on damage at any point without cleaning up earlier keys. It must not be
// copied: both copies would free the same arrays and remove the same roots.
struct PendingKeys {
    PendingKey* keys = nullptr;
    int32_t count = 0, capacity = 0;
    CTrackKeyBase** held = nullptr;
    int32_t heldCount = 0, heldCapacity = 0;

    // Roots the object and returns it, so the call can wrap the `new` directly. The list of held
    // objects exists so the destructor can remove exactly the roots added here.
    CTrackKeyBase* Hold(CTrackKeyBase* data)
    {
        if (heldCount == heldCapacity) {
            heldCapacity = heldCapacity ? heldCapacity * 2 : 8;
            held = static_cast<CTrackKeyBase**>(MemoryManager::ReAlloc(
                held, sizeof(CTrackKeyBase*) * size_t(heldCapacity), __FILE__, __LINE__, false));
        }
        held[heldCount++] = data;
        GC_AddRoot(data);
        return data;
    }

    // A key whose channels were read; its map is taken.
    void Add(const KeyHead& h, float frame, float length, ChannelMap* map)
    {
        // Capacity goes 8, 16, 32 and so on, so the array grows with the keys really read and not
        // with the count the file claims.
        if (count == capacity) {
            capacity = capacity ? capacity * 2 : 8;
            keys = static_cast<PendingKey*>(
                MemoryManager::ReAlloc(keys, sizeof(PendingKey) * size_t(capacity), __FILE__, __LINE__, false));
        }
        // `count` is still the index of this key here, which makes it the key's reading order. The
        // map is copied by value and the caller's then reset, so a later free of the caller's map
        // cannot touch the channels handed over.
        keys[count] = PendingKey{frame, length, h.stretch != 0, h.disabled != 0, count, *map};
        count++;
        *map = ChannelMap{};
    }

    // Into the store in frame order, the first of equal frames first as one by one; a refused key's data
    // objects are dropped with its map and the collector takes them.
    void Flush(CKeyFrameStore* store)
    {
        // Packs the keys with a usable frame to the front: frames 5, NaN, 2 leave `numbered` at 2,
        // with 5 and 2 in the first two places. Places past `numbered` then hold stale copies or
        // freed maps and must not be used again.
        int32_t numbered = 0;
        for (int32_t i = 0; i < count; i++) {
            // False for NaN alone. A NaN frame has no place in an order, and std::sort needs a
            // consistent one, so such a key is dropped before sorting.
            if (keys[i].frame == keys[i].frame)
                keys[numbered++] = keys[i];
            else
                ChannelMap_Free(&keys[i].map);
        }
        // std::sort does not keep equal elements in their former order, so the reading order
        // decides: two keys at frame 10 with orders 3 and 7 stay 3, then 7.
        std::sort(keys, keys + numbered, [](const PendingKey& a, const PendingKey& b) {
            return a.frame < b.frame || (a.frame == b.frame && a.order < b.order);
        });
        for (int32_t i = 0; i < numbered; i++) {
            PendingKey& k = keys[i];
            // With no store the keys were read just to move the cursor past them, and their maps
            // are freed here in the same way as those of refused keys.
            if (!store || !store->AddKeyframe(k.frame, k.length, k.stretch, k.disabled, &k.map))
                ChannelMap_Free(&k.map);
        }
        // By now the maps have been handed on or freed. Setting the count to 0 keeps the
        // destructor from freeing them a second time.
        count = 0;
    }

    // The roots go last, after Flush has run, so the data objects stay held while they pass from
    // the pending array to the store. After an early return the unflushed maps are freed here as
    // well.
    ~PendingKeys()
    {
        for (int32_t i = 0; i < count; i++)
            ChannelMap_Free(&keys[i].map);
        MemoryManager::Free(keys);
        for (int32_t i = 0; i < heldCount; i++)
            GC_RemoveRoot(held[i]);
        MemoryManager::Free(held);
    }
};

// Message (15) and moment (16) keyframes: a key just below the end snaps onto it; length always 0.
bool ReadEventKeys(Cursor& c, CSequence* sequence, int32_t kind)
{
    int32_t count;
    if (!ReadCount(c, &count))
        return false;
    // `kind` picks both the store and, below, the layout of a channel record: a counted list of
    // texts for messages, one function name for moments.
    CKeyFrameStore* store = kind == KEY_KIND_MESSAGE_EVENT ? sequence->messageEventKeyframes : sequence->momentKeyframes;
    PendingKeys pending;
    for (int32_t k = 0; k < count; k++) {
        KeyHead h;
        if (!ReadKeyHead(c, &h))
            return false;
        float frame = h.frame;
        // With a length of 60, a frame of 59.9999 becomes 60 while 59.999 stays, as the limit is
        // 59.9998. A frame past the end is not pulled back. This needs `sequence->length` to be
        // loaded before the block is read.
        if (sequence->length > frame && frame > sequence->length - 0.0002f)
            frame = sequence->length;
        // Until Add takes it, this map belongs to the loop alone, so each failure exit in the loop
        // frees it by hand.
        ChannelMap map{};
        for (int32_t i = 0; i < h.channels; i++) {
            int32_t channel;
            if (!ReadI32(c, &channel)) {
                ChannelMap_Free(&map);
                return false;
            }
            // The data object is rooted and put into the map before its contents are read. If
            // those turn out damaged, freeing the map and leaving the function is enough.
            CTrackKeyBase* data = pending.Hold(new CTrackKeyBase(kind));
            data->channel = channel;
            ChannelMap_Insert(&map, channel, data);
            bool ok;
            if (kind == KEY_KIND_MESSAGE_EVENT) {
                int32_t n = 0;
                // The references must fit in the chunk before the array is allocated. A damaged
                // count of 500 million would need 2,000,000,000 bytes of file and is refused here
                // instead of being allocated; the 64-bit product cannot overflow.
                ok = ReadCount(c, &n) && ChunkRead_Fits(c.r, c.at, int64_t(n) * 4);
                if (ok && n > 0) {
                    data->messages =
                        static_cast<char**>(MemoryManager::Alloc(sizeof(char*) * size_t(n), __FILE__, __LINE__, true));
                    data->messageCount = n;
                    for (int32_t m = 0; ok && m < n; m++)
                        ok = ReadOwnedText(c, &data->messages[m]);
                }
            } else {
                // Steps over four bytes without reading them. The bounds check of the name's
                // reference that follows also fails if this step left the chunk.
                c.at += 4;
                ok = ReadOwnedText(c, &data->functionName);
            }
            if (!ok) {
                ChannelMap_Free(&map);
                return false;
            }
        }
        pending.Add(h, frame, 0.0f, &map);
    }
    // Reached after the whole block was read, so a damaged block adds none of its keys to the
    // store.
    pending.Flush(store);
    return true;
}

// The tail shared by real and colour channels: a flag, a curve index and, when the flag is not 0,
// a whole curve in place. The index is read in both cases, since it takes up room in the record
// either way.
bool ReadCurveChannel(Cursor& c, CTrackKeyBase* data)
{
    int32_t embedded;
    if (!ReadI32(c, &embedded) || !ReadI32(c, &data->curveIndex))
        return false;
    data->hasEmbeddedCurve = embedded != 0;
    if (!data->hasEmbeddedCurve)
        return true;
    // The curve reader gets the address of the cursor's offset and moves it past the curve itself.
    // A null curve means damage and fails the load.
    data->embeddedCurve = AnimCurve_ReadEmbedded(c.r, &c.at, false);
    GC_WriteBarrier(data, data->embeddedCurve);
    return data->embeddedCurve != nullptr;
}

// One channel record of a kind, after its channel number.
using ChannelReader = bool (*)(Cursor& c, CTrackKeyBase* data);

bool ReadGraphicChannel(Cursor& c, CTrackKeyBase* data) { return ReadI32(c, &data->spriteIndex); }
bool ReadAudioChannel(Cursor& c, CTrackKeyBase* data)
{
    return ReadI32(c, &data->soundIndex) && ReadI32(c, &data->emitterIndex) && ReadI32(c, &data->playbackMode);
}
bool ReadRealChannel(Cursor& c, CTrackKeyBase* data) { return ReadF32(c, &data->value) && ReadCurveChannel(c, data); }
bool ReadColourChannel(Cursor& c, CTrackKeyBase* data) { return ReadU32(c, &data->colour) && ReadCurveChannel(c, data); }
// The flag is one byte in a four-byte slot, so the whole slot is checked and stepped over while
// the first byte alone decides: bytes 0, 1, 0, 0 read as false.
bool ReadBoolChannel(Cursor& c, CTrackKeyBase* data)
{
    uint8_t byte;
    if (!ChunkRead_Fits(c.r, c.at, 4) || !GameReader_U8(c.r, c.at, &byte))
        return false;
    data->boolValue = byte != 0;
    c.at += 4;
    return true;
}
bool ReadStringChannel(Cursor& c, CTrackKeyBase* data) { return ReadOwnedText(c, &data->text); }
bool ReadSequenceChannel(Cursor& c, CTrackKeyBase* data) { return ReadI32(c, &data->sequence); }
bool ReadSpriteFramesChannel(Cursor& c, CTrackKeyBase* data) { return ReadI32(c, &data->imageIndex); }
bool ReadInstanceChannel(Cursor& c, CTrackKeyBase* data) { return ReadI32(c, &data->objectIndex); }

// The keyframe block of a track; the keys go to the store at the end of its link chain, or are read
// past and dropped when that track keeps none.
bool ReadKeyBlock(CSequenceBaseTrack* track, Cursor& c, ChannelReader readChannel)
{
    // Rounds the file offset up to a multiple of four: 13 becomes 16, and 16 stays. The rounding
    // is on the offset in the file, not on the distance from the chunk's start.
    c.at = (c.at + 3) & ~int64_t(3);
    CKeyFrameStore* store = track->GetLinkedKeyframeStore();
    // Real and colour blocks carry an interpolation value ahead of the key count. The type test
    // comes first, so for other kinds those four bytes are not consumed and are read as the count.
    if ((track->type == TRACK_REAL || track->type == TRACK_COLOUR) && !ReadI32(c, &track->interpolation))
        return false;
    int32_t count;
    if (!ReadCount(c, &count))
        return false;
    PendingKeys pending;
    for (int32_t k = 0; k < count; k++) {
        KeyHead h;
        if (!ReadKeyHead(c, &h))
            return false;
        ChannelMap map{};
        for (int32_t i = 0; i < h.channels; i++) {
            int32_t channel;
            if (!ReadI32(c, &channel)) {
                ChannelMap_Free(&map);
                return false;
            }
            CTrackKeyBase* data = pending.Hold(new CTrackKeyBase(track->type));
            data->channel = channel;
            ChannelMap_Insert(&map, channel, data);
            // Channel records differ in size by kind, and with an embedded curve even within a
            // kind. The reader must therefore move the cursor exactly past its record, or the next
            // channel number is read from the wrong place.
            if (!readChannel(c, data)) {
                ChannelMap_Free(&map);
                return false;
            }
        }
        pending.Add(h, h.frame, h.length, &map);
    }
    // A null store is allowed here; Flush then frees the maps.
    pending.Flush(store);
    return true;
}

bool SequenceTrack_LoadGraphicKeys(CSequenceBaseTrack* track, Cursor& c) { return ReadKeyBlock(track, c, ReadGraphicChannel); }
bool SequenceTrack_LoadAudioKeys(CSequenceBaseTrack* track, Cursor& c) { return ReadKeyBlock(track, c, ReadAudioChannel); }
bool SequenceTrack_LoadRealKeys(CSequenceBaseTrack* track, Cursor& c) { return ReadKeyBlock(track, c, ReadRealChannel); }
bool SequenceTrack_LoadColourKeys(CSequenceBaseTrack* track, Cursor& c) { return ReadKeyBlock(track, c, ReadColourChannel); }
bool SequenceTrack_LoadBoolKeys(CSequenceBaseTrack* track, Cursor& c) { return ReadKeyBlock(track, c, ReadBoolChannel); }
bool SequenceTrack_LoadStringKeys(CSequenceBaseTrack* track, Cursor& c) { return ReadKeyBlock(track, c, ReadStringChannel); }
bool SequenceTrack_LoadSequenceKeys(CSequenceBaseTrack* track, Cursor& c) { return ReadKeyBlock(track, c, ReadSequenceChannel); }
bool SequenceTrack_LoadSpriteFramesKeys(CSequenceBaseTrack* track, Cursor& c)
{
    return ReadKeyBlock(track, c, ReadSpriteFramesChannel);
}
bool SequenceTrack_LoadInstanceKeys(CSequenceBaseTrack* track, Cursor& c) { return ReadKeyBlock(track, c, ReadInstanceChannel); }

// The keyframe block of the track's kind; kinds without keyframes read nothing more.
bool ReadKeys(CSequenceBaseTrack* track, Cursor& c)
{
    // A kind that falls to the default leaves the cursor where the sub-tracks ended. If a new kind
    // has a keyframe block it needs a case here, or the next record would be read from the middle
    // of that block.
    switch (track->type) {
    case TRACK_GRAPHIC: return SequenceTrack_LoadGraphicKeys(track, c);
    case TRACK_AUDIO: return SequenceTrack_LoadAudioKeys(track, c);
    case TRACK_REAL: return SequenceTrack_LoadRealKeys(track, c);
    case TRACK_COLOUR: return SequenceTrack_LoadColourKeys(track, c);
    case TRACK_BOOL: return SequenceTrack_LoadBoolKeys(track, c);
    case TRACK_STRING: return SequenceTrack_LoadStringKeys(track, c);
    case TRACK_SEQUENCE: return SequenceTrack_LoadSequenceKeys(track, c);
    case TRACK_SPRITE_FRAMES: return SequenceTrack_LoadSpriteFramesKeys(track, c);
    case TRACK_INSTANCE: return SequenceTrack_LoadInstanceKeys(track, c);
    default: return true;
    }
}

// Reads a record in file order: type name, fixed fields, tags, resources, sub-tracks, keys.
// Sub-tracks are read by recursion, so a sub-track's keys come before its parent's. A top-level
// track has depth 0, so depths 0 to 64 are accepted and 65 is refused.
CSequenceBaseTrack* ReadTrack(Cursor& c, int32_t depth)
{
    if (depth > TRACK_NESTING_LIMIT) {
        ChunkRead_Refuse(c.r, c.at);
        return nullptr;
    }
    int64_t start = c.at;
    const char* typeName;
    if (!ReadText(c, &typeName))
        return nullptr;
    // The first two characters of the type name are skipped before the lookup. A null reference or
    // a shorter name gives -1 without a lookup, which also keeps `typeName + 2` inside the text.
    int32_t kind = typeName && std::strlen(typeName) >= 2 ? SequenceTrack_KindFromName(typeName + 2) : -1;
    if (kind < 0) {
        // Its kind's data cannot be skipped without knowing the kind.
        ChunkRead_Refuse(c.r, start);
        return nullptr;
    }
    auto* track = new CSequenceBaseTrack(kind);
    GCLocalRoot keepTrack(&track); // held by nothing until its caller takes it
    // The three list counts stand together ahead of the lists, so they are read here and used one
    // after another below.
    int32_t applyOnce, tagCount, resourceCount, subCount;
    if (!ReadOwnedText(c, &track->name) || !ReadI32(c, &track->subType) || !ReadI32(c, &track->traits)
        || !ReadI32(c, &applyOnce) || !ReadCount(c, &tagCount) || !ReadCount(c, &resourceCount)
        || !ReadCount(c, &subCount))
        return nullptr;
    track->applyOnce = applyOnce != 0;
    for (int32_t i = 0; i < tagCount; i++) {
        // A link tag is followed by one more value and other tags by none; those are added with -1
        // as their link.
        int32_t tag, linked = -1;
        if (!ReadI32(c, &tag) || (tag == TRACK_TAG_LINK && !ReadI32(c, &linked)))
            return nullptr;
        track->AddTag(tag, linked);
    }
    for (int32_t i = 0; i < resourceCount; i++) {
        const char* resource;
        if (!ReadText(c, &resource))
            return nullptr;
        // An embedded curve follows its resource name directly and is read in place. For a null
        // reference or another name just the four-byte reference is consumed.
        if (resource && std::strcmp(resource, "QMAnimCurve") == 0) {
            CAnimCurve* curve = AnimCurve_ReadEmbedded(c.r, &c.at, true);
            if (!curve)
                return nullptr;
            track->AddCurve(curve);
        }
    }
    for (int32_t i = 0; i < subCount; i++) {
        CSequenceBaseTrack* sub = ReadTrack(c, depth + 1);
        if (!sub)
            return nullptr;
        track->AddTrack(sub);
    }
    if (!ReadKeys(track, c))
        return nullptr;
    return track;
}

} // namespace

// The offset is written back on failure too, so a caller must go by the returned pointer and not
// by whether `*at` moved.
CSequenceBaseTrack* SequenceTrack_Load(GameReader* reader, int64_t* at)
{
    Cursor c{reader, *at};
    CSequenceBaseTrack* track = ReadTrack(c, 0);
    *at = c.at;
    return track;
}

bool CSequence::LoadFromChunk(GameReader* reader, int64_t at)
{
    // This refusal comes before any read and does not mark the reader as damaged. Sequence_Load
    // therefore handles offset 0 itself and does not call here for it.
    if (!reader || at <= 0)
        return false;
    Cursor c{reader, at};
    int32_t xorigin, yorigin;
    // The old name is freed and nulled before the read, because ReadOwnedText overwrites without
    // freeing and leaves the field alone on failure; without the null a failed load would keep a
    // dangling pointer.
    MemoryManager::Free(name);
    name = nullptr;
    if (!ReadOwnedText(c, &name) || !ReadI32(c, &loopMode) || !ReadF32(c, &playbackSpeed)
        || !ReadI32(c, &playbackSpeedType) || !ReadF32(c, &length) || !ReadI32(c, &xorigin) || !ReadI32(c, &yorigin)
        || !ReadF32(c, &volume))
        return false;
    // The origin is stored as integers in the file and as floats in the sequence. The locals hide
    // the members of the same name, hence `this->`.
    this->xorigin = float(xorigin);
    this->yorigin = float(yorigin);
    // Must follow the fixed fields, since the snap to the end uses the length just read. After
    // this block come the tracks, the event functions and, last, the moments.
    if (!ReadEventKeys(c, this, KEY_KIND_MESSAGE_EVENT))
        return false;
    int32_t trackCount;
    if (!ReadCount(c, &trackCount))
        return false;
    for (int32_t i = 0; i < trackCount; i++) {
        CSequenceBaseTrack* track = SequenceTrack_Load(c.r, &c.at);
        if (!track)
            return false;
        AddTrack(track);
    }
    int32_t functionCount;
    if (!ReadCount(c, &functionCount))
        return false;
    eventFunctionCount = 0;
    for (int32_t i = 0; i < functionCount; i++) {
        int32_t event;
        const char* function;
        if (!ReadI32(c, &event) || !ReadText(c, &function))
            return false;
        // An entry without a function name is neither bound nor counted.
        if (!function || !*function)
            continue;
        int32_t index;
        // An event number out of range or an unknown function is not damage: the entry is left
        // unbound but still counted. Three entries, one with an empty name and one naming an
        // unknown function, give a count of 2 and at most one binding. The range check also
        // protects the property name lookup in Sequence_Prepare.
        if (event >= 0 && event < SEQUENCE_EVENT_NUMBER_COUNT && Code_Function_Find(function, &index))
            SetEventBinding(event, index);
        eventFunctionCount++;
    }
    return ReadEventKeys(c, this, KEY_KIND_MOMENT_EVENT);
}

bool Sequence_Load(GameReader* r)
{
    int32_t count;
    // The count stands four bytes into the chunk and the offset table at eight, so the entry of
    // sequence 3 is at chunk + 20.
    if (!ChunkRead_I32(r, r->chunk + 4, &count))
        return false;
    // Checks the whole offset table at once, which is why the result of the entry read in the loop
    // is not tested.
    if (count > 0 && !ChunkRead_Fits(r, r->chunk + 8, int64_t(count) * 4))
        return false;
    for (int32_t i = 0; i < count; i++) {
        uint32_t at;
        ChunkRead_U32(r, r->chunk + 8 + 4 * int64_t(i), &at);
        // A record that starts outside the chunk is blamed on the entry that points there.
        if (at != 0 && (at < r->chunk || at >= r->chunk + r->length))
            return GameReader_Fault(r, r->chunk + 8 + 4 * int64_t(i));
        auto* sequence = new CSequence();
        // The sequence enters the table before its record is read, so on damage the partly read
        // one stays in slot i.
        SequenceManager_SetSequence(i, sequence); // slot i whatever the table held before
        sequence->fromGameData = true;
        // Offset 0 keeps a default sequence in the slot, so later sequences still get the index of
        // their table entry.
        if (at != 0 && !sequence->LoadFromChunk(r, at))
            return false;
    }
    return true;
}

// A method value for the function bound to nothing, into the object's property; false when the
// function gives none.
static bool Sequence_BindMethod(ZyObjectBase* object, const char* property, int32_t function)
{
    RValue method{};
    // Preset so that the kind test below fails if the call leaves the value as it was.
    method.kind = VALUE_UNDEFINED;
    JS_MethodOfFunctionIndex(&method, function);
    bool made = RValue_Kind(&method) == VALUE_OBJECT;
    if (made) {
        object->AddValue(property, &method, 0);
        GC_WriteBarrier(object, method.obj);
    }
    // Released on both paths: the local value is given up whether or not the property was added.
    RValue_Release(&method);
    return made;
}

// Turns the names and indices kept by the load into method values on the objects. It must run
// after Sequence_Load, when the table is filled, and once the functions can be found by name.
bool Sequence_Prepare()
{
    for (int32_t s = 0; s < SequenceManager_Capacity(); s++) {
        CSequence* sequence = SequenceManager_GetSequence(s);
        if (!sequence)
            continue;
        for (int32_t i = 0; i < sequence->eventFunctionsUsed; i++) {
            const SequenceEventBinding& b = sequence->eventFunctions[i];
            // The result is ignored: a function that gives no method leaves the property unset and
            // the preparation goes on.
            Sequence_BindMethod(sequence, SEQUENCE_EVENT_PROPERTY_NAMES[b.event], b.function);
        }
        CKeyFrameStore* moments = sequence->momentKeyframes;
        for (int32_t k = 0; k < moments->count; k++) {
            // The function is taken from the first channel of a moment key; names on further
            // channels are not looked at here.
            CTrackKeyBase* key = moments->keyframes[k] ? moments->keyframes[k]->FirstChannel() : nullptr;
            if (!key || !key->functionName)
                continue;
            int32_t index;
            if (Code_Function_Find(key->functionName, &index))
                Sequence_BindMethod(key, "event", index);
            // The name is freed whether or not a function was found. The null then makes a second
            // run skip this key instead of binding it again.
            MemoryManager::Free(key->functionName);
            key->functionName = nullptr;
        }
    }
    return true;
}
