// The animation-curve builtins over the curve table.
#include "anim/anim_curve_builtins.h"

#include <cstring>

#include "anim/anim_curve.h"
#include "core/builtin_record.h"
#include "core/rvalue.h"
#include "data/builtin_result.h"
#include "script/runtime_error.h"

namespace {

// Lets scripts reach curves and channels, with a curve given either as a struct or as a table
// index. CurveArg turns the first argument into a curve and checks the object's kind before the
// cast. Builtins that can fail store a failure value in the result before checking their
// arguments, so an early return leaves it as the answer. Created curves are registered in the
// curve table, while new channels and points are just handed over.
bool CurveBuiltin_IsStruct(const RValue* value)
{
    return RValue_Kind(value) == VALUE_OBJECT;
}

// A curve struct, or an index into the curve table; null for none, a struct of another kind included.
CAnimCurve* CurveArg(const RValue* args, int at)
{
    const RValue* value = &args[at];
    if (CurveBuiltin_IsStruct(value))
        return value->obj && value->obj->m_objectKind == SEQUENCE_KIND_CURVE ? static_cast<CAnimCurve*>(value->obj)
                                                                             : nullptr;
    // Anything but a struct is read as an index; a struct of the wrong kind does not fall through
    // to here.
    return AnimCurveManager_GetCurve(ZyGetInt32(args, at));
}

// The one-argument builtins raise their own count message and go on only when there is an argument.
bool CurveArg_MissingOne(int argc, const char* message)
{
    if (argc == 1)
        return false;
    RaiseErrorText(message);
    // No argument gives true, so the caller stops before reading args[0]; with three the message
    // is raised and, if that returns, the builtin works on the first.
    return argc < 1;
}

// The first channel of exactly that name; -1 for none (an unnamed channel never matches).
int32_t Curve_FindChannel(const CAnimCurve* curve, const char* name)
{
    for (int32_t i = 0; name && i < curve->channelCount; i++) {
        const CAnimCurveChannel* channel = curve->channels[i];
        if (channel && channel->name && std::strcmp(channel->name, name) == 0)
            return i;
    }
    return -1;
}

const char* CurveBuiltin_StringOf(const RValue* value)
{
    return RValue_Kind(value) == VALUE_STRING && value->str ? value->str->text : nullptr;
}

} // namespace

ANIMCURVE_BUILTIN(F_AnimcurveGet)
{
    (void)self, (void)other;
    BuiltinResult_Real(result, -1.0);
    if (CurveArg_MissingOne(argc, "animcurve_get() - requires a curve ID"))
        return;
    CAnimCurve* curve = CurveArg(args, 0);
    if (!curve)
        return RaiseErrorText("animcurve_get() - specified curve not valid");
    BuiltinResult_Object(result, curve);
}

ANIMCURVE_BUILTIN(F_AnimcurveGetChannel)
{
    (void)self, (void)other;
    BuiltinResult_Real(result, -1.0);
    if (argc != 2)
        return RaiseErrorText("animcurve_get_channel() - wrong number of arguments");
    CAnimCurve* curve = CurveArg(args, 0);
    if (!curve) {
        if (CurveBuiltin_IsStruct(&args[0]))
            RaiseErrorText("animcurve_get_channel() - invalid object specified as curve object (either null or wrong "
                           "type)");
        return; // a missing index is answered silently
    }
    if (RValue_Kind(&args[1]) == VALUE_STRING) {
        int32_t at = Curve_FindChannel(curve, CurveBuiltin_StringOf(&args[1]));
        // An unknown name is no error and leaves the -1 in place.
        if (at >= 0)
            BuiltinResult_Object(result, curve->channels[at]);
        return;
    }
    int32_t index = ZyGetInt32(args, 1);
    if (index < 0 || index >= curve->channelCount)
        return RaiseErrorText("animcurve_get_channel() - specified channel index out of range");
    if (!curve->channels[index])
        return RaiseErrorText("animcurve_get_channel() - specified channel is invalid");
    BuiltinResult_Object(result, curve->channels[index]);
}

