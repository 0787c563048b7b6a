// The timeline table: timelines by index, their names and their moments.
#pragma once
#include <cstdint>

// A moment's action word: a CEvent pointer, a script id stored as id * 2 + 1, or 0 for none.
using TimeLineEntry = uintptr_t;

// Scripts added to a moment that already had an action; they run after it, in the order added.
struct TimeLineScripts {
    int32_t count;
    int32_t* ids;
};

// Plain storage from the memory manager, zeroed: no moments. Lists are sized exactly; steps ascend.
class CTimeLine {
public:
    static int32_t GetCount(const CTimeLine* timeline) { return timeline->m_count; }
    // 0 outside the moments.
    static int32_t GetMomentTime(const CTimeLine* timeline, int32_t n)
    {
        return n >= 0 && n < timeline->m_count ? timeline->m_times[n] : 0;
    }
    static TimeLineEntry GetMomentEvent(const CTimeLine* timeline, int32_t n)
    {
        return n >= 0 && n < timeline->m_count ? timeline->m_entries[n] : 0;
    }
    // The scripts added after the moment's action; null when none were.
    static const TimeLineScripts* GetMomentScripts(const CTimeLine* timeline, int32_t n)
    {
        return n >= 0 && n < timeline->m_count && timeline->m_more ? timeline->m_more[n] : nullptr;
    }

    // Readies every moment's action in step order, with the event context naming the moment; false at
    // the first that fails.
    bool Compile() const;
    // The moment at exactly `step`, or -1.
    int32_t FindMoment(int32_t step) const;
    // The first moment whose step is at or after the position; the count when none is (NaN too).
    int32_t FindMomentAtOrAfter(double position) const;
    // The last moment whose step is at or before the position; -1 when none is.
    int32_t FindMomentAtOrBefore(double position) const;
    // A new moment at `step` holding the script, in step order; nothing when the step has a moment.
    void AddMomentScript(int32_t step, int32_t script);
    // Adds the script to the moment at `step`, after what it holds; an empty action takes it instead.
    void SetMomentScript(int32_t step, int32_t script);
    // Removes the moment at exactly `step`, if any.
    void DeleteMoment(int32_t step);
    // Removes every moment.
    void Clear();

    int32_t m_count;
    int32_t* m_times;
    TimeLineEntry* m_entries;
    TimeLineScripts** m_more; // null, or one entry per moment (null for none)
};

// Appends a new empty timeline named "__newtimeline<index>"; returns its index.
int32_t TimeLine_Add();
// Appends a moment at step `time`; the timeline owns a CEvent entry from then on.
void TimeLine_AddMoment(int32_t index, int32_t time, TimeLineEntry entry);
void TimeLine_AddMoment(CTimeLine* timeline, int32_t time, TimeLineEntry entry);
// Slots, empty ones included.
int32_t TimeLine_Number();
int32_t TimeLine_CountExisting();
bool TimeLine_Exists(int32_t index);
// The timeline, or null for a bad index or an empty slot.
CTimeLine* TimeLine_Data(int32_t index);
// The timeline's name, "<undefined>" for a bad index or an empty slot.
const char* TimeLine_Name(int32_t index);
// The first existing timeline named exactly `name`, or -1.
int32_t TimeLine_Find(const char* name);
// Destroys the timeline and empties its slot; false when missing.
bool TimeLine_Delete(int32_t index);
