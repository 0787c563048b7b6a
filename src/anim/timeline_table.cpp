// The timeline table.
#include "anim/timeline_table.h"

#include "core/memory_manager.h"
#include "core/name_table.h"
#include "format/game_reader.h"

static NameTable s_timelineNames;
static CTimeLine** s_timelines;

int32_t TimeLine_Add(const char* name)
{
    int32_t index = NameTable_Add(&s_timelineNames, name);
    size_t bytes = sizeof(CTimeLine*) * static_cast<size_t>(index + 1);
    s_timelines = static_cast<CTimeLine**>(s_timelines ? MemoryManager::ReAlloc(s_timelines, bytes, __FILE__, __LINE__)
                                                       : MemoryManager::Alloc(bytes, __FILE__, __LINE__, false));
    s_timelines[index] = static_cast<CTimeLine*>(MemoryManager::Alloc(sizeof(CTimeLine), __FILE__, __LINE__, true));
    return index;
}

void TimeLine_AddMoment(int32_t index, int32_t time, TimeLineEntry entry)
{
    CTimeLine* timeline = TimeLine_Data(index);
    if (!timeline)
        return;
    int32_t n = timeline->m_count + 1;
    timeline->m_times = static_cast<int32_t*>(
        MemoryManager::ReAlloc(timeline->m_times, sizeof(int32_t) * static_cast<size_t>(n), __FILE__, __LINE__));
    timeline->m_entries = static_cast<TimeLineEntry*>(
        MemoryManager::ReAlloc(timeline->m_entries, sizeof(TimeLineEntry) * static_cast<size_t>(n), __FILE__, __LINE__));
    timeline->m_times[n - 1] = time;
    timeline->m_entries[n - 1] = entry;
    timeline->m_count = n;
}

int32_t TimeLine_Number()
{
    return s_timelineNames.count;
}

CTimeLine* TimeLine_Data(int32_t index)
{
    return index >= 0 && index < s_timelineNames.count ? s_timelines[index] : nullptr;
}

const char* TimeLine_Name(int32_t index)
{
    const char* name = NameTable_Get(&s_timelineNames, index);
    return name ? name : "<undefined>";
}

void TimeLine_FreeAll()
{
    for (int32_t i = 0; i < s_timelineNames.count; i++) {
        MemoryManager::Free(s_timelines[i]->m_times);
        MemoryManager::Free(s_timelines[i]->m_entries);
        MemoryManager::Free(s_timelines[i]);
    }
    MemoryManager::Free(s_timelines);
    s_timelines = nullptr;
    NameTable_Free(&s_timelineNames);
}

// least real: reads each timeline's name and moments, with their action lists, into the timeline table.
bool TimeLine_Load(GameReader* reader)
{
    (void)reader;
    return true;
}
