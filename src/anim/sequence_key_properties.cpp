// Script properties of keyframes, keyframe stores and keyframe data objects.
#include <cmath>

#include "anim/anim_curve.h"
#include "anim/sequence.h"
#include "anim/sequence_keys.h"
#include "anim/sequence_manager.h"
#include "anim/sequence_properties.h"
#include "anim/sequence_property_support.h"
#include "anim/sequence_track.h"
#include "core/gc.h"
#include "core/memory_manager.h"
#include "core/object_model.h"
#include "core/rvalue.h"
#include "core/text.h"
#include "script/runtime_error.h"

namespace {

// Lets scripts read and change keyframes, the stores that hold them and the data objects in their
// channels. Keyframes use one shared prototype, stores get an accessor of their own, and data
// objects pick a class from a table by their key kind. Getters take an optional index in args[0];
// setters take the value there and the index in args[1]. Setters for whole arrays check the
// entries first and replace the old content afterwards, so a rejected array changes nothing. A
// constant value and a curve exclude each other on a data object, and setting one drops the other.
SeqPrototype s_keyframePrototype;
// Must equal the number of rows in DATA_CLASSES. With fewer rows the last entry would be zeroed,
// and TrackKey_InitPrototype falls back on that entry.
constexpr int32_t DATA_CLASS_COUNT = 11;
// Runs parallel to DATA_CLASSES: the same position serves for the class and its prototype.
SeqPrototype s_dataPrototypes[DATA_CLASS_COUNT];

// ---- Keyframes.

Keyframe* Key(CInstance* self)
{
    return SeqProp_Self<Keyframe>(self);
}

// One template serves all float fields of a keyframe, with the field fixed at compile time so that
// each use is a plain function for the table.
template <float Keyframe::*Member>
void SequenceKey_GetFloat(CInstance* self, CInstance*, RValue& result, int, RValue** args)
{
    if (!SeqProp_RefuseIndex(SeqProp_Index(args, 0)))
        SeqProp_Real(result, Key(self)->*Member);
}

template <float Keyframe::*Member>
void SequenceKey_SetFloat(CInstance* self, CInstance*, RValue&, int, RValue** args)
{
    // Stored as given, without a range check. Nothing here moves the keyframe within its store
    // when its frame changes.
    if (!SeqProp_RefuseIndex(SeqProp_Index(args, 1)))
        Key(self)->*Member = float(RValue_ToReal(args[0]));
}

template <bool Keyframe::*Member>
void SequenceKey_GetFlag(CInstance* self, CInstance*, RValue& result, int, RValue** args)
{
    if (!SeqProp_RefuseIndex(SeqProp_Index(args, 0)))
        SeqProp_Real(result, Key(self)->*Member ? 1.0 : 0.0);
}

template <bool Keyframe::*Member>
void SequenceKey_SetFlag(CInstance* self, CInstance*, RValue&, int, RValue** args)
{
    if (!SeqProp_RefuseIndex(SeqProp_Index(args, 1)))
        Key(self)->*Member = RValue_ToBool(args[0]);
}

// The map's data objects ordered by channel number (a bubble sort, as few entries as a key holds).
void SequenceKey_SortedChannels(const Keyframe* key, CTrackKeyBase** out)
{
    // The output needs room for as many pointers as the map has entries, which the caller gets
    // from ChannelMap_Count. Empty slots are skipped.
    const ChannelMap& map = key->channels;
    int32_t count = 0;
    for (int32_t slot = 0; slot < ChannelMap_Slots(map); slot++)
        if (CTrackKeyBase* data = ChannelMap_At(map, slot))
            out[count++] = data;
    // Passes repeat until one makes no swap. Channels 2, 0, 1 become 0, 1, 2 in the first pass,
    // and the second confirms it.
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (int32_t i = 0; i + 1 < count; i++) {
            // The strict comparison leaves equal channel numbers in place; swapping them would
            // keep the loop going for ever.
            if (out[i] && out[i + 1] && out[i]->channel > out[i + 1]->channel) {
                CTrackKeyBase* t = out[i];
                out[i] = out[i + 1];
                out[i + 1] = t;
                swapped = true;
            }
        }
    }
}

