// The room record of the "ROOM" chunk, read through the bounds-checked reader into a room definition.
#include <cmath>
#include <cstring>

#include "anim/sequence_manager.h"
#include "core/console.h"
#include "core/memory_manager.h"
#include "core/run_state.h"
#include "core/text.h"
#include "format/game_header.h"
#include "format/game_reader.h"
#include "gpu/camera.h"
#include "physics/physics_world_instances.h"
#include "physics_world/physics_world.h"
#include "room/background.h"
#include "room/layer_manager.h"
#include "room/room_operations.h"
#include "room_record/room.h"
#include "script/code_unit.h"

// A pointer list: count, then count record offsets. Reads at most `limit` offsets into `out`; *count
// gets the list's count. A list offset of 0 is an empty list.
static bool Room_ReadList(GameReader* r, uint32_t list, uint32_t* count)
{
    *count = 0;
    // An absent list and a list that counts zero look the same to the callers: both return true
    // with *count at 0.
    if (list == 0)
        return true;
    if (!GameReader_U32(r, list, count))
        return false;
    // The whole offset array is checked here, so the callers read their offsets without testing
    // each result. The sum is done in 64 bits because a count such as 0x40000001 times 4 would
    // wrap to 4 in 32 bits and pass.
    if (!GameReader_Check(r, int64_t(list) + 4, int64_t(*count) * 4))
        return GameReader_Fault(r, list);
    return true;
}

// The room's width and height must be set before this runs, because a stretched background takes
// its scale from them. Without stretching, xscale and yscale are not written here and keep what
// the slot already had.
static bool Room_ReadBackground(GameReader* r, CRoom* room, CRoomBackground* slot, uint32_t at)
{
    int32_t f[10];
    // One check of 40 bytes covers the ten reads below, which is why their results are ignored.
    if (!GameReader_Check(r, at, 40))
        return GameReader_Fault(r, at);
    for (int32_t i = 0; i < 10; i++)
        GameReader_I32(r, int64_t(at) + 4 * i, &f[i]);
    slot->visible = f[0] != 0;
    slot->foreground = f[1] != 0;
    slot->index = f[2];
    slot->x = static_cast<float>(f[3]);
    slot->y = static_cast<float>(f[4]);
    slot->htiled = f[5] != 0;
    slot->vtiled = f[6] != 0;
    slot->hspeed = static_cast<float>(f[7]);
    slot->vspeed = static_cast<float>(f[8]);
    slot->blend = 0xFFFFFF;
    slot->alpha = 1.0f;
    // The last word asks for stretching: the scale is room size over background size, so a 640
    // wide room over a 320 wide background gives xscale 2. An index that names no background, or a
    // size of 0, leaves the scale alone and avoids the division.
    if (f[9] != 0 && Background_Exists(slot->index)) {
        const CBackground* background = Background_Data(slot->index);
        if (background->width > 0)
            slot->xscale = static_cast<float>(room->m_width) / static_cast<float>(background->width);
        if (background->height > 0)
            slot->yscale = static_cast<float>(room->m_height) / static_cast<float>(background->height);
    }
    return true;
}

// A view record is fourteen 32-bit integers. The area is held as floats in the view, while the
// port, borders and speeds stay integers.
static bool Room_ReadView(GameReader* r, CRoomView* view, uint32_t at)
{
    int32_t f[14];
    if (!GameReader_Check(r, at, 56))
        return GameReader_Fault(r, at);
    for (int32_t i = 0; i < 14; i++)
        GameReader_I32(r, int64_t(at) + 4 * i, &f[i]);
    view->visible = f[0] != 0;
    view->xview = static_cast<float>(f[1]);
    view->yview = static_cast<float>(f[2]);
    view->wview = static_cast<float>(f[3]);
    view->hview = static_cast<float>(f[4]);
    view->xport = f[5];
    view->yport = f[6];
    view->wport = f[7];
    view->hport = f[8];
    view->hborder = f[9];
    view->vborder = f[10];
    view->hspeed = f[11];
    view->vspeed = f[12];
    view->object = f[13];
    view->angle = 0;
    // The camera is built from the raw words of the record, not from the view just filled, so the
    // order of f matters to it as well. The older format leaves cameraId as it was.
    if (GameData_NewFormat)
        view->cameraId = Camera_GetId(CameraManager_CreateFromRoomView(f));
    return true;
}

