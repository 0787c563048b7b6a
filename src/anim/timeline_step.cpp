// The step's timeline pass and the running of one timeline moment.
#include "anim/timeline_step.h"

#include "anim/timeline_table.h"
#include "core/run_state.h"
#include "instance/instance.h"
#include "room_record/room.h"
#include "instance/object_table.h"
#include "script/script.h"
#include "anim/anim_setup.h"
#include "script/event.h"

namespace {

// An instance whose creation stamp is later than the pass's waits for a later pass. The test of
// m_pathTimeline is what lets Timeline_StepInstance use the pointer unchecked.
bool Timeline_Runs(const CInstance* instance, int64_t stamp)
{
    return CInstance_IsLive(instance) && instance->m_creationStamp <= stamp
           && (instance->m_instanceFlags & INSTANCE_FLAG_TIMELINE_RUNNING) && instance->m_pathTimeline;
}

void Timeline_StepInstance(CInstance* instance)
{
    InstancePathState* t = instance->m_pathTimeline;
    int32_t index = t->timelineIndex;
    const CTimeLine* timeline = TimeLine_Data(index);
    if (!timeline || CTimeLine::GetCount(timeline) == 0)
        return;
    // Position and speed are copied before any moment runs, because the actions can change both;
    // the range and the loop test below use these copies.
    float position = t->timelinePosition;
    float speed = t->timelineSpeed;
    // Liveness is tested before each moment, since an earlier one may have ended the instance.
    auto perform = [instance, index](int32_t moment) {
        if (CInstance_IsLive(instance))
            TimeLine_PerformMoment(instance, instance, index, moment);
    };
    if (speed == 0.0f) {
        // At speed 0 only a script can have moved the position. The moments from the previous
        // position up to, not including, the new one run: from 3 to 6, those at 3, 4 and 5. A move
        // backwards runs none.
        int32_t from = timeline->FindMomentAtOrAfter(t->timelinePrevious);
        int32_t to = timeline->FindMomentAtOrAfter(position);
        for (int32_t i = from; i < to; i++)
            perform(i);
        t->timelinePrevious = t->timelinePosition;
    } else {
        // Added in double, so the sum is not rounded to float before it is compared with the
        // moment times.
        double after = double(position) + double(speed);
        if (speed > 0.0f) {
            // The end is left out: position 4 with speed 2 runs the moments at 4 and 5, and 6
            // waits for the next step.
            int32_t from = timeline->FindMomentAtOrAfter(position);
            int32_t to = timeline->FindMomentAtOrAfter(after);
            for (int32_t i = from; i < to; i++)
                perform(i);
        } else {
            // Going back, the moments in (position + speed, position]: those the head passed.
            int32_t from = timeline->FindMomentAtOrBefore(position);
            // Position 5 with speed -2 runs 5, then 4; the moment at 3 is left for the next step.
            int32_t to = timeline->FindMomentAtOrBefore(after);
            for (int32_t i = from; i > to; i--)
                perform(i);
        }
        // A position set by one of the moments differs from the copy and is kept, without the
        // speed added.
        if (t->timelinePosition == position)
            t->timelinePosition = position + speed;
        t->timelinePrevious = position;
    }
    // Looked up again because a moment may have deleted or emptied the timeline.
    const CTimeLine* now = TimeLine_Data(index);
    if (!now || CTimeLine::GetCount(now) == 0 || !(instance->m_instanceFlags & INSTANCE_FLAG_TIMELINE_LOOPS))
        return;
    float last = float(CTimeLine::GetMomentTime(now, CTimeLine::GetCount(now) - 1));
    // Wraps only beyond the last moment, because a position exactly on it has not run it yet. The
    // overshoot is dropped: with the last at 10, position 12 goes to 0, not 2.
    if (speed >= 0.0f && t->timelinePosition > last)
        t->timelinePosition = 0.0f;
    else if (speed < 0.0f && t->timelinePosition < 0.0f)
        t->timelinePosition = last;
}

} // namespace

void Timeline_Step()
{
    CRoom* room = g_RunRoom;
    if (!room)
        return;
    int64_t stamp = g_EventStamp++;
    for (CInstance* instance = room->m_active.first; instance;) {
        // Read before the moments run, as they may take the instance out of the room's list.
        CInstance* next = instance->m_roomNext;
        if (Timeline_Runs(instance, stamp))
            Timeline_StepInstance(instance);
        instance = next;
    }
}

void TimeLine_PerformMoment(CInstance* self, CInstance* other, int32_t timeline, int32_t moment)
{
    // Once a room change is pending, the remaining moments of the pass are skipped, though
    // positions still advance.
    if (g_PendingRoomChange != ROOM_CHANGE_NONE)
        return;
    const CTimeLine* data = TimeLine_Data(timeline);
    if (!data || moment < 0 || moment >= CTimeLine::GetCount(data))
        return;
    TimeLineEntry entry = CTimeLine::GetMomentEvent(data, moment);
    if (!entry)
        return;
    EventStateSave saved;
    g_EventObject = timeline;
    g_EventType = EVENT_TYPE_TIMELINE;
    g_EventNumber = CTimeLine::GetMomentTime(data, moment);
    // An odd word is a script, 2 * s + 1, so 7 runs script 3; an even one is the address of a
    // compiled event.
    if (entry & 1) {
        EventScratchResult scratch;
        Script_Perform(static_cast<int32_t>(entry / 2), self, other, 0, scratch.value, nullptr);
    } else {
        Event_Run(reinterpret_cast<CEvent*>(entry), self, other);
    }
    // Scripts added to the moment later run after its action; each run may change the timeline.
    for (int32_t k = 0;; k++) {
        // The count is read afresh on each turn, so a script added to this moment by a running one
        // is still performed.
        const CTimeLine* now = TimeLine_Data(timeline);
        const TimeLineScripts* more = now ? CTimeLine::GetMomentScripts(now, moment) : nullptr;
        if (!more || k >= more->count)
            break;
        EventScratchResult scratch;
        Script_Perform(more->ids[k], self, other, 0, scratch.value, nullptr);
    }
}
