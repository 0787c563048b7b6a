// Saved games: writing the run state, globals, cameras, running rooms and input into a buffer, and a
// queued load checked in full against scratch state before it replaces the running game.
#include "runner/save_game.h"

#include <cstdio>
#include <cstring>

#include "core/console.h"
#include "core/debugger_link.h"
#include "core/memory_manager.h"
#include "core/text.h"
#include "data/buffer.h"
#include "data/buffer_fields.h"
#include "gpu/camera.h"
#include "instance/room_entry.h"
#include "instance/instance.h"
#include "instance/object_table.h"
#include "os/load_save.h"
#include "platform/virtual_keys.h"
#include "room/layer_manager.h"
#include "room/room_operations.h"
#include "room_record/room.h"
#include "room_draw/room_draw.h"
#include "room/room_table.h"
#include "runner/game_header.h"
#include "runner/room_switch.h"
#include "runner/run_state.h"
#include "script/code_variable.h"

// Buffer indices, looked up when used: a buffer deleted meanwhile is simply missing.
static int32_t s_queuedLoadBuffer = -1;
static int32_t s_pendingLoadFileBuffer = -1;
static int32_t s_savedVersion = SAVED_GAME_VERSION;

int32_t Run_GetSavedVersion()
{
    return s_savedVersion;
}

static void Save_FreePendingFileBuffer()
{
    if (s_pendingLoadFileBuffer != -1)
        Buffer_Free(s_pendingLoadFileBuffer);
    s_pendingLoadFileBuffer = -1;
}

void Run_ClearQueuedLoad()
{
    s_queuedLoadBuffer = -1;
    Save_FreePendingFileBuffer();
}

// ---- saving

static void Save_WriteCaption(IBuffer* b, const RefString* caption)
{
    BufferField_WriteString(b, caption ? caption->text : nullptr);
}

// Every row and block in order.
static void Save_Write(IBuffer* b)
{
    const Run_Command& r = g_RunCommand;
    BufferField_WriteI32(b, SAVED_GAME_VERSION);
    BufferField_WriteI32(b, r.gameId);
    BufferField_WriteI32(b, r.room);
    BufferField_WriteI32(b, g_PendingRoomChange);
    BufferField_WriteI32(b, r.transitionKind);
    BufferField_WriteI32(b, r.score);
    BufferField_WriteBool(b, r.showScore);
    BufferField_WriteBool(b, r.showScoreSet);
    Save_WriteCaption(b, r.captionScore);
    BufferField_WriteI32(b, r.lives);
    BufferField_WriteBool(b, r.showLives);
    Save_WriteCaption(b, r.captionLives);
    BufferField_WriteNumber(b, BUFFER_F64, r.health);
    BufferField_WriteBool(b, r.showHealth);
    Save_WriteCaption(b, r.captionHealth);
    BufferField_WriteI32(b, r.cursorSprite);
    BufferField_WriteI32(b, r.stepCount);
    BufferField_WriteBool(b, r.drawEventsEnabled);
    Variable_Global_Save(b);
    CameraManager_Write(b);
    int32_t rooms = Room_Count();
    BufferField_WriteI32(b, rooms);
    BufferField_WriteI32(b, g_LastInstanceId);
    BufferField_WriteI32(b, g_RoomLastTileId);
    for (int32_t i = 0; i < rooms; i++) {
        CRoom* room = Run_RoomRecord(i);
        BufferField_WriteBool(b, room != nullptr);
        if (room)
            Room_Serialise(room, b);
    }
    VirtualKey_Save(b);
}

// A remote debugger hears of saves and loads in the newer format unless the header keeps the game quiet.
static void SaveGame_TellDebugger(const char* what)
{
    if (GameData_NewFormat && g_GameHeader.quiet == 0)
        Debug_AddMessage(2, "%s", what);
}

// The bytes are written into a growing scratch buffer of the same alignment, started at the same place on
// the alignment grid, and copied over only when they fit: a failed save touches nothing.
bool Run_SaveGame(int32_t bufferIndex)
{
    IBuffer* target = Buffer_Get(bufferIndex);
    if (!target)
        return false;
    int32_t alignment = target->m_alignment > 0 ? target->m_alignment : 1;
    int32_t start = target->m_position % alignment;
    IBuffer* scratch = Buffer_Make(SAVED_GAME_FILE_BUFFER_SIZE, BUFFER_GROW, alignment);
    if (!scratch)
        return false;
    scratch->Seek(BUFFER_SEEK_START, start);
    try {
        Save_Write(scratch);
    } catch (...) {
        Buffer_Destroy(scratch);
        throw;
    }
    int64_t count = int64_t(scratch->m_position) - start;
    int64_t end = int64_t(target->m_position) + count;
    bool fits = end <= BUFFER_MAX_SIZE;
    if (fits && end > target->m_size) {
        int64_t doubled = int64_t(target->m_size) * 2;
        fits = target->m_type == BUFFER_GROW
               && target->Resize(doubled > end && doubled <= BUFFER_MAX_SIZE ? doubled : end);
    }
    if (fits) {
        std::memcpy(target->m_data + target->m_position, scratch->m_data + start, size_t(count));
        target->m_position = int32_t(end);
        if (end > target->m_usedSize)
            target->m_usedSize = int32_t(end);
    } else {
        g_pLogConsole->Output("WARNING: Game save failed, buffer %d too small\n", bufferIndex);
    }
    Buffer_Destroy(scratch);
    if (fits)
        SaveGame_TellDebugger("Save game");
    return fits;
}

