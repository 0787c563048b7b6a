// The timeline table and the moments of a timeline.
#include "anim/timeline_table.h"

#include <cstdio>
#include <cstring>

#include "anim/anim_setup.h"
#include "core/memory_manager.h"
#include "core/text.h"
#include "format/game_reader.h"
#include "script/event.h"

// Owns the timelines and their names, in two parallel arrays indexed by timeline number. Each
// timeline holds parallel arrays of moment times and entries, and a third for extra scripts that
// exists only once a moment has more than one action. TimeLine_Load fills the table from the game
// data and TimeLine_Prepare then compiles the events; scripts can add, change or delete timelines
// afterwards. The position searches depend on times being in ascending order, which the insert
// keeps and the plain append leaves to its caller.
static CTimeLine** s_timelines;
static char** s_names; // owned copies; null for an empty slot or no name
// Counts slots, emptied ones included. Deleting a timeline does not lower it; only TimeLine_Free
// sets it back to 0.
static int32_t s_count;

// A count of 0 frees the block and gives null, so an array without elements is a null pointer. The
// block may move, so the caller must store the result.
template <typename T>
static T* TimeLine_Resize(T* block, int32_t count)
{
    if (count <= 0) {
        MemoryManager::Free(block);
        return nullptr;
    }
    return static_cast<T*>(MemoryManager::ReAlloc(block, sizeof(T) * static_cast<size_t>(count), __FILE__, __LINE__));
}

// A compiled event (an even, non-zero word) belongs to the timeline; a script word is only dropped.
static void TimeLine_ReleaseEntry(TimeLineEntry entry)
{
    if (entry == 0 || (entry & 1))
        return;
    // The event's contents and its block are released in two steps, because the block was
    // allocated separately when the record was read.
    auto* event = reinterpret_cast<CEvent*>(entry);
    Event_Free(event);
    MemoryManager::Free(event);
}

static void TimeLine_FreeScripts(TimeLineScripts* scripts)
{
    if (!scripts)
        return;
    MemoryManager::Free(scripts->ids);
    MemoryManager::Free(scripts);
}

int32_t CTimeLine::FindMoment(int32_t step) const
{
    for (int32_t i = 0; i < m_count; i++)
        if (m_times[i] == step)
            return i;
    return -1;
}

// The first hit is the nearest one because times ascend. With times 0, 5, 10, position 5 gives 1,
// 5.5 gives 2 and 11 gives 3, the count, which callers use as an end bound.
int32_t CTimeLine::FindMomentAtOrAfter(double position) const
{
    for (int32_t i = 0; i < m_count; i++)
        if (static_cast<double>(m_times[i]) >= position)
            return i;
    return m_count;
}

// With times 0, 5, 10, position 7 gives 1; a position before the first moment gives -1, which ends
// a backward loop after moment 0.
int32_t CTimeLine::FindMomentAtOrBefore(double position) const
{
    for (int32_t i = m_count - 1; i >= 0; i--)
        if (static_cast<double>(m_times[i]) <= position)
            return i;
    return -1;
}

// Inserts a moment in time order and does nothing when the step is taken. With times 0, 5, 10 and
// step 7, the search stops at 5 and the new moment goes in at 2.
void CTimeLine::AddMomentScript(int32_t step, int32_t script)
{
    int32_t at = m_count - 1;
    while (at >= 0 && m_times[at] > step)
        at--;
    if (at >= 0 && m_times[at] == step)
        return;
    at++;
    int32_t n = m_count + 1;
    m_times = TimeLine_Resize(m_times, n);
    m_entries = TimeLine_Resize(m_entries, n);
    if (m_more)
        m_more = TimeLine_Resize(m_more, n);
    // The old count is needed here: it gives the number of moments behind the gap. The ranges
    // overlap when shifted by one, hence memmove.
    int32_t tail = m_count - at;
    std::memmove(m_times + at + 1, m_times + at, sizeof(int32_t) * static_cast<size_t>(tail));
    std::memmove(m_entries + at + 1, m_entries + at, sizeof(TimeLineEntry) * static_cast<size_t>(tail));
    if (m_more) {
        std::memmove(m_more + at + 1, m_more + at, sizeof(TimeLineScripts*) * static_cast<size_t>(tail));
        m_more[at] = nullptr;
    }
    m_times[at] = step;
    // 2 * s + 1 in 32-bit arithmetic, sign-extended, as the moment runner reads it back.
    m_entries[at] = static_cast<TimeLineEntry>(static_cast<intptr_t>(
        static_cast<int32_t>(static_cast<uint32_t>(script) * 2u + 1u)));
    m_count = n;
}

