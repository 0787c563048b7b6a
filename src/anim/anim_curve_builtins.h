// The animation-curve builtins: curves and channels handed to scripts as structs, found by index, struct
// or name; channel evaluation; creating and destroying curves; new channels and points.
#pragma once
#include "core/builtin_record.h"

#define ANIMCURVE_BUILTIN(name) void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

ANIMCURVE_BUILTIN(F_AnimcurveGet);
ANIMCURVE_BUILTIN(F_AnimcurveGetChannel);
ANIMCURVE_BUILTIN(F_AnimcurveGetChannelIndex);
ANIMCURVE_BUILTIN(F_AnimcurveChannelEvaluate);
ANIMCURVE_BUILTIN(F_AnimcurveCreate);
ANIMCURVE_BUILTIN(F_AnimcurveDestroy);
ANIMCURVE_BUILTIN(F_AnimcurveExists);
ANIMCURVE_BUILTIN(F_AnimcurveChannelNew);
ANIMCURVE_BUILTIN(F_AnimcurvePointNew);