void SequenceKey_GetChannels(CInstance* self, CInstance*, RValue& result, int, RValue** args)
{
    const Keyframe* key = Key(self);
    int32_t index = SeqProp_Index(args, 0);
    int32_t count = ChannelMap_Count(key->channels);
    // Checked before the allocation, so this early return has nothing to free. An index counts
    // positions in channel order and is not a channel number: with channels 0 and 5, index 1 gives
    // channel 5.
    if (index != SEQPROP_NO_INDEX && SeqProp_IndexOutside(index, count))
        return;
    // A key without channels needs no buffer; the sort then finds nothing to write and the script
    // gets an empty array.
    CTrackKeyBase** sorted = count > 0 ? static_cast<CTrackKeyBase**>(MemoryManager::Alloc(
                                             sizeof(CTrackKeyBase*) * size_t(count), __FILE__, __LINE__, false))
                                       : nullptr;
    SequenceKey_SortedChannels(key, sorted);
    if (index == SEQPROP_NO_INDEX) {
        RefDynamicArrayOfRValue* array = SeqProp_NewArray(result, count);
        for (int32_t i = 0; i < count; i++)
            SeqProp_PutObject(array, i, sorted[i]);
    } else {
        SeqProp_Object(result, sorted[index]);
    }
    // Just the temporary list of pointers goes; the data objects stay with the keyframe.
    MemoryManager::Free(sorted);
}

void SequenceKey_SetChannels(CInstance* self, CInstance*, RValue&, int, RValue** args)
{
    if (SeqProp_Index(args, 1) != SEQPROP_NO_INDEX)
        return RaiseErrorText("Can't currently set an individual element of the channels property");
    RefDynamicArrayOfRValue* array = SeqProp_ArrayOf(args[0]);
    if (!array)
        return;
    int32_t length = array->m_length;
    if (length > 0 && !array->m_items)
        return RaiseErrorText("Invalid array passed to channels property");
    // The whole array is checked before the map is emptied, so a wrong entry leaves the keyframe
    // with its old channels. It also makes the cast below valid.
    for (int32_t i = 0; i < length; i++)
        if (!SeqProp_ObjectOfKind(&array->m_items[i], SEQUENCE_KIND_KEYFRAME_DATA))
            return RaiseError("Entry %d in array passed to channels property is not an keyframe channel", i);
    Keyframe* key = Key(self);
    ChannelMap_Empty(&key->channels); // in place, capacity kept; the dropped data objects are the collector's
    for (int32_t i = 0; i < length; i++) {
        auto* data = static_cast<CTrackKeyBase*>(array->m_items[i].obj);
        // Each object is filed under the channel number it has at this moment; its place in the
        // array does not count.
        ChannelMap_Insert(&key->channels, data->channel, data);
        // The keyframe now refers to an object the collector may not have seen through it yet.
        GC_WriteBarrier(key, data);
    }
}

using K = Keyframe;
// The names here are what scripts use. The float and flag rows are instances of the templates
// above, while channels needs its own handlers because it converts between a map and an array.
const ZyAccessorRow KEYFRAME_ROWS[] = {
    {"frame", SequenceKey_GetFloat<&K::frame>, SequenceKey_SetFloat<&K::frame>},
    {"length", SequenceKey_GetFloat<&K::length>, SequenceKey_SetFloat<&K::length>},
    {"stretch", SequenceKey_GetFlag<&K::stretch>, SequenceKey_SetFlag<&K::stretch>},
    {"disabled", SequenceKey_GetFlag<&K::disabled>, SequenceKey_SetFlag<&K::disabled>},
    {"channels", SequenceKey_GetChannels, SequenceKey_SetChannels},
};

// ---- Keyframe stores: an own accessor bound to the store.

