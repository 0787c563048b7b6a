// The room record's own storage: defaults, definition lists a room owns, the sequence element ids, and
// the per-step passes that touch nothing but the record.
#include "room_record/room.h"

#include <climits>
#include <cstring>

#include "core/memory_manager.h"
#include "core/run_state.h"

// Keeps a room record's own data: it resets settings to defaults, copies definition lists into
// blocks the room can free, and moves or sorts what the record holds. An owned list is one block,
// its pointers first and its 48-byte records behind them, so a single free releases both, and the
// ownership flags decide whether that free happens. InitEmpty starts a room with empty owned
// lists, and AddInstanceDefinition swaps in a copy one entry longer while drawing its id from a
// counter shared with instance creation.
CRoom* g_RunRoom;
int32_t g_LastInstanceId = 100000;
int32_t g_RoomLastInstanceId;
int32_t g_RoomLastTileId;
bool g_RoomLayerDepth;

void CRoomBackground_Init(CRoomBackground* slot)
{
    *slot = CRoomBackground{false, false, -1, 0, 0, true, true, 0, 0, 1.0f, 1.0f, 0xFFFFFF, 1.0f};
}

void CRoomView_Init(CRoomView* view)
{
    // The assignment below overwrites the whole view, so both ids are read out first and put back.
    // The view must therefore hold valid ids before the call.
    int32_t surface = view->surfaceId;
    int32_t camera = view->cameraId;
    *view = CRoomView{false, 0, 0, 640.0f, 480.0f, 0, 0, 640, 480, 0, 32, 32, -1, -1, -1, surface, camera};
}

CRoom::CRoom()
{
    // The member initialiser leaves both ids at 0, and CRoomView_Init would carry that over as if
    // it were a real id, so they become -1 before the reset.
    for (CRoomView& view : m_views) {
        view.surfaceId = -1;
        view.cameraId = -1;
    }
    // Nothing to drop yet: the settings are all a clearing would reset.
    ResetSettings();
}

void CRoom::ResetSettings()
{
    // Pointers are nulled right after the free, so a second reset does not free the same text
    // twice.
    MemoryManager::Free(m_caption);
    m_caption = nullptr;
    MemoryManager::Free(m_codeText);
    m_codeText = nullptr;
    m_code = nullptr;
    m_width = 640;
    m_height = 480;
    m_speed = 30;
    m_backgroundColour = 0xC0C0C0;
    m_showBackgroundColour = true;
    m_persistent = false;
    m_physicsEnabled = false;
    m_viewsEnabled = false;
    m_clearDisplayBuffer = false;
    m_clearViewBackground = false;
    for (CRoomBackground& slot : m_backgrounds)
        CRoomBackground_Init(&slot);
    for (CRoomView& view : m_views) {
        CRoomView_Init(&view);
        // Drops the camera id that CRoomView_Init has just carried over. The surface id survives
        // the reset in either format.
        if (GameData_NewFormat)
            view.cameraId = -1;
    }
}

void CRoom::FreeDefinitions()
{
    // A borrowed list is only forgotten, never freed. Retired lists are not touched here, as a
    // running room may still walk them.
    if (m_ownsInstanceDefinitions)
        MemoryManager::Free(m_instanceDefinitions.records);
    if (m_ownsTileDefinitions)
        MemoryManager::Free(m_tileDefinitions.records);
    if (m_ownsSource)
        MemoryManager::Free(m_source);
    m_instanceDefinitions = RoomRecordList{};
    m_tileDefinitions = RoomRecordList{};
    m_source = nullptr;
    m_ownsSource = m_ownsInstanceDefinitions = m_ownsTileDefinitions = false;
    MemoryManager::Free(m_name);
    m_name = nullptr;
}

// A block of count pointers followed by copies of the 48-byte records they point at (null stays null).
uint8_t** RoomRecord_CopyList(const RoomRecordList& from, int32_t extra)
{
    int32_t count = from.count + extra;
    // With 2 records and 1 extra on a 64-bit build, this is 3 * 8 + 3 * 48 = 168 bytes, the
    // records starting at byte 24.
    size_t bytes = sizeof(uint8_t*) * static_cast<size_t>(count) + 48u * static_cast<size_t>(count);
    auto** block = static_cast<uint8_t**>(MemoryManager::Alloc(bytes ? bytes : 1, __FILE__, __LINE__, true));
    uint8_t* records = reinterpret_cast<uint8_t*>(block + count);
    for (int32_t i = 0; i < from.count; i++) {
        // A null entry keeps its index, and its 48-byte slot simply stays unused.
        if (!from.records[i])
            continue;
        block[i] = records + 48 * i;
        std::memcpy(block[i], from.records[i], 48);
    }
    return block;
}

