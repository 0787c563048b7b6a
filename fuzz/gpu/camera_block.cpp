// Fuzz target over the saved camera block: any input either loads cameras whose ids are their list
// indices and which write and read back, or fails and leaves the cameras that were there.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "data/buffer.h"
#include "gpu/camera.h"

static int32_t LiveCameras()
{
    int32_t count = 0;
    for (int32_t i = 0; i < g_CameraManager.capacity; i++)
        count += g_CameraManager.list[i] != nullptr;
    return count;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    CameraManager_Clear();
    CameraManager_CreateCamera()->viewX = 11;
    CameraManager_CreateCamera()->viewX = 22;

    IBuffer input;
    input.InitWithMemory(const_cast<uint8_t*>(data), int32_t(size), BUFFER_FIXED, 1, false);
    if (CameraManager_Read(&input)) {
        for (int32_t i = 0; i < g_CameraManager.capacity; i++)
            if (g_CameraManager.list[i] && g_CameraManager.list[i]->id != i)
                abort();
        int32_t count = LiveCameras();
        IBuffer again(64, BUFFER_GROW, 1);
        CameraManager_Write(&again);
        again.Seek(BUFFER_SEEK_START, 0);
        if (!CameraManager_Read(&again) || LiveCameras() != count)
            abort();
    } else {
        CCamera* first = CameraManager_GetCamera(0);
        CCamera* second = CameraManager_GetCamera(1);
        if (LiveCameras() != 2 || !first || !second || first->viewX != 11 || second->viewX != 22)
            abort();
    }
    CameraManager_Clear();
    return 0;
}