// The record pointers of a list; each non-zero one must hold a whole 48-byte record.
static bool Room_ReadRecordList(GameReader* r, uint32_t list, RoomRecordList* out)
{
    // For an empty list `out` is not touched, so the caller sees whatever the room held there
    // before.
    uint32_t count;
    if (!Room_ReadList(r, list, &count))
        return false;
    if (count == 0)
        return true;
    out->records = static_cast<uint8_t**>(
        MemoryManager::Alloc(sizeof(uint8_t*) * count, __FILE__, __LINE__, true));
    // The count includes zero offsets. Their slots are passed over rather than closed up, so entry
    // i of the array still matches entry i of the list, and users must test a record for null
    // first.
    out->count = static_cast<int32_t>(count);
    for (uint32_t i = 0; i < count; i++) {
        uint32_t at;
        GameReader_U32(r, int64_t(list) + 4 + 4 * int64_t(i), &at);
        if (at == 0)
            continue;
        // 48 bytes reach to the end of the word at offset 44, the furthest one the loader reads
        // and rewrites in an instance record.
        if (!GameReader_Check(r, at, 48))
            return GameReader_Fault(r, at);
        // Points into the file image without copying, so a write through the record changes the
        // image.
        out->records[i] = r->file + at;
    }
    return true;
}

// Trades a code id from the file for the position Code_Add returns. The room's own code is then
// fetched by that position at once, while instance records keep the position as a number.
static int32_t Room_CodePosition(int32_t codeId)
{
    int32_t position = Code_Add(codeId, 1);
    return position;
}