uint8_t* RoomRecord_NewSource(int32_t speed)
{
    auto* record = static_cast<uint8_t*>(MemoryManager::Alloc(ROOM_RECORD_BYTES, __FILE__, __LINE__, true));
    uint32_t present = 1;
    std::memcpy(record + 16, &speed, 4);
    std::memcpy(record + 48, &present, 4);
    std::memcpy(record + 52, &present, 4);
    return record;
}

void CRoom::InitEmpty()
{
    // This also frees the room's name, so a name has to be set after InitEmpty.
    FreeDefinitions();
    m_source = RoomRecord_NewSource(30);
    m_ownsSource = true;
    m_instanceDefinitions.records = RoomRecord_CopyList(RoomRecordList{}, 0);
    m_tileDefinitions.records = RoomRecord_CopyList(RoomRecordList{}, 0);
    m_ownsInstanceDefinitions = m_ownsTileDefinitions = true;
}

int32_t CRoom::AddInstanceDefinition(int32_t objectIndex, float x, float y)
{
    // The counter new instances take their ids from; a saved counter at the integer end starts over
    // from the file's last id, as instance creation does.
    if (g_LastInstanceId == INT32_MAX)
        g_LastInstanceId = g_RoomLastInstanceId;
    // The counter holds the last id given out: at 100000 the new id is 100001, and the counter
    // stays there.
    int32_t id = ++g_LastInstanceId;
    uint8_t** block = RoomRecord_CopyList(m_instanceDefinitions, 1);
    int32_t n = m_instanceDefinitions.count;
    // The new record follows the n copied ones. With n = 2 it sits at byte 24 + 96 = 120 of the
    // block on a 64-bit build.
    block[n] = reinterpret_cast<uint8_t*>(block + n + 1) + 48 * n;
    // The casts cut towards zero: 10.9 becomes 10 and -3.7 becomes -3.
    RoomInstanceRecord record{static_cast<int32_t>(x), static_cast<int32_t>(y), objectIndex, id, 0, 1.0f, 1.0f, 1.0f,
                              0, 0xFFFFFFFFu, 0.0f, 0};
    std::memcpy(block[n], &record, sizeof record);
    // A running room copied from this definition may still walk the old list: keep it until this room goes.
    if (m_ownsInstanceDefinitions && m_instanceDefinitions.records) {
        m_retired = static_cast<uint8_t**>(MemoryManager::ReAlloc(
            m_retired, sizeof(uint8_t*) * static_cast<size_t>(m_retiredCount + 1), __FILE__, __LINE__));
        m_retired[m_retiredCount++] = reinterpret_cast<uint8_t*>(m_instanceDefinitions.records);
    }
    m_instanceDefinitions.records = block;
    m_instanceDefinitions.count = n + 1;
    m_ownsInstanceDefinitions = true;
    return id;
}

void CRoom::AddSequenceElementId(int32_t id)
{
    // Capacity grows 1, 2, 4, 8, so adding many ids rarely reallocates.
    if (m_sequenceElementCount == m_sequenceElementCapacity) {
        m_sequenceElementCapacity = m_sequenceElementCapacity ? m_sequenceElementCapacity * 2 : 1;
        m_sequenceElementIds = static_cast<int32_t*>(MemoryManager::ReAlloc(
            m_sequenceElementIds, sizeof(int32_t) * static_cast<size_t>(m_sequenceElementCapacity), __FILE__,
            __LINE__));
    }
    m_sequenceElementIds[m_sequenceElementCount++] = id;
}

void CRoom::RemoveSequenceElementId(int32_t id)
{
    for (int32_t i = 0; i < m_sequenceElementCount; i++) {
        if (m_sequenceElementIds[i] == id) {
            // The last id fills the gap, so order is not kept: removing 5 from 5, 7, 9 leaves 9,
            // 7. Only the first match goes.
            m_sequenceElementIds[i] = m_sequenceElementIds[--m_sequenceElementCount];
            return;
        }
    }
}

void CRoom::ScrollBackgrounds()
{
    // Hidden slots move too, since visible is not tested.
    for (CRoomBackground& slot : m_backgrounds) {
        slot.x += slot.hspeed;
        slot.y += slot.vspeed;
    }
}

void CRoom::SortTiles()
{
    bool sorted = true;
    // Stops at the first tile deeper than the one before it. Zero or one tile counts as sorted.
    for (int32_t i = 1; i < m_tileCount && sorted; i++)
        sorted = m_tiles[i].depth <= m_tiles[i - 1].depth;
    if (sorted)
        return;
    // Insertion keeps tiles of equal depth in their order; deeper tiles go first.
    for (int32_t i = 1; i < m_tileCount; i++) {
        // Copied out because the shifting below overwrites its slot. Depths 100, 300, 100 become
        // 300, 100, 100, with the two equal tiles in their old order because the comparison is
        // strict.
        CRoomTile tile = m_tiles[i];
        int32_t j = i - 1;
        while (j >= 0 && m_tiles[j].depth < tile.depth) {
            m_tiles[j + 1] = m_tiles[j];
            j--;
        }
        m_tiles[j + 1] = tile;
    }
}