void Store_GetKeyframes(CInstance* self, CInstance*, RValue& result, int, RValue** args)
{
    // Without an index the script gets a new array of the store's keyframes, in store order; with
    // one, a single keyframe. Changing that array does not change the store.
    CKeyFrameStore* store = SeqProp_Self<CKeyFrameStore>(self);
    int32_t index = SeqProp_Index(args, 0);
    if (index == SEQPROP_NO_INDEX) {
        RefDynamicArrayOfRValue* array = SeqProp_NewArray(result, store->count);
        for (int32_t i = 0; i < store->count; i++)
            SeqProp_PutObject(array, i, store->keyframes[i]);
    } else if (!SeqProp_IndexOutside(index, store->count)) {
        SeqProp_Object(result, store->keyframes[index]);
    }
}

void Store_SetKeyframes(CInstance* self, CInstance*, RValue&, int, RValue** args)
{
    // Value and index are both passed on, so checking and replacing happen in the shared routine,
    // which also gets the error text to use.
    SequenceProperties_ReplaceKeyframes(SeqProp_Self<CKeyFrameStore>(self), args[0], SeqProp_Index(args, 1),
        "Track data is corrupted");
}

// ---- Keyframe data.

CTrackKeyBase* Data(CInstance* self)
{
    return SeqProp_Self<CTrackKeyBase>(self);
}

// Works for the plain integer fields. They live together in the one data type, and the class
// tables below decide which of them a given kind shows.
template <int32_t CTrackKeyBase::*Member>
void Data_GetInt(CInstance* self, CInstance*, RValue& result, int, RValue** args)
{
    if (!SeqProp_RefuseIndex(SeqProp_Index(args, 0)))
        SeqProp_Real(result, Data(self)->*Member);
}

// Writes the field and nothing else. A changed channel number, for example, does not refile the
// object in its keyframe's channel map.
template <int32_t CTrackKeyBase::*Member>
void Data_SetInt(CInstance* self, CInstance*, RValue&, int, RValue** args)
{
    if (!SeqProp_RefuseIndex(SeqProp_Index(args, 1)))
        Data(self)->*Member = RValue_ToInt32(args[0]);
}

// Clears both ways of naming a curve, by index and by direct reference, so the constant value
// counts again. The curve is just let go here, not freed.
void Data_DropCurve(CTrackKeyBase* data)
{
    data->hasEmbeddedCurve = false;
    data->curveIndex = -1;
    data->embeddedCurve = nullptr;
}

void Data_GetReal(CInstance* self, CInstance*, RValue& result, int, RValue** args)
{
    if (!SeqProp_RefuseIndex(SeqProp_Index(args, 0)))
        SeqProp_Real(result, Data(self)->value);
}

void Data_SetReal(CInstance* self, CInstance*, RValue&, int, RValue** args)
{
    if (SeqProp_RefuseIndex(SeqProp_Index(args, 1)))
        return;
    CTrackKeyBase* data = Data(self);
    data->value = float(RValue_ToReal(args[0]));
    // Without this the old curve would stay attached next to the new constant.
    Data_DropCurve(data);
}

// Scripts see this as "value", like the real and string kinds, but each kind keeps it in a field
// of its own.
void Data_GetBool(CInstance* self, CInstance*, RValue& result, int, RValue** args)
{
    if (!SeqProp_RefuseIndex(SeqProp_Index(args, 0)))
        SeqProp_Real(result, Data(self)->boolValue ? 1.0 : 0.0);
}

void Data_SetBool(CInstance* self, CInstance*, RValue&, int, RValue** args)
{
    if (!SeqProp_RefuseIndex(SeqProp_Index(args, 1)))
        Data(self)->boolValue = RValue_ToBool(args[0]);
}

void Data_GetText(CInstance* self, CInstance*, RValue& result, int, RValue** args)
{
    if (!SeqProp_RefuseIndex(SeqProp_Index(args, 0)))
        SeqProp_String(result, Data(self)->text);
}

