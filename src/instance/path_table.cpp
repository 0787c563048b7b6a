// The path table and its "PATH" chunk reader.
#include "instance/path_table.h"

#include <cstdio>
#include <cstring>

#include "core/memory_manager.h"
#include "core/text.h"
#include "format/game_reader.h"
#include "script/runtime_error.h"

// Holds the paths and their names in two parallel arrays in which a path's index is its slot. New
// slots are added only at the end, and deleting leaves a null hole, so an index never passes to
// another path while the table lives. Path_Data is the range-checked lookup that the other
// functions build on. Loading the chunk frees the old table, sizes the new one to the file's count
// and fills each slot at its position in the file. The table owns both the path objects and the
// name strings.
struct PathTable {
    CPath** paths;
    char** names;
    int32_t count;
    int32_t capacity;
};

static PathTable s_paths;

static void Path_SetCapacity(int32_t capacity)
{
    // Both arrays are resized together because they share one capacity. A null array means the
    // first allocation.
    size_t bytes = sizeof(void*) * static_cast<size_t>(capacity);
    s_paths.paths = static_cast<CPath**>(s_paths.paths ? MemoryManager::ReAlloc(s_paths.paths, bytes, __FILE__, __LINE__)
                                                       : MemoryManager::Alloc(bytes, __FILE__, __LINE__, false));
    s_paths.names = static_cast<char**>(s_paths.names ? MemoryManager::ReAlloc(s_paths.names, bytes, __FILE__, __LINE__)
                                                      : MemoryManager::Alloc(bytes, __FILE__, __LINE__, false));
    // Slots from count up are set to null, which Path_LoadChunk relies on for entries it leaves
    // empty.
    for (int32_t i = s_paths.count; i < capacity; i++) {
        s_paths.paths[i] = nullptr;
        s_paths.names[i] = nullptr;
    }
    s_paths.capacity = capacity;
}

static char* Path_NewName(int32_t index)
{
    char name[32];
    std::snprintf(name, sizeof name, "__newpath%d", index);
    return ZyStrDup(name);
}

int32_t Path_Add()
{
    if (s_paths.count >= s_paths.capacity) {
        // Grows by half, multiplying in 64 bits so that the product can't overflow. Small
        // capacities don't grow that way: 0 gives 0 and 1 gives 1, so the fallback adds 11 to the
        // count. An empty table thus gets 11 slots, and then 16.
        int32_t grown = static_cast<int32_t>(int64_t(s_paths.capacity) * 3 / 2);
        Path_SetCapacity(grown > s_paths.count ? grown : s_paths.count + 11);
    }
    int32_t index = s_paths.count++;
    s_paths.paths[index] = new CPath();
    s_paths.names[index] = Path_NewName(index);
    return index;
}

int32_t Path_Duplicate(int32_t index)
{
    const CPath* source = Path_Data(index);
    if (!source)
        return -1;
    // Sets the capacity to exactly one more than the count, even when there is spare room: after a
    // single Path_Add it goes from 11 down to 2.
    Path_SetCapacity(s_paths.count + 1);
    int32_t copy = s_paths.count++;
    s_paths.paths[copy] = new CPath();
    s_paths.names[copy] = Path_NewName(copy);
    s_paths.paths[copy]->Assign(s_paths.paths[index]);
    return copy;
}

bool Path_Assign(int32_t target, int32_t source)
{
    // The source must exist, but the target only has to lie inside the table. A path made in an
    // empty target slot has no name, so Path_GetName gives "<undefined>" for it and Path_Find
    // passes over it.
    if (!Path_Exists(source) || target < 0 || target >= s_paths.count)
        return false;
    if (target == source) {
        RaiseErrorText("ERROR: Can not assign a path to itself!");
        return false;
    }
    if (!s_paths.paths[target])
        s_paths.paths[target] = new CPath();
    s_paths.paths[target]->Assign(s_paths.paths[source]);
    return true;
}

bool Path_Delete(int32_t index)
{
    if (!Path_Exists(index))
        return false;
    delete s_paths.paths[index];
    MemoryManager::Free(s_paths.names[index]);
    // Both entries become null so that lookups see an empty slot and Path_FreeAll doesn't free
    // them a second time.
    s_paths.paths[index] = nullptr;
    s_paths.names[index] = nullptr;
    return true;
}

bool Path_Exists(int32_t index)
{
    return Path_Data(index) != nullptr;
}