bool Run_SaveGameToFile(const char* name)
{
    int32_t index = Buffer_New(SAVED_GAME_FILE_BUFFER_SIZE, BUFFER_GROW, 1);
    IBuffer* buffer = Buffer_Get(index);
    if (!buffer)
        return false;
    bool saved;
    try {
        saved = Run_SaveGame(index);
    } catch (...) {
        Buffer_Free(index);
        throw;
    }
    if (saved && !LoadSave_WriteSaveFile(name, buffer->m_data, buffer->m_position)) {
        g_pLogConsole->Output("WARNING: Game save failed, %s not written\n", name ? name : "");
        saved = false;
    }
    Buffer_Free(index);
    return saved;
}

// ---- queueing a load

bool Run_QueueLoadBuffer(int32_t bufferIndex)
{
    if (s_pendingLoadFileBuffer != -1) {
        g_pLogConsole->Output("WARNING: Load game being ignored due to load game already queued\n");
        return false;
    }
    if (!Buffer_Get(bufferIndex)) {
        g_pLogConsole->Output("WARNING: No buffer available for %d\n", bufferIndex);
        return false;
    }
    s_queuedLoadBuffer = bufferIndex;
    SaveGame_TellDebugger("Load game");
    return true;
}

void Run_LoadGameFromFile(const char* name)
{
    if (!name) {
        g_pLogConsole->Output("WARNING: Game load failed, null filename passed\n");
        return;
    }
    // The save area's file, else the bundle's; a name found in neither resolves to the empty path.
    char path[LOADSAVE_PATH_SIZE] = "";
    if (LoadSave_SaveFileExists(name))
        LoadSave_ResolveSavePath(path, int(sizeof path), name);
    else if (LoadSave_BundleFileExists(name))
        LoadSave_ResolveBundlePath(path, int(sizeof path), name);
    int64_t size = 0;
    uint8_t* bytes = path[0] ? LoadSave_ReadFile(path, &size) : nullptr;
    if (bytes && size > BUFFER_MAX_SIZE) {
        MemoryManager::Free(bytes);
        bytes = nullptr;
    }
    if (!bytes) {
        g_pLogConsole->Output("WARNING: Game load failed, %s not found\n", path);
        return;
    }
    int32_t index = Buffer_CreateFromData(bytes, int32_t(size), true, BUFFER_GROW, 1);
    // A refused load's buffer goes at once: only the queued one waits for the step.
    if (!Run_QueueLoadBuffer(index)) {
        Buffer_Free(index);
        return;
    }
    s_pendingLoadFileBuffer = index;
}

// ---- the check pass

namespace {

struct SaveCheck {
    IBuffer* buffer;
    char why[128];
    bool ok = true;

    bool Damaged()
    {
        // A text read to the end of the block leaves the position past the written bytes.
        int32_t at = buffer->m_position < buffer->m_usedSize ? buffer->m_position : buffer->m_usedSize;
        if (ok)
            std::snprintf(why, sizeof why, "saved game damaged at byte %d", at);
        ok = false;
        return false;
    }
};

} // namespace

// A caption must end in a NUL inside the written bytes.
static bool Save_CaptionEnded(BufferFieldReader* s)
{
    char* text = s->buffer->ReadString();
    IBuffer* b = s->buffer;
    bool ended = text && b->m_position > 0 && b->m_position <= b->m_usedSize && b->m_data[b->m_position - 1] == 0;
    MemoryManager::Free(text);
    s->ok = s->ok && ended;
    return ended;
}

// Rows 2 to 18 through the same typed reads the apply pass makes.
static bool Save_CheckRunState(BufferFieldReader* s)
{
    for (int32_t i = 0; i < 7; i++)
        s->I32();
    if (!s->ok || !Save_CaptionEnded(s))
        return false;
    s->I32();
    s->I32();
    if (!s->ok || !Save_CaptionEnded(s))
        return false;
    s->Number(BUFFER_F64);
    s->I32();
    if (!s->ok || !Save_CaptionEnded(s))
        return false;
    for (int32_t i = 0; i < 3; i++)
        s->I32();
    return s->ok;
}