void Data_SetText(CInstance* self, CInstance*, RValue&, int, RValue** args)
{
    // The address of the text pointer is passed, so the helper can put a new string in place of
    // the old one.
    if (!SeqProp_RefuseIndex(SeqProp_Index(args, 1)))
        SeqProp_SetText(&Data(self)->text, args[0]);
}

void Data_GetSequence(CInstance* self, CInstance*, RValue& result, int, RValue** args)
{
    // The data object keeps an index, so the sequence is looked up on each read.
    if (!SeqProp_RefuseIndex(SeqProp_Index(args, 0)))
        SeqProp_Object(result, SequenceManager_GetSequence(Data(self)->sequence));
}

void Data_SetSequence(CInstance* self, CInstance*, RValue&, int, RValue** args)
{
    if (SeqProp_RefuseIndex(SeqProp_Index(args, 1)))
        return;
    // A sequence object is tried first. Anything else is converted to a number and looked up, and
    // if that fails too, an error is raised with the old index still in place.
    auto* sequence = static_cast<CSequence*>(SeqProp_ObjectOfKind(args[0], SEQUENCE_KIND_SEQUENCE));
    if (!sequence)
        sequence = SequenceManager_GetSequence(RValue_ToInt32(args[0]));
    if (!sequence)
        return RaiseErrorText("Invalid sequence passed to sequence property of keyframe channel");
    Data(self)->sequence = sequence->index;
}

// Component c of [alpha, red, green, blue] of the packed colour (red in the low byte).
float KeyColour_Component(uint32_t colour, int32_t c)
{
    // The shifts follow the script's order of alpha, red, green, blue. For 0x80FF4000 this gives
    // 128 / 255, about 0.502, then 0, then 64 / 255, about 0.251, and 1 for blue.
    const int shifts[4] = {24, 0, 8, 16};
    return float((colour >> shifts[c]) & 0xFF) / 255.0f;
}

void Data_GetColour(CInstance* self, CInstance*, RValue& result, int, RValue** args)
{
    uint32_t colour = Data(self)->colour;
    int32_t index = SeqProp_Index(args, 0);
    if (index == SEQPROP_NO_INDEX) {
        RefDynamicArrayOfRValue* array = SeqProp_NewArray(result, 4);
        // Bounded by the array's real length as well as by 4, so a shorter array is not written
        // past its end.
        for (int32_t c = 0; c < 4 && c < array->m_length; c++)
            array->m_items[c].real = KeyColour_Component(colour, c);
    } else if (!SeqProp_IndexOutside(index, 4)) {
        SeqProp_Real(result, KeyColour_Component(colour, index));
    }
}

// x × 255 truncated, its low 8 bits: components outside 0 .. 1 wrap.
uint32_t KeyColour_Byte(double x)
{
    // 1.5 gives 382.5, cut to 382, and 382 - 256 = 126. -0.1 gives -25.5, cut to -25, and -25 +
    // 256 = 231.
    double t = std::trunc(x * 255.0);
    // Infinity and NaN have no remainder to take and become 0.
    if (!std::isfinite(t))
        return 0;
    double low = std::fmod(t, 256.0);
    // fmod keeps the sign of its first argument, and converting a negative double to an unsigned
    // integer is undefined in C++.
    if (low < 0.0)
        low += 256.0;
    return uint32_t(low);
}

// A number 0 .. 2^32 - 1 spells its colour; other values go through the 32-bit integer conversion.
uint32_t KeyColour_FromValue(const RValue* value)
{
    uint32_t kind = RValue_Kind(value);
    if (kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL) {
        // Opaque red, 0xFF0000FF, is 4278190335 and so above the largest signed 32-bit number,
        // 2147483647. Converting straight to unsigned keeps its bits. NaN fails both comparisons
        // and goes on to the integer conversion.
        double d = RValue_ToReal(value);
        if (d >= 0.0 && d <= 4294967295.0)
            return uint32_t(d);
    }
    return uint32_t(RValue_ToInt32(value));
}