// A room record's list {count, sequence indices}: a layer "Sequence" at depth 0 with one sequence element
// (its object not made yet) for each index that names a sequence.
static void SequenceManager_AddRoomSequences(CRoom* room, const int32_t* list)
{
    int32_t count;
    if (!room || !list)
        return;
    std::memcpy(&count, list, 4); // the room record's list lies in the file image, unaligned
    if (count <= 0)
        return;
    CLayer* layer = CLayerManager::AddLayer(room, 0, "Sequence");
    if (!layer)
        return;
    // The new layer may have an id above the highest one recorded, so the record is raised to it
    // and never lowered.
    if (CLayerManager::HighestLayerId() < layer->id)
        CLayerManager::SetHighestLayerId(layer->id);
    for (int32_t i = 0; i < count; i++) {
        int32_t index;
        std::memcpy(&index, list + 1 + i, 4);
        // The range tests come before the existence test, and a bad index loses just its own
        // element: the loop goes on with the next one.
        if (index < 0 || index >= SequenceManager_Used() || index >= SequenceManager_Capacity()
            || !SequenceManager_Exists(index))
            continue;
        CLayerSequenceElement* element = CLayerManager::NewSequenceElement();
        element->sequenceIndex = index;
        element->instanceIndex = -1;
        element->x = element->y = 0.0f;
        CLayerManager::AddElement(room, layer, element, false);
    }
}
// Fills the room in file order: fixed header, physics, backgrounds, views, instances, tiles, then
// layers and sequences when the flags announce them. A false return can come at any stage and
// leaves what was already read in the room, so the caller must not treat such a room as loaded.
bool Room_LoadFromChunk(CRoom* room, GameReader* r, int64_t at)
{
    Room_Clear(room);
    room->m_layerMap.Clear();
    room->m_elementMap.Clear();
    room->m_instanceElementMap.Clear();
    room->m_elementCache = nullptr;
    // The fixed part ends with the scale at offset 84, so 88 bytes cover all the unchecked header
    // reads below, the physics ones included. The words at 88 and 92 lie beyond it and have their
    // own tests.
    if (!GameReader_Check(r, at, 88))
        return GameReader_Fault(r, at);
    room->m_source = r->file + at;
    uint32_t name, caption, colour, backgrounds, views, instances, tiles;
    int32_t persistent, show, code, flags;
    const char* nameText = nullptr;
    const char* captionText = nullptr;
    GameReader_U32(r, at, &name);
    GameReader_U32(r, at + 4, &caption);
    GameReader_I32(r, at + 8, &room->m_width);
    GameReader_I32(r, at + 12, &room->m_height);
    GameReader_I32(r, at + 16, &room->m_speed);
    GameReader_I32(r, at + 20, &persistent);
    GameReader_U32(r, at + 24, &colour);
    GameReader_I32(r, at + 28, &show);
    GameReader_I32(r, at + 32, &code);
    GameReader_I32(r, at + 36, &flags);
    GameReader_U32(r, at + 40, &backgrounds);
    GameReader_U32(r, at + 44, &views);
    GameReader_U32(r, at + 48, &instances);
    GameReader_U32(r, at + 52, &tiles);
    // Both texts are resolved before the old name is freed, so a bad text offset leaves the room's
    // name in place.
    if (!GameReader_Text(r, name, &nameText) || !GameReader_Text(r, caption, &captionText))
        return false;
    MemoryManager::Free(room->m_name);
    room->m_name = nameText ? ZyStrDup(nameText) : nullptr;
    room->m_caption = captionText ? ZyStrDup(captionText) : nullptr;
    room->m_persistent = persistent != 0;
    room->m_backgroundColour = colour;
    room->m_showBackgroundColour = show != 0;
    room->m_codeText = ZyStrDup("");
    // Code id -1 means the room has no creation code and is never passed to Code_Add here.
    room->m_code = code != -1 ? Code_Get(Room_CodePosition(code)) : nullptr;
    // Bit 4 is inverted: setting it turns the view background clearing off. Flags of 5 thus give
    // views on, no display buffer clearing and no view background clearing.
    room->m_viewsEnabled = (flags & 1) != 0;
    room->m_clearDisplayBuffer = (flags & 2) != 0;
    room->m_clearViewBackground = (flags & 4) == 0;
    room->m_physicsEnabled = false;

    if (g_GameHeader.version >= 6) {
        int32_t physics;
        float gx, gy, scale;
        GameReader_I32(r, at + 56, &physics);
        GameReader_F32(r, at + 76, &gx);
        GameReader_F32(r, at + 80, &gy);
        GameReader_F32(r, at + 84, &scale);
        room->m_physicsEnabled = physics != 0;
        // Truncation toward zero of a float outside int32 is undefined: clamp first.
        auto truncate = [](float v) {
            // Written as a negation so that NaN enters this branch too and becomes 0, while -3e9
            // becomes INT32_MIN. The upper test uses >= because 2147483648.0f is already one above
            // INT32_MAX.
            if (!(v > -2147483648.0f))
                return v != v ? 0 : INT32_MIN;
            return v >= 2147483648.0f ? INT32_MAX : static_cast<int32_t>(v);
        };
        // Gravity is kept in whole units, and the world below is given the truncated figure: 9.8
        // in the file becomes 9.
        room->m_gravityX = truncate(gx);
        room->m_gravityY = truncate(gy);
        room->m_pixelsToMetres = scale;
        // Every read-back divides by the scale: a room without a usable one gets no world.
        if (room->m_physicsEnabled && !(room->m_pixelsToMetres > 0 && std::isfinite(room->m_pixelsToMetres))) {
            g_pLogConsole->Output("Room %s: physics disabled, the pixel to metre scale must be greater than 0\n",
                                  room->m_name ? room->m_name : "");
        } else if (room->m_physicsEnabled) {
            // The newer format steps physics at the game's speed from the header, the older one at
            // the room's own speed, which has to be read before this point.
            int32_t rate = GameData_NewFormat ? static_cast<int32_t>(g_GameHeader.gameSpeed) : room->m_speed;
            room->m_physicsWorld = PhysicsWorld_Create(rate, room->m_pixelsToMetres);
            room->m_physicsWorld->SetGravity(static_cast<float>(room->m_gravityX),
                                             static_cast<float>(room->m_gravityY));
        }
    }

    uint32_t count;
    if (!Room_ReadList(r, backgrounds, &count))
        return false;
    for (uint32_t i = 0; i < count; i++) {
        // Surplus records are reported once and not read, which keeps i inside the fixed array.
        // With fewer than 8 records the remaining slots keep their cleared state.
        if (i == ROOM_BACKGROUND_COUNT) {
            g_pLogConsole->Output("Room %s: %u background records, only the first 8 are used\n",
                                  room->m_name ? room->m_name : "", count);
            break;
        }
        uint32_t record;
        GameReader_U32(r, int64_t(backgrounds) + 4 + 4 * int64_t(i), &record);
        if (!Room_ReadBackground(r, room, &room->m_backgrounds[i], record))
            return false;
    }
    if (!Room_ReadList(r, views, &count))
        return false;
    for (uint32_t i = 0; i < count; i++) {
        if (i == ROOM_VIEW_COUNT) {
            g_pLogConsole->Output("Room %s: %u view records, only the first 8 are used\n",
                                  room->m_name ? room->m_name : "", count);
            break;
        }
        uint32_t record;
        GameReader_U32(r, int64_t(views) + 4 + 4 * int64_t(i), &record);
        if (!Room_ReadView(r, &room->m_views[i], record))
            return false;
    }

    if (!Room_ReadList(r, instances, &count))
        return false;
    // An offset that leads to a count of 0 is overwritten with 0 in the image's header.
    if (count == 0) {
        // Later copies of this room see no instance list.
        if (instances != 0 && !GameReader_PatchU32(r, at + 48, 0))
            return false;
    } else {
        if (!Room_ReadRecordList(r, instances, &room->m_instanceDefinitions))
            return false;
        room->m_ownsInstanceDefinitions = true; // the pointer array; the records stay in the image
        // The two code ids of each record are replaced by code positions in the image itself.
        // After this loop the words at 16 and 44 must be read as positions, not as ids from the
        // file.
        for (int32_t i = 0; i < room->m_instanceDefinitions.count; i++) {
            uint8_t* record = room->m_instanceDefinitions.records[i];
            if (!record)
                continue;
            int32_t codeId, preCodeId;
            // Copied bytewise because a record may start at an unaligned address in the image.
            std::memcpy(&codeId, record + 16, 4);
            std::memcpy(&preCodeId, record + 44, 4);
            int32_t codePosition = Room_CodePosition(codeId);
            int32_t prePosition = Room_CodePosition(preCodeId);
            std::memcpy(record + 16, &codePosition, 4);
            std::memcpy(record + 44, &prePosition, 4);
        }
    }
    if (!Room_ReadRecordList(r, tiles, &room->m_tileDefinitions))
        return false;
    room->m_ownsTileDefinitions = room->m_tileDefinitions.records != nullptr;
    room->m_tileCount = room->m_tileDefinitions.count;

    // The flags word is compared as a whole, so its upper half acts as a level and the low option
    // bits do not disturb it: 0x20003 brings layers but no sequences, and 0x30000 brings both.
    if (flags >= 0x20000) {
        uint32_t layers;
        if (!GameReader_U32(r, at + 88, &layers) || !CLayerManager::LoadLayers(room, r, layers))
            return false;
    }
    if (flags >= 0x30000) {
        uint32_t sequences;
        int32_t n = 0;
        if (!GameReader_U32(r, at + 92, &sequences))
            return false;
        if (sequences != 0) {
            if (!GameReader_I32(r, sequences, &n))
                return false;
            // A negative count is refused before it is multiplied, and the size is computed in 64
            // bits.
            if (n < 0 || !GameReader_Check(r, int64_t(sequences) + 4, int64_t(n) * 4))
                return GameReader_Fault(r, sequences);
        }
        // The pointer starts at the count word, not at the first index, since the callee reads the
        // count again from there.
        if (n > 0)
            SequenceManager_AddRoomSequences(room, reinterpret_cast<const int32_t*>(r->file + sequences));
    }
    return true;
}
