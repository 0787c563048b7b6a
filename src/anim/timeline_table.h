// The timeline table: timelines by index, their names and their moments.
#pragma once
#include <cstdint>

// A moment's entry: a CEvent pointer, a script index stored as index * 2 + 1, or 0 for none.
using TimeLineEntry = uintptr_t;

class CTimeLine {
public:
    static int32_t GetCount(const CTimeLine* timeline) { return timeline->m_count; }
    static int32_t GetMomentTime(const CTimeLine* timeline, int32_t n) { return timeline->m_times[n]; }
    static TimeLineEntry GetMomentEvent(const CTimeLine* timeline, int32_t n) { return timeline->m_entries[n]; }

    int32_t m_count;
    int32_t* m_times;
    TimeLineEntry* m_entries;
};

// Appends a timeline named `name` (copied) with no moments; returns its index.
int32_t TimeLine_Add(const char* name);
// Appends a moment at step `time`; the timeline does not own a CEvent entry.
void TimeLine_AddMoment(int32_t index, int32_t time, TimeLineEntry entry);
int32_t TimeLine_Number();
// The timeline, or null for a bad index.
CTimeLine* TimeLine_Data(int32_t index);
// The timeline's name, "<undefined>" for a bad index.
const char* TimeLine_Name(int32_t index);
void TimeLine_FreeAll();

struct GameReader;
// Reads the "TMLN" chunk into the timeline table.
bool TimeLine_Load(GameReader* reader);