CPath* Path_Data(int32_t index)
{
    return index >= 0 && index < s_paths.count ? s_paths.paths[index] : nullptr;
}

const char* Path_GetName(int32_t index)
{
    if (!Path_Exists(index) || !s_paths.names[index])
        return "<undefined>";
    return s_paths.names[index];
}

int32_t Path_Find(const char* name)
{
    if (!name)
        return -1;
    for (int32_t i = 0; i < s_paths.count; i++)
        if (s_paths.paths[i] && s_paths.names[i] && std::strcmp(s_paths.names[i], name) == 0)
            return i;
    return -1;
}

int32_t Path_Count()
{
    return s_paths.count;
}

int32_t Path_CountLive()
{
    int32_t live = 0;
    for (int32_t i = 0; i < s_paths.count; i++)
        live += s_paths.paths[i] != nullptr;
    return live;
}

void Path_FreeAll()
{
    for (int32_t i = 0; i < s_paths.count; i++) {
        delete s_paths.paths[i];
        MemoryManager::Free(s_paths.names[i]);
    }
    MemoryManager::Free(s_paths.paths);
    MemoryManager::Free(s_paths.names);
    // Comes last, because it overwrites the pointers that the lines above still need.
    Path_ResetTable();
}

void Path_ResetTable()
{
    s_paths = PathTable{};
}

// {name, kind, closed, precision, count, count × {x, y, speed}}. The precision is clamped like the
// setter's, so that a file cannot ask for an exploding subdivision.
bool CPath::LoadFromChunk(GameReader* r, int64_t at)
{
    int32_t kind, closed, precision, count;
    // The record's first field, the name offset, is read by Path_LoadChunk. All checks on the
    // header come before Clear, so a record refused up to there leaves the path as it was.
    if (!GameReader_I32(r, at + 4, &kind) || !GameReader_I32(r, at + 8, &closed) || !GameReader_I32(r, at + 12, &precision)
        || !GameReader_I32(r, at + 16, &count))
        return false;
    // Each point takes 12 bytes: a count of 3 needs bytes 20 to 55 of the record. The size is
    // worked out in 64 bits, so a huge count can't wrap round to a small one.
    if (count < 0 || !GameReader_Check(r, at + 20, int64_t(count) * 12))
        return GameReader_Fault(r, at + 16);
    Clear();
    m_kind = kind;
    m_closed = closed != 0;
    m_precision = precision < 0 ? 0 : precision > PATH_PRECISION_MAX ? PATH_PRECISION_MAX : precision;
    if (!ReserveControl(count))
        return GameReader_Fault(r, at + 16);
    for (int32_t i = 0; i < count; i++) {
        PathPoint& p = m_control[i];
        GameReader_F32(r, at + 20 + 12 * int64_t(i), &p.x);
        GameReader_F32(r, at + 24 + 12 * int64_t(i), &p.y);
        GameReader_F32(r, at + 28 + 12 * int64_t(i), &p.speed);
    }
    // Set once the points are in place and before Recompute, which works from them.
    m_controlCount = count;
    Recompute();
    return true;
}

bool Path_LoadChunk(GameReader* r)
{
    uint32_t count;
    if (!GameReader_ChunkU32(r, 0, &count) || !GameReader_CountFits(r, count, 4, 4))
        return false;
    // The old table is dropped only after the count has been checked, so a bad chunk header leaves
    // it untouched.
    Path_FreeAll();
    if (count > 0)
        Path_SetCapacity(static_cast<int32_t>(count));
    // Set after Path_SetCapacity, which nulls slots from the current count on; with the count
    // still 0, every slot starts out null.
    s_paths.count = static_cast<int32_t>(count);
    for (uint32_t i = 0; i < count; i++) {
        uint32_t at;
        const char* name = nullptr;
        GameReader_ChunkU32(r, 4 + 4 * int64_t(i), &at);
        // An offset of 0 marks an empty entry; its slot stays null and the later indices keep
        // their positions.
        if (at == 0)
            continue;
        uint32_t nameAt;
        if (!GameReader_U32(r, at, &nameAt) || !GameReader_Text(r, nameAt, &name))
            return false;
        auto* path = new CPath();
        if (!path->LoadFromChunk(r, at)) {
            // The table doesn't hold this path yet, so it must be deleted here. Paths loaded
            // before it stay in the table.
            delete path;
            return false;
        }
        s_paths.paths[i] = path;
        s_paths.names[i] = ZyStrDup(name ? name : "");
    }
    return true;
}
