// The timeline builtins over the timeline table.
#include "anim/timeline_builtins.h"

#include "anim/timeline_table.h"
#include "core/builtin_record.h"
#include "core/console.h"
#include "core/rvalue.h"
#include "data/builtin_result.h"
#include "instance/running_code.h"
#include "script/runtime_error.h"

// Lets scripts make, query, change and delete timelines by index, through the timeline table. Each
// function reads its index from the first argument and looks the timeline up afresh, so no pointer
// is kept between calls. Apart from deletion, which raises an error, a missing timeline is passed
// over silently or answered with a fallback value.
TIMELINE_BUILTIN(F_TimelineExists)
{
    (void)self, (void)other, (void)argc;
    BuiltinResult_Real(result, TimeLine_Exists(ZyGetInt32(args, 0)) ? 1.0 : 0.0);
}

TIMELINE_BUILTIN(F_TimelineGetName)
{
    (void)self, (void)other, (void)argc;
    RValue_SetString(&result, TimeLine_Name(ZyGetInt32(args, 0)));
}

TIMELINE_BUILTIN(F_TimelineAdd)
{
    (void)self, (void)other, (void)argc, (void)args;
    BuiltinResult_Real(result, TimeLine_Add());
}

TIMELINE_BUILTIN(F_TimelineDelete)
{
    (void)self, (void)other, (void)argc;
    int32_t index = ZyGetInt32(args, 0);
    // Tested first so that a bad index raises an error; the result is still set to 0 in case the
    // call returns.
    if (!TimeLine_Exists(index)) {
        RaiseErrorText("Trying to delete non-existing timeline.");
        BuiltinResult_Real(result, 0);
        return;
    }
    BuiltinResult_Real(result, TimeLine_Delete(index) ? 1.0 : 0.0);
}

TIMELINE_BUILTIN(F_TimelineMomentClear)
{
    (void)result, (void)self, (void)other, (void)argc;
    if (CTimeLine* timeline = TimeLine_Data(ZyGetInt32(args, 0)))
        timeline->DeleteMoment(ZyGetInt32(args, 1));
}

TIMELINE_BUILTIN(F_TimelineClear)
{
    (void)result, (void)self, (void)other, (void)argc;
    if (CTimeLine* timeline = TimeLine_Data(ZyGetInt32(args, 0)))
        timeline->Clear();
}

TIMELINE_BUILTIN(F_TimelineMomentAdd)
{
    (void)result, (void)self, (void)other, (void)argc, (void)args;
    g_pLogConsole->Output("timeline_moment_add :: deprecated function\n");
}

TIMELINE_BUILTIN(F_TimelineMomentAddScript)
{
    (void)result, (void)self, (void)other, (void)argc;
    CTimeLine* timeline = TimeLine_Data(ZyGetInt32(args, 0));
    if (!timeline)
        return;
    int32_t step = ZyGetInt32(args, 1);
    // The script may come as a method value, whose script index is taken, or as a plain number.
    int32_t script = RValue_Kind(&args[2]) == VALUE_OBJECT ? F_MethodGetIndex(&args[2]) : ZyGetInt32(args, 2);
    // A step without a moment gets a new one; at an existing moment the script is added behind
    // what already runs there.
    if (timeline->FindMoment(step) < 0)
        timeline->AddMomentScript(step, script);
    else
        timeline->SetMomentScript(step, script);
}

TIMELINE_BUILTIN(F_TimelineSize)
{
    (void)self, (void)other, (void)argc;
    const CTimeLine* timeline = TimeLine_Data(ZyGetInt32(args, 0));
    // A missing timeline gives -1, an empty one 0.
    BuiltinResult_Real(result, timeline ? CTimeLine::GetCount(timeline) : -1);
}

TIMELINE_BUILTIN(F_TimelineMaxMoment)
{
    (void)self, (void)other, (void)argc;
    const CTimeLine* timeline = TimeLine_Data(ZyGetInt32(args, 0));
    if (!timeline) {
        BuiltinResult_Real(result, -1);
        return;
    }
    int32_t count = CTimeLine::GetCount(timeline);
    // Moments are kept in ascending order, so the last one has the highest step. An empty timeline
    // gives 0, the same as one whose only moment is at step 0.
    BuiltinResult_Real(result, count > 0 ? CTimeLine::GetMomentTime(timeline, count - 1) : 0);
}
