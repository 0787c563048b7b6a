// Writes the room-block fuzzer's seeds with the room's own writer: an empty room, and a small room with
// tiles, a layer of every saved element kind and active and deactivated instances.
#include <cstdio>
#include <string>

#include "core/memory_manager.h"
#include "core/run_state.h"
#include "core/string_record.h"
#include "data/buffer.h"
#include "instance/instance.h"
#include "instance/room_entry.h"
#include "room/layer_manager.h"
#include "room/room_operations.h"
#include "room_record/room.h"

// Serialises the room into a growing buffer and writes its used bytes to path. True means that
// every byte was written and the file closed without error.
static bool Save(CRoom* room, const std::string& path)
{
    IBuffer buffer(64, BUFFER_GROW, 1);
    Room_Serialise(room, &buffer);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool ok = std::fwrite(buffer.m_data, 1, size_t(buffer.m_usedSize), file) == size_t(buffer.m_usedSize);
    // fclose comes first in the test so the file is closed even after a short write; buffered
    // bytes may fail to reach the disk only here.
    return std::fclose(file) == 0 && ok;
}

int main(int argc, char** argv)
{
    // Exit codes: 2 for wrong arguments, 1 when a seed could not be written, 0 when both were.
    if (argc != 2)
        return 2;
    std::string dir = argv[1];
    CLayerManager::InitPools();
    GameData_NewFormat = true;
    auto* room = new CRoom();
    g_RunRoom = room;
    // Saved before anything is added; the same room is then filled for the second seed.
    bool ok = Save(room, dir + "/empty");

    room->m_caption = ZyStrDup("small");
    room->m_views[0].visible = true;
    room->m_tiles = static_cast<CRoomTile*>(MemoryManager::Alloc(sizeof(CRoomTile), __FILE__, __LINE__, true));
    room->m_tiles[0] = CRoomTile{1, 2, 0, 0, 0, 16, 16, 10, 10000001, 1, 1, 0xFFFFFF, 1, true};
    room->m_tileCount = room->m_tileCapacity = 1;
    CLayer* layer = CLayerManager::AddLayer(room, 0, "main");
    auto* background = CLayerManager::NewBackgroundElement();
    background->background = static_cast<CLayerBackground*>(
        MemoryManager::Alloc(sizeof(CLayerBackground), __FILE__, __LINE__, true));
    CLayerManager::AddElement(room, layer, background, false);
    auto* tilemap = CLayerManager::NewTilemapElement();
    tilemap->width = tilemap->height = 2;
    // 2 x 2 cells of 4 bytes each make the 16 bytes.
    tilemap->tiles = static_cast<uint32_t*>(MemoryManager::Alloc(16, __FILE__, __LINE__, true));
    CLayerManager::AddElement(room, layer, tilemap, false);
    CLayerManager::AddElement(room, layer, CLayerManager::NewSpriteElement(), false);
    CLayerManager::AddElement(room, layer, CLayerManager::NewTileElement(), false);
    RoomEntry_CreateInstanceOnLayer(room, layer, -1, 5, 6);
    RoomEntry_AddInstanceAtDepth(room, 20, -1, 7, 8)->SetDeactivated(true);
    // Runs after the second instance is flagged and before the save, so the seed records the room
    // as this pass leaves it.
    Room_ApplyActivation(room);
    // Save stands left of && so the second seed is written even if the first failed, while ok
    // still keeps that failure.
    ok = Save(room, dir + "/small") && ok;
    Room_Delete(room);
    return ok ? 0 : 1;
}