ANIMCURVE_BUILTIN(F_AnimcurveGetChannelIndex)
{
    (void)self, (void)other;
    BuiltinResult_Real(result, -1.0);
    if (argc != 2)
        return RaiseErrorText("animcurve_get_channel_index() - wrong number of arguments");
    CAnimCurve* curve = CurveArg(args, 0);
    if (!curve)
        return RaiseErrorText("animcurve_get_channel_index() - specified curve not valid");
    if (RValue_Kind(&args[1]) != VALUE_STRING)
        return RaiseErrorText("animcurve_get_channel_index() - channel name should be a string");
    // No match returns -1 without an error, the same value as the failures above.
    BuiltinResult_Real(result, Curve_FindChannel(curve, CurveBuiltin_StringOf(&args[1])));
}

ANIMCURVE_BUILTIN(F_AnimcurveChannelEvaluate)
{
    (void)self, (void)other;
    BuiltinResult_Real(result, 0.0);
    if (argc != 2)
        return RaiseErrorText("animcurvechannel_evaluate() - wrong number of arguments");
    const RValue* value = &args[0];
    // The kind is checked before the cast; a curve struct is refused as well, since evaluation
    // works on one channel.
    if (!CurveBuiltin_IsStruct(value) || !value->obj || value->obj->m_objectKind != SEQUENCE_KIND_CURVE_CHANNEL)
        return RaiseErrorText("animcurvechannel_evaluate() - first parameter is not valid animation curve channel");
    auto* channel = static_cast<CAnimCurveChannel*>(value->obj);
    // Evaluate rebuilds the samples first if a point changed and clamps the position to 0..1, so
    // 1.5 is read as 1.
    BuiltinResult_Real(result, channel->Evaluate(ZyGetFloat(args, 1)));
}

ANIMCURVE_BUILTIN(F_AnimcurveCreate)
{
    (void)self, (void)other, (void)argc, (void)args;
    BuiltinResult_Real(result, -1.0);
    // The new curve is already registered and a collector root, so it outlives the script's
    // reference until it is destroyed.
    CAnimCurve* curve = AnimCurveManager_NewCurve();
    if (!curve)
        return RaiseErrorText("animcurve_create() - could not create new curve");
    BuiltinResult_Object(result, curve);
}

ANIMCURVE_BUILTIN(F_AnimcurveDestroy)
{
    (void)self, (void)other;
    BuiltinResult_Real(result, -1.0);
    if (CurveArg_MissingOne(argc, "animcurve_destroy() - requires a curve ID or object"))
        return;
    CAnimCurve* curve = CurveArg(args, 0);
    // A curve struct can outlive its place in the table, or have been read unregistered, so one
    // that no slot holds is refused here.
    if (!curve || !AnimCurveManager_ContainsCurve(curve))
        return RaiseErrorText("animcurve_destroy() - specified curve not valid");
    // Set by AnimCurve_Load on the curves it registers; these stay in the table, whose slots match
    // the order of the data.
    if (curve->fromGameData)
        return RaiseErrorText("animcurve_destroy() - can't delete a curve created in the IDE");
    // Gives up slot and root; the slot number may go to a curve created later. The result stays -1
    // on success too.
    AnimCurveManager_DestroyCurve(curve);
}

ANIMCURVE_BUILTIN(F_AnimcurveExists)
{
    (void)self, (void)other;
    BuiltinResult_Real(result, -1.0);
    if (CurveArg_MissingOne(argc, "animcurve_exists() - requires an animcurve ID or struct"))
        return;
    const RValue* value = &args[0];
    bool exists;
    // A struct counts as existing when a slot holds it; a null one or one of another kind gives 0
    // without an error.
    if (CurveBuiltin_IsStruct(value))
        exists = value->obj && value->obj->m_objectKind == SEQUENCE_KIND_CURVE
                 && AnimCurveManager_ContainsCurve(static_cast<CAnimCurve*>(value->obj));
    else
        exists = AnimCurveManager_CurveExists(ZyGetInt32(args, 0));
    BuiltinResult_Real(result, exists ? 1.0 : 0.0);
}

ANIMCURVE_BUILTIN(F_AnimcurveChannelNew)
{
    (void)self, (void)other, (void)argc, (void)args;
    // Neither registered nor made a root here; it stays alive through what refers to it, first the
    // result and later a curve's channel list.
    BuiltinResult_Object(result, new CAnimCurveChannel());
}

ANIMCURVE_BUILTIN(F_AnimcurvePointNew)
{
    (void)self, (void)other, (void)argc, (void)args;
    BuiltinResult_Object(result, new CCurvePoint());
}
