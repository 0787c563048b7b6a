// Script properties of animation curves, their channels and points.
#include "anim/anim_curve.h"
#include "anim/sequence_properties.h"
#include "anim/sequence_property_support.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "script/runtime_error.h"

namespace {

// Gives scripts named properties on curves, channels and points, through accessor tables tied to
// one prototype per kind. The objects' constructors call the InitPrototype functions, which pass
// the object, its kind's static prototype and its rows to SeqProp_Setup. Getters take the index
// from args[0]; setters take the value from args[0] and the index from args[1]. A successful set
// touches the changed object, and the stamps then tell evaluation which sample tables are stale.
SeqPrototype s_curvePrototype;
SeqPrototype s_channelPrototype;
SeqPrototype s_pointPrototype;

// ---- Points.

template <float CCurvePoint::*Member>
void Point_Get(CInstance* self, CInstance*, RValue& result, int, RValue** args)
{
    // The property is a single value, so an index is refused.
    if (!SeqProp_RefuseIndex(SeqProp_Index(args, 0)))
        SeqProp_Real(result, SeqProp_Self<CCurvePoint>(self)->*Member);
}

template <float CCurvePoint::*Member>
void Point_Set(CInstance* self, CInstance*, RValue&, int, RValue** args)
{
    if (SeqProp_RefuseIndex(SeqProp_Index(args, 1)))
        return;
    CCurvePoint* point = SeqProp_Self<CCurvePoint>(self);
    point->*Member = float(RValue_ToReal(args[0]));
    // Without the new stamp, channels holding this point would keep their old samples:
    // UpdateSamples compares stamps, not values.
    point->Touch();
}

// The script name posx stands for position. The handles have no rows, so they are out of reach of
// these properties.
const ZyAccessorRow POINT_ROWS[] = {
    {"posx", Point_Get<&CCurvePoint::position>, Point_Set<&CCurvePoint::position>},
    {"value", Point_Get<&CCurvePoint::value>, Point_Set<&CCurvePoint::value>},
};

// ---- Lists of points and channels.

// A list property read whole (a new array) or by element.
template <typename Item>
void List_Get(Item* const* items, int32_t count, RValue& result, int32_t index)
{
    // The new array holds the same objects, so writing to an entry's fields reaches the curve,
    // while replacing entries of the array does not.
    if (index == SEQPROP_NO_INDEX) {
        RefDynamicArrayOfRValue* array = SeqProp_NewArray(result, count);
        for (int32_t i = 0; i < count; i++)
            SeqProp_PutObject(array, i, items[i]);
        return;
    }
    if (index < 0 || index >= count)
        return RaiseError("Trying to access entry %d in an array with %d elements", index, count);
    SeqProp_Object(result, items[index]);
}

// The objects of an array value when every element is a struct of the kind; null (raised or ignored)
// otherwise. *count is the array's length; the list is the memory manager's.
template <typename Item>
Item** List_FromValue(const RValue* value, int32_t kind, const char* what, const char* entryMessage, int32_t* count,
    bool* given)
{
    *given = false;
    *count = 0;
    // *given tells the outcomes apart: false for a value that is no array or holds a wrong entry,
    // true with a null list for an empty array, true with a list otherwise.
    const RefDynamicArrayOfRValue* array = SeqProp_ArrayOf(value);
    if (!array)
        return nullptr;
    int32_t length = array->m_length;
    if (length > 0 && !array->m_items) {
        RaiseError("Invalid array passed to %s property", what);
        return nullptr;
    }
    // Checks the whole array before allocating, so a wrong entry changes nothing and leaves no
    // list to free.
    for (int32_t i = 0; i < length; i++) {
        if (!SeqProp_ObjectOfKind(&array->m_items[i], kind)) {
            RaiseError(entryMessage, i);
            return nullptr;
        }
    }
    *given = true;
    *count = length;
    if (length == 0)
        return nullptr;
    auto** list = static_cast<Item**>(MemoryManager::Alloc(sizeof(Item*) * size_t(length), __FILE__, __LINE__, false));
    for (int32_t i = 0; i < length; i++)
        list[i] = static_cast<Item*>(array->m_items[i].obj);
    return list;
}

// ---- Channels.

CAnimCurveChannel* Chan(CInstance* self)
{
    return SeqProp_Self<CAnimCurveChannel>(self);
}

void Chan_GetName(CInstance* self, CInstance*, RValue& result, int, RValue** args)
{
    if (!SeqProp_RefuseIndex(SeqProp_Index(args, 0)))
        SeqProp_String(result, Chan(self)->name);
}

void Chan_SetName(CInstance* self, CInstance*, RValue&, int, RValue** args)
{
    if (SeqProp_RefuseIndex(SeqProp_Index(args, 1)))
        return;
    SeqProp_SetText(&Chan(self)->name, args[0]);
    Chan(self)->Touch();
}

template <int32_t CAnimCurveChannel::*Member>
void Chan_GetInt(CInstance* self, CInstance*, RValue& result, int, RValue** args)
{
    if (!SeqProp_RefuseIndex(SeqProp_Index(args, 0)))
        SeqProp_Real(result, Chan(self)->*Member);
}

// The samples are rebuilt at the next evaluation.
template <int32_t CAnimCurveChannel::*Member>
void Chan_SetInt(CInstance* self, CInstance*, RValue&, int, RValue** args)
{
    if (SeqProp_RefuseIndex(SeqProp_Index(args, 1)))
        return;
    CAnimCurveChannel* channel = Chan(self);
    // Stored unchecked: BuildSamples draws an unknown type as straight lines, and Iterations caps
    // a large count.
    channel->*Member = RValue_ToInt32(args[0]);
    // Type and iterations belong to the channel, so no point's stamp would show the change;
    // emptying the samples forces the rebuild.
    channel->sampleCount = 0;
    channel->Touch();
}

void Chan_GetPoints(CInstance* self, CInstance*, RValue& result, int, RValue** args)
{
    const CAnimCurveChannel* channel = Chan(self);
    List_Get(channel->points, channel->pointCount, result, SeqProp_Index(args, 0));
}

void Chan_SetPoints(CInstance* self, CInstance*, RValue&, int, RValue** args)
{
    if (SeqProp_Index(args, 1) != SEQPROP_NO_INDEX)
        return RaiseErrorText("Can't currently set an individual element of the points property");
    int32_t count;
    bool given;
    CCurvePoint** list = List_FromValue<CCurvePoint>(args[0], SEQUENCE_KIND_CURVE_POINT, "points",
        "Entry %d in array passed to points property is not a point", &count, &given);
    // Tests given, not the list, so assigning an empty array clears the points while a refused
    // value leaves them alone.
    if (given)
        Chan(self)->SetPoints(list, count);
    // SetPoints copies the entries to an array of its own, so the temporary list is released here
    // either way.
    MemoryManager::Free(list);
}

using C = CAnimCurveChannel;
// The type row takes the enum's numbers: 0 for straight lines, 1 for Catmull-Rom, 2 for Bezier.
const ZyAccessorRow CHANNEL_ROWS[] = {
    {"name", Chan_GetName, Chan_SetName},
    {"type", Chan_GetInt<&C::type>, Chan_SetInt<&C::type>},
    {"iterations", Chan_GetInt<&C::iterations>, Chan_SetInt<&C::iterations>},
    {"points", Chan_GetPoints, Chan_SetPoints},
};

// ---- Curves.

CAnimCurve* Curve(CInstance* self)
{
    return SeqProp_Self<CAnimCurve>(self);
}

void Curve_GetName(CInstance* self, CInstance*, RValue& result, int, RValue** args)
{
    if (!SeqProp_RefuseIndex(SeqProp_Index(args, 0)))
        SeqProp_String(result, Curve(self)->name);
}

void Curve_SetName(CInstance* self, CInstance*, RValue&, int, RValue** args)
{
    if (SeqProp_RefuseIndex(SeqProp_Index(args, 1)))
        return;
    CAnimCurve* curve = Curve(self);
    SeqProp_SetText(&curve->name, args[0]);
    curve->IsNewerThan(curve->changeStamp);
    curve->Touch();
}

void Curve_GetChannels(CInstance* self, CInstance*, RValue& result, int, RValue** args)
{
    const CAnimCurve* curve = Curve(self);
    // An indexed read gives the channel itself, so changes made through it show in this curve and
    // in others that share it.
    List_Get(curve->channels, curve->channelCount, result, SeqProp_Index(args, 0));
}

void Curve_SetChannels(CInstance* self, CInstance*, RValue&, int, RValue** args)
{
    if (SeqProp_Index(args, 1) != SEQPROP_NO_INDEX)
        return RaiseErrorText("Can't currently set an individual element of the channels property");
    int32_t count;
    bool given;
    CAnimCurveChannel** list = List_FromValue<CAnimCurveChannel>(args[0], SEQUENCE_KIND_CURVE_CHANNEL, "channels",
        "Entry %d in array passed to channels property is not an animation curve channel", &count, &given);
    // As with points, an empty array empties the curve and a refused one changes nothing.
    if (given)
        Curve(self)->SetChannels(list, count);
    MemoryManager::Free(list);
}

const ZyAccessorRow CURVE_ROWS[] = {
    {"name", Curve_GetName, Curve_SetName},
    {"channels", Curve_GetChannels, Curve_SetChannels},
};

} // namespace

void AnimCurve_InitPrototype(CAnimCurve* curve)
{
    // Runs for each constructed curve with the same static prototype, so curves share one set of
    // accessors.
    SeqProp_Setup(curve, &s_curvePrototype, "AnimationCurve", "AnimationCurvePrototype", CURVE_ROWS);
}

void AnimCurveChannel_InitPrototype(CAnimCurveChannel* channel)
{
    SeqProp_Setup(channel, &s_channelPrototype, "AnimationCurveChannel", "AnimationCurveChannelPrototype",
        CHANNEL_ROWS);
}

void CurvePoint_InitPrototype(CCurvePoint* point)
{
    SeqProp_Setup(point, &s_pointPrototype, "CurvePoint", "CurvePointPrototype", POINT_ROWS);
}