// Fills the entry when it is empty, and otherwise appends the script to the moment's extra list;
// an existing action is not replaced.
void CTimeLine::SetMomentScript(int32_t step, int32_t script)
{
    int32_t n = FindMoment(step);
    if (n < 0)
        return;
    if (m_entries[n] == 0) {
        m_entries[n] = static_cast<TimeLineEntry>(static_cast<intptr_t>(
            static_cast<int32_t>(static_cast<uint32_t>(script) * 2u + 1u)));
        return;
    }
    // This array and the lists in it have to start zeroed: null marks a moment without extra
    // scripts, and a new list's count is read before anything sets it.
    if (!m_more)
        m_more = static_cast<TimeLineScripts**>(
            MemoryManager::Alloc(sizeof(TimeLineScripts*) * static_cast<size_t>(m_count), __FILE__, __LINE__, true));
    TimeLineScripts*& scripts = m_more[n];
    if (!scripts)
        scripts = static_cast<TimeLineScripts*>(MemoryManager::Alloc(sizeof(TimeLineScripts), __FILE__, __LINE__, true));
    scripts->ids = TimeLine_Resize(scripts->ids, scripts->count + 1);
    scripts->ids[scripts->count++] = script;
}

void CTimeLine::DeleteMoment(int32_t step)
{
    if (m_count == 0)
        return;
    // For a step beyond the last moment the search gives m_count, which is no valid index. It is
    // moved back to the last moment, whose time then fails the comparison: times 0, 5 and step 9
    // compare 5 with 9.
    int32_t at = FindMomentAtOrAfter(step);
    if (at == m_count)
        at = m_count - 1;
    if (m_times[at] != step)
        return;
    // The entry is released before the shift below overwrites the only pointer to it.
    TimeLine_ReleaseEntry(m_entries[at]);
    int32_t tail = m_count - at - 1;
    std::memmove(m_times + at, m_times + at + 1, sizeof(int32_t) * static_cast<size_t>(tail));
    std::memmove(m_entries + at, m_entries + at + 1, sizeof(TimeLineEntry) * static_cast<size_t>(tail));
    if (m_more) {
        TimeLine_FreeScripts(m_more[at]);
        std::memmove(m_more + at, m_more + at + 1, sizeof(TimeLineScripts*) * static_cast<size_t>(tail));
    }
    m_count--;
    // Removing the last moment makes the count 0, which frees the arrays and leaves their pointers
    // null.
    m_times = TimeLine_Resize(m_times, m_count);
    m_entries = TimeLine_Resize(m_entries, m_count);
    if (m_more)
        m_more = TimeLine_Resize(m_more, m_count);
}

// The count is reset last because both loops need it. The timeline itself stays usable, as an
// empty one.
void CTimeLine::Clear()
{
    for (int32_t i = 0; i < m_count; i++)
        TimeLine_ReleaseEntry(m_entries[i]);
    for (int32_t i = 0; m_more && i < m_count; i++)
        TimeLine_FreeScripts(m_more[i]);
    MemoryManager::Free(m_more);
    MemoryManager::Free(m_times);
    MemoryManager::Free(m_entries);
    m_more = nullptr;
    m_times = nullptr;
    m_entries = nullptr;
    m_count = 0;
}