void Data_SetColour(CInstance* self, CInstance*, RValue&, int, RValue** args)
{
    if (SeqProp_RefuseIndex(SeqProp_Index(args, 1)))
        return;
    CTrackKeyBase* data = Data(self);
    if (RValue_Kind(args[0]) == VALUE_ARRAY) {
        // An array has to hold exactly four items, in the order alpha, red, green, blue. Otherwise
        // the error leaves colour and curve as they were.
        const RefDynamicArrayOfRValue* array = args[0]->arr;
        if (!array || !array->m_items || array->m_length != 4)
            return RaiseErrorText("Invalid array passed to color property");
        uint32_t a = KeyColour_Byte(RValue_ToReal(&array->m_items[0]));
        uint32_t r = KeyColour_Byte(RValue_ToReal(&array->m_items[1]));
        uint32_t g = KeyColour_Byte(RValue_ToReal(&array->m_items[2]));
        uint32_t b = KeyColour_Byte(RValue_ToReal(&array->m_items[3]));
        // Shifts bind tighter than the or, so each byte lands in its own place. [1, 1, 0.5, 0]
        // gives the bytes 255, 255, 127 and 0, packed as 0xFF007FFF; green then reads back as 127
        // / 255, about 0.498.
        data->colour = r | g << 8 | b << 16 | a << 24;
    } else {
        data->colour = KeyColour_FromValue(args[0]);
    }
    // Both forms, array and number, end here, so a new constant colour also detaches the curve.
    Data_DropCurve(data);
}

void Data_GetCurve(CInstance* self, CInstance*, RValue& result, int, RValue** args)
{
    if (!SeqProp_RefuseIndex(SeqProp_Index(args, 0)))
        SeqProp_Object(result, Data(self)->GetCurve());
}

void Data_SetCurve(CInstance* self, CInstance*, RValue&, int, RValue** args)
{
    if (SeqProp_RefuseIndex(SeqProp_Index(args, 1)))
        return;
    CTrackKeyBase* data = Data(self);
    // Accepts a curve object or the number of a curve the manager knows.
    auto* curve = static_cast<CAnimCurve*>(SeqProp_ObjectOfKind(args[0], SEQUENCE_KIND_CURVE));
    if (!curve) {
        curve = AnimCurveManager_GetCurve(RValue_ToInt32(args[0]));
        if (!curve)
            return RaiseErrorText("Invalid curve passed to curve property of keyframe channel");
    }
    // Comes after the lookup has succeeded, so a bad argument keeps the old curve. It also clears
    // the form not used below, leaving one way of naming the curve at a time.
    Data_DropCurve(data);
    // Index -1 means the curve has no number to be found by, so the data object must hold it
    // directly. A curve with an index is remembered by that index alone.
    if (curve->index == -1) {
        data->embeddedCurve = curve;
        data->hasEmbeddedCurve = true;
    } else {
        data->curveIndex = curve->index;
    }
    // Needed for either form, as the data object depends on the curve from now on.
    GC_WriteBarrier(data, curve);
}

void Data_GetEvents(CInstance* self, CInstance*, RValue& result, int, RValue** args)
{
    const CTrackKeyBase* data = Data(self);
    int32_t index = SeqProp_Index(args, 0);
    // The missing index is tested first; otherwise the range check further down would have to deal
    // with its marker value.
    if (index == SEQPROP_NO_INDEX) {
        RefDynamicArrayOfRValue* array = SeqProp_NewArray(result, data->messageCount);
        // A missing message reads as an empty string, so the array keeps one entry per message.
        for (int32_t i = 0; i < data->messageCount && i < array->m_length; i++)
            RValue_InitString(&array->m_items[i], data->messages[i] ? data->messages[i] : "");
        return;
    }
    if (index < 0 || index >= data->messageCount)
        return RaiseError("Trying to access entry %d in an array with %d elements", index, data->messageCount);
    SeqProp_String(result, data->messages[index]);
}

