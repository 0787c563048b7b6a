// The timeline builtins of the resource family: make, read, change and delete timelines and moments.
#pragma once
#include "core/builtin_record.h"

#define TIMELINE_BUILTIN(name) void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

TIMELINE_BUILTIN(F_TimelineExists);
TIMELINE_BUILTIN(F_TimelineGetName);
TIMELINE_BUILTIN(F_TimelineAdd);
TIMELINE_BUILTIN(F_TimelineDelete);
TIMELINE_BUILTIN(F_TimelineMomentClear);
TIMELINE_BUILTIN(F_TimelineClear);
TIMELINE_BUILTIN(F_TimelineMomentAdd);
TIMELINE_BUILTIN(F_TimelineMomentAddScript);
TIMELINE_BUILTIN(F_TimelineSize);
TIMELINE_BUILTIN(F_TimelineMaxMoment);