static void TimeLine_Destroy(CTimeLine* timeline)
{
    if (!timeline)
        return;
    timeline->Clear();
    MemoryManager::Free(timeline);
}

// Takes over the name. The new slot is at the end even when earlier ones are empty, so an old
// index cannot come to mean a new timeline.
static int32_t TimeLine_Append(char* name)
{
    int32_t index = s_count;
    s_timelines = TimeLine_Resize(s_timelines, index + 1);
    s_names = TimeLine_Resize(s_names, index + 1);
    s_timelines[index] = static_cast<CTimeLine*>(MemoryManager::Alloc(sizeof(CTimeLine), __FILE__, __LINE__, true));
    s_names[index] = name;
    s_count = index + 1;
    return index;
}

int32_t TimeLine_Add()
{
    char name[32];
    // The slot count does not fall on deletion, so generated names do not repeat among themselves
    // until the table is freed.
    std::snprintf(name, sizeof name, "__newtimeline%d", s_count);
    return TimeLine_Append(ZyStrDup(name));
}

void TimeLine_AddMoment(int32_t index, int32_t time, TimeLineEntry entry)
{
    TimeLine_AddMoment(TimeLine_Data(index), time, entry);
}

// Appends without sorting or looking for duplicates, so the caller must add moments in ascending
// order. The timeline takes over an event entry and frees it later.
void TimeLine_AddMoment(CTimeLine* timeline, int32_t time, TimeLineEntry entry)
{
    if (!timeline)
        return;
    int32_t n = timeline->m_count + 1;
    timeline->m_times = TimeLine_Resize(timeline->m_times, n);
    timeline->m_entries = TimeLine_Resize(timeline->m_entries, n);
    if (timeline->m_more) {
        timeline->m_more = TimeLine_Resize(timeline->m_more, n);
        timeline->m_more[n - 1] = nullptr;
    }
    timeline->m_times[n - 1] = time;
    timeline->m_entries[n - 1] = entry;
    timeline->m_count = n;
}

int32_t TimeLine_Number()
{
    return s_count;
}

int32_t TimeLine_CountExisting()
{
    int32_t n = 0;
    for (int32_t i = 0; i < s_count; i++)
        n += s_timelines[i] != nullptr;
    return n;
}

bool TimeLine_Exists(int32_t index)
{
    return TimeLine_Data(index) != nullptr;
}

CTimeLine* TimeLine_Data(int32_t index)
{
    return index >= 0 && index < s_count ? s_timelines[index] : nullptr;
}

const char* TimeLine_Name(int32_t index)
{
    // A missing timeline and one without a name give the same text.
    return TimeLine_Exists(index) && s_names[index] ? s_names[index] : "<undefined>";
}

int32_t TimeLine_Find(const char* name)
{
    if (!name)
        return -1;
    for (int32_t i = 0; i < s_count; i++)
        if (s_timelines[i] && s_names[i] && std::strcmp(s_names[i], name) == 0)
            return i;
    return -1;
}

// Empties the slot and moves nothing: indices held by instances and compiled code keep naming the
// timelines they named.
bool TimeLine_Delete(int32_t index)
{
    if (!TimeLine_Exists(index))
        return false;
    TimeLine_Destroy(s_timelines[index]);
    MemoryManager::Free(s_names[index]);
    s_timelines[index] = nullptr;
    s_names[index] = nullptr;
    return true;
}

void TimeLine_Free()
{
    for (int32_t i = 0; i < s_count; i++) {
        TimeLine_Destroy(s_timelines[i]);
        MemoryManager::Free(s_names[i]);
    }
    MemoryManager::Free(s_timelines);
    MemoryManager::Free(s_names);
    s_timelines = nullptr;
    s_names = nullptr;
    s_count = 0;
}

void TimeLine_Init()
{
    TimeLine_Free();
}

