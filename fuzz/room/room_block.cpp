// Fuzz target over the saved room block: any input either loads a room that writes and reads back
// whole, or fails; both as the running room and as a kept one, and the room is then destroyed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/gc.h"
#include "core/run_state.h"
#include "data/buffer.h"
#include "room/layer_manager.h"
#include "room/room_operations.h"
#include "room_record/room.h"

static void Room_FuzzOne(const uint8_t* data, size_t size, bool current)
{
    IBuffer input;
    input.InitWithMemory(const_cast<uint8_t*>(data), int32_t(size), BUFFER_FIXED, 1, false);
    // The bytes count as written, as in a buffer a save was loaded into: the reader checks every count
    // against them, and with none written each block was refused at its first list.
    input.m_usedSize = int32_t(size);
    auto* room = new CRoom();
    if (current)
        g_RunRoom = room;
    if (Room_Deserialise(room, &input, current)) {
        IBuffer again(64, BUFFER_GROW, 1);
        Room_Serialise(room, &again);
        again.Seek(BUFFER_SEEK_START, 0);
        auto* copy = new CRoom();
        if (!Room_Deserialise(copy, &again, false) || copy->m_active.count != room->m_active.count
            || copy->m_deactivated.count != room->m_deactivated.count || copy->m_tileCount != room->m_tileCount)
            abort();
        Room_Delete(copy);
    }
    Room_Delete(room);
    g_RunRoom = nullptr;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    static bool ready = [] {
        CLayerManager::InitPools();
        GameData_NewFormat = true;
        return true;
    }();
    (void)ready;
    Room_FuzzOne(data, size, false);
    Room_FuzzOne(data, size, true);
    // The rooms dropped their instances: the collector frees them.
    GC_CollectAll();
    return 0;
}