void Data_SetEvents(CInstance* self, CInstance*, RValue&, int, RValue** args)
{
    if (SeqProp_Index(args, 1) != SEQPROP_NO_INDEX)
        return RaiseErrorText("Can't currently set an individual element of the events property");
    const RefDynamicArrayOfRValue* array = SeqProp_ArrayOf(args[0]);
    if (!array)
        return;
    int32_t length = array->m_length;
    if (length > 0 && !array->m_items)
        return RaiseErrorText("Invalid array passed to events property");
    // Every entry must be a string with text before anything is freed, so a rejected array leaves
    // the old messages whole.
    for (int32_t i = 0; i < length; i++) {
        const RValue* item = &array->m_items[i];
        if (RValue_Kind(item) != VALUE_STRING || !item->str || !item->str->text)
            return RaiseError("Entry %d in array passed to events property is not a string", i);
    }
    CTrackKeyBase* data = Data(self);
    // The data object owns each string as well as the list. The strings go first, since the list
    // is needed to reach them.
    for (int32_t i = 0; i < data->messageCount; i++)
        MemoryManager::Free(data->messages[i]);
    MemoryManager::Free(data->messages);
    // An empty array leaves a null list with a count of 0, which the loops above and in the getter
    // pass over.
    data->messages = length > 0 ? static_cast<char**>(MemoryManager::Alloc(
                                      sizeof(char*) * size_t(length), __FILE__, __LINE__, true))
                                : nullptr;
    // The texts are copied, so they outlive the script's array and can be freed by the next call.
    for (int32_t i = 0; i < length; i++)
        data->messages[i] = ZyStrDup(array->m_items[i].str->text);
    data->messageCount = length;
}

using D = CTrackKeyBase;
// Each data class starts with this row, so scripts can read and set the channel whatever the kind.
#define CHANNEL_ROW {"channel", Data_GetInt<&D::channel>, Data_SetInt<&D::channel>}
const ZyAccessorRow GRAPHIC_ROWS[] = {CHANNEL_ROW, {"spriteIndex", Data_GetInt<&D::spriteIndex>, Data_SetInt<&D::spriteIndex>}};
const ZyAccessorRow AUDIO_ROWS[] = {CHANNEL_ROW,
    {"soundIndex", Data_GetInt<&D::soundIndex>, Data_SetInt<&D::soundIndex>},
    {"emitterIndex", Data_GetInt<&D::emitterIndex>, Data_SetInt<&D::emitterIndex>},
    {"playbackMode", Data_GetInt<&D::playbackMode>, Data_SetInt<&D::playbackMode>}};
const ZyAccessorRow REAL_ROWS[] = {CHANNEL_ROW, {"value", Data_GetReal, Data_SetReal}, {"curve", Data_GetCurve, Data_SetCurve}};
// Both spellings lead to the same handlers and the same field.
const ZyAccessorRow COLOUR_ROWS[] = {CHANNEL_ROW, {"color", Data_GetColour, Data_SetColour},
    {"colour", Data_GetColour, Data_SetColour}, {"curve", Data_GetCurve, Data_SetCurve}};
const ZyAccessorRow BOOL_ROWS[] = {CHANNEL_ROW, {"value", Data_GetBool, Data_SetBool}};
const ZyAccessorRow STRING_ROWS[] = {CHANNEL_ROW, {"value", Data_GetText, Data_SetText}};
const ZyAccessorRow SEQUENCE_DATA_ROWS[] = {CHANNEL_ROW, {"sequence", Data_GetSequence, Data_SetSequence}};
const ZyAccessorRow SPRITE_FRAMES_ROWS[] = {CHANNEL_ROW,
    {"imageIndex", Data_GetInt<&D::imageIndex>, Data_SetInt<&D::imageIndex>}};
const ZyAccessorRow INSTANCE_KEY_ROWS[] = {CHANNEL_ROW,
    {"objectIndex", Data_GetInt<&D::objectIndex>, Data_SetInt<&D::objectIndex>}};