// Reads one timeline record: its moments in stored (ascending) order, each with its compiled event.
static bool TimeLine_LoadRecord(CTimeLine* timeline, GameReader* r, int64_t at)
{
    // A record holds the name's offset at 0, the moment count at 4, and from 8 on pairs of step
    // and event offset, 8 bytes each.
    int32_t count;
    if (!GameReader_I32(r, at + 4, &count))
        return false;
    if (count < 0)
        return GameReader_Fault(r, at + 4);
    // This one check covers all the pairs, so the reads in the loop need no test of their own. The
    // size is worked out in 64 bits so that a large count cannot overflow.
    if (!GameReader_Check(r, at + 8, int64_t(count) * 8))
        return false;
    for (int32_t k = 0; k < count; k++) {
        int32_t step;
        uint32_t eventAt;
        GameReader_I32(r, at + 8 + 8 * int64_t(k), &step);
        GameReader_U32(r, at + 12 + 8 * int64_t(k), &eventAt);
        auto* event = static_cast<CEvent*>(MemoryManager::Alloc(sizeof(CEvent), __FILE__, __LINE__, true));
        Event_Init(event);
        // The moment is entered first, so a failed read leaves the event for the table to release.
        TimeLine_AddMoment(timeline, step, reinterpret_cast<TimeLineEntry>(event));
        if (!Event_Load(event, r, eventAt))
            return false;
    }
    return true;
}

bool TimeLine_Load(GameReader* r)
{
    uint32_t count;
    // The count is checked before the old table is dropped, so a chunk refused here leaves that
    // table as it was.
    if (!GameReader_ChunkU32(r, 0, &count) || !GameReader_CountFits(r, count, 4, 4))
        return false;
    TimeLine_Init();
    if (count == 0)
        return true;
    s_timelines = TimeLine_Resize(s_timelines, int32_t(count));
    s_names = TimeLine_Resize(s_names, int32_t(count));
    // All slots are emptied before any record is read, so a failure partway leaves a table that
    // TimeLine_Free can still walk.
    for (uint32_t i = 0; i < count; i++) {
        s_timelines[i] = nullptr;
        s_names[i] = nullptr;
    }
    s_count = int32_t(count);
    for (uint32_t i = 0; i < count; i++) {
        uint32_t at, nameAt;
        GameReader_ChunkU32(r, 4 + 4 * int64_t(i), &at);
        // An offset of 0 is an empty slot. It keeps its number, so the timelines after it stay at
        // their stored indices.
        if (at == 0)
            continue;
        const char* name = nullptr;
        // A name offset of 0 means no name and is no error; an unreadable name stops the load.
        if (!GameReader_U32(r, at, &nameAt) || (nameAt != 0 && !GameReader_Text(r, nameAt, &name)))
            return false;
        s_timelines[i] = static_cast<CTimeLine*>(MemoryManager::Alloc(sizeof(CTimeLine), __FILE__, __LINE__, true));
        s_names[i] = name ? ZyStrDup(name) : nullptr;
        if (!TimeLine_LoadRecord(s_timelines[i], r, at))
            return false;
    }
    return true;
}

// Sets the event type and number for each moment before its entry is compiled; the caller has
// already set g_EventObject to the timeline. The first failure ends the run.
bool CTimeLine::Compile() const
{
    g_EventType = EVENT_TYPE_TIMELINE;
    for (int32_t k = 0; k < m_count; k++) {
        g_EventNumber = m_times[k];
        if (!Event_Compile(m_entries[k]))
            return false;
    }
    return true;
}

// Goes through the slots in index order, skips empty ones and stops at the first timeline that
// fails.
bool TimeLine_Prepare()
{
    for (int32_t i = 0; i < s_count; i++) {
        const CTimeLine* timeline = s_timelines[i];
        if (!timeline)
            continue;
        g_EventObject = i;
        if (!timeline->Compile())
            return false;
    }
    return true;
}