// Every row and block read into scratch state; the running game is not touched. False with the reason.
static bool Save_Check(SaveCheck* c)
{
    IBuffer* b = c->buffer;
    BufferFieldReader s{b};
    int32_t version = s.I32();
    if (!s.ok)
        return c->Damaged();
    s_savedVersion = version;
    if (version != SAVED_GAME_VERSION) {
        std::snprintf(c->why, sizeof c->why, "saved game version %d is not %d", version, SAVED_GAME_VERSION);
        return c->ok = false;
    }
    int32_t start = b->m_position;
    s.I32(); // game_id
    int32_t currentRoom = s.I32();
    b->m_position = start;
    if (!Save_CheckRunState(&s))
        return c->Damaged();
    switch (GlobalSave_Check(b)) {
    case GLOBAL_SAVE_OK:
        break;
    case GLOBAL_SAVE_OTHER_FORMAT:
        std::snprintf(c->why, sizeof c->why, "Save game format has changed");
        return c->ok = false;
    default:
        return c->Damaged();
    }
    if (!CameraManager_Check(b))
        return c->Damaged();
    // Each room takes its 4-byte presence word at least.
    int32_t rooms = s.Count(4);
    s.I32();
    s.I32();
    if (!s.ok || rooms > Room_Count())
        return c->Damaged();
    bool currentSaved = false;
    for (int32_t i = 0; i < rooms; i++) {
        int32_t present = s.I32();
        if (!s.ok)
            return c->Damaged();
        if (present != 1)
            continue;
        currentSaved = currentSaved || i == currentRoom;
        auto* scratch = new CRoom();
        bool read = Room_Deserialise(scratch, b, false, true);
        Room_Delete(scratch);
        if (!read)
            return c->Damaged();
    }
    if (!currentSaved) {
        std::snprintf(c->why, sizeof c->why, "saved game holds no room %d", currentRoom);
        return c->ok = false;
    }
    if (!VirtualKey_Check(b))
        return c->Damaged();
    return true;
}

// ---- applying

static void Run_SetCaptionText(RefString** caption, char* text)
{
    if (*caption)
        RefString_Release(*caption);
    *caption = RefString_Create(text ? text : "");
    MemoryManager::Free(text);
}

// Rows 1 to 18 into the run state; the buffer has passed the check.
static void Run_ReadSavedRunState(IBuffer* b)
{
    BufferFieldReader s{b};
    Run_Command& r = g_RunCommand;
    s_savedVersion = s.I32();
    r.gameId = s.I32();
    r.room = s.I32();
    g_PendingRoomChange = s.I32();
    r.transitionKind = s.I32();
    r.score = s.I32();
    r.showScore = s.I32() > 0;
    r.showScoreSet = s.I32() > 0;
    Run_SetCaptionText(&r.captionScore, s.String());
    r.lives = s.I32();
    r.showLives = s.I32() > 0;
    Run_SetCaptionText(&r.captionLives, s.String());
    r.health = s.Number(BUFFER_F64);
    r.showHealth = s.I32() > 0;
    Run_SetCaptionText(&r.captionHealth, s.String());
    r.cursorSprite = s.I32();
    r.stepCount = s.I32();
    r.drawEventsEnabled = s.I32() > 0;
}

static void Save_Apply(IBuffer* b)
{
    Run_ReadSavedRunState(b);
    Variable_Global_Load(b);
    CameraManager_Read(b);

    // Every instance of the running game goes, without events, before the saved ones are read.
    Run_FreeRoomRecordsSilently();
    Object_ClearInstanceLists();
    Instance_DeleteAll();
    RTree_Reset();

    BufferFieldReader s{b};
    int32_t rooms = s.I32();
    g_LastInstanceId = s.I32();
    g_RoomLastTileId = s.I32();
    int32_t current = g_RunCommand.room;
    for (int32_t i = 0; i < rooms; i++) {
        if (s.I32() != 1)
            continue;
        auto* room = new CRoom();
        Run_SetRoomRecord(i, room);
        if (i == current)
            g_RunRoom = room;
        Room_Deserialise(room, b, i == current);
    }
    g_RunRoom = Run_RoomRecord(current);
    Room_UpdateBackBufferSize();
    if (CRoom* room = g_RunRoom) {
        for (CInstance* instance = room->m_active.first; instance; instance = instance->m_roomNext) {
            if (InstanceIdMap_Find(instance->i_id))
                continue;
            InstanceIdMap_Add(instance);
            RTree_AddInstance(instance);
            CLayerManager::AddInstance(room, instance);
        }
        RTree_Rebuild(false);
    }
    VirtualKey_Load(b);
}

bool Run_ApplyQueuedLoad()
{
    if (s_queuedLoadBuffer == -1)
        return false;
    int32_t index = s_queuedLoadBuffer;
    s_queuedLoadBuffer = -1;
    IBuffer* buffer = Buffer_Get(index);
    bool applied = false;
    if (!buffer) {
        g_pLogConsole->Output("WARNING: No buffer available for %d\n", index);
    } else {
        SaveCheck check{buffer, {}};
        buffer->Seek(BUFFER_SEEK_START, 0);
        if (!Save_Check(&check)) {
            g_pLogConsole->Output("WARNING: Game load failed, %s\n", check.why);
        } else {
            buffer->Seek(BUFFER_SEEK_START, 0);
            Save_Apply(buffer);
            applied = true;
        }
    }
    Save_FreePendingFileBuffer();
    return applied;
}