const ZyAccessorRow MESSAGE_ROWS[] = {CHANNEL_ROW, {"events", Data_GetEvents, Data_SetEvents}};
const ZyAccessorRow MOMENT_ROWS[] = {CHANNEL_ROW};
#undef CHANNEL_ROW

// Ties a key kind to the names and accessor rows its data objects show to scripts. The row count
// is kept because a pointer to the rows no longer tells their number.
struct DataClass {
    int32_t keyKind;
    const char* className;
    const char* prototypeName;
    const ZyAccessorRow* rows;
    int rowCount;
};

// The rows argument must be the array itself, as sizeof on a pointer would give a wrong count. The
// name must be a string literal, since the prototype's name is made by joining literals.
#define DATA_CLASS(kind, name, rows) {kind, name, name "Prototype", rows, int(sizeof rows / sizeof rows[0])}
// The order is free except for the last row, which also serves kinds not listed here.
const DataClass DATA_CLASSES[DATA_CLASS_COUNT] = {
    DATA_CLASS(TRACK_GRAPHIC, "SequenceGraphicKeyframeData", GRAPHIC_ROWS),
    DATA_CLASS(TRACK_AUDIO, "SequenceAudioKeyframeData", AUDIO_ROWS),
    DATA_CLASS(TRACK_REAL, "SequenceRealKeyframeData", REAL_ROWS),
    DATA_CLASS(TRACK_COLOUR, "SequenceColourKeyframeData", COLOUR_ROWS),
    DATA_CLASS(TRACK_BOOL, "SequenceBoolKeyframeData", BOOL_ROWS),
    DATA_CLASS(TRACK_STRING, "SequenceStringKeyframeData", STRING_ROWS),
    DATA_CLASS(TRACK_SEQUENCE, "SequenceSequenceKeyframeData", SEQUENCE_DATA_ROWS),
    DATA_CLASS(TRACK_SPRITE_FRAMES, "SequenceSpriteFramesKeyframeData", SPRITE_FRAMES_ROWS),
    DATA_CLASS(TRACK_INSTANCE, "SequenceInstanceKeyframeData", INSTANCE_KEY_ROWS),
    DATA_CLASS(KEY_KIND_MESSAGE_EVENT, "SequenceMessageEventKeyframeData", MESSAGE_ROWS),
    DATA_CLASS(KEY_KIND_MOMENT_EVENT, "SequenceKeyframeData", MOMENT_ROWS),
};
#undef DATA_CLASS

} // namespace

void Keyframe_InitPrototype(Keyframe* keyframe)
{
    SeqProp_Setup(keyframe, &s_keyframePrototype, "SequenceKeyframe", "SequenceKeyframePrototype", KEYFRAME_ROWS);
}

// Unlike keyframes and data objects, a store has no shared prototype here: it takes the general
// object prototype and gets its single accessor directly.
void KeyframeStore_InitPrototype(CKeyFrameStore* store)
{
    GCLocalRoot keepStore(&store); // held by nothing yet while its accessor is made
    Struct_SetObjectPrototype(store);
    store->m_className = "SequenceKeyframeStore";
    store->AddAccessor("keyframes", false, Store_GetKeyframes, Store_SetKeyframes, 0);
}

void TrackKey_InitPrototype(CTrackKeyBase* data)
{
    // Kinds without data of their own share the moment class.
    int32_t at = DATA_CLASS_COUNT - 1;
    // A bool key stops at position 4 and gets "SequenceBoolKeyframeData"; a kind without a row
    // keeps position 10. As each kind has one row, running on after a match changes nothing.
    for (int32_t i = 0; i < DATA_CLASS_COUNT; i++)
        if (DATA_CLASSES[i].keyKind == data->keyKind)
            at = i;
    const DataClass& c = DATA_CLASSES[at];
    // The row count is passed along because the rows are reached through a pointer here, unlike
    // the arrays given for the other classes.
    SeqProp_Setup(data, &s_dataPrototypes[at], c.className, c.prototypeName, c.rows, c.rowCount);
}
