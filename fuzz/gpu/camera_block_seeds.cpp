// Writes the camera-block fuzzer's seeds with the manager's own writer: no cameras, gaps between ids,
// a method script, many cameras.
#include <cstdio>
#include <string>

#include "core/rvalue.h"
#include "data/buffer.h"
#include "gpu/camera.h"

// Saves the global camera manager three times while main changes it, so later seeds build on the
// cameras left by earlier steps. Save lets the manager write into a growing buffer and copies only
// the used bytes to disk.
static bool Save(const std::string& path)
{
    IBuffer buffer(64, BUFFER_GROW, 1);
    CameraManager_Write(&buffer);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool ok = std::fwrite(buffer.m_data, 1, size_t(buffer.m_usedSize), file) == size_t(buffer.m_usedSize);
    // fclose stands first so that the file is closed even after a short write; a failed close
    // counts as failure too.
    return std::fclose(file) == 0 && ok;
}

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    std::string dir = argv[1];
    CameraManager_Clear();
    bool ok = Save(dir + "/empty");
    for (int i = 0; i < 6; i++) {
        CCamera* camera = CameraManager_CreateCamera();
        camera->viewWidth = 320, camera->viewHeight = 240, camera->angle = float(15 * i), camera->target = i;
        Camera_Rebuild(camera);
    }
    // Of ids 0 to 5, this leaves 0, 1, 4 and 5.
    CameraManager_DestroyCamera(2);
    CameraManager_DestroyCamera(3);
    RValue script;
    script.v64 = 0, script.flags = 0, script.kind = VALUE_REAL, script.real = 4;
    Camera_SetBeginScript(CameraManager_GetCamera(1), &script);
    // Save stands left of && so that it runs even when an earlier seed failed.
    ok = Save(dir + "/gaps") && ok;
    for (int i = 0; i < 40; i++)
        CameraManager_CreateCamera()->dirty = true;
    ok = Save(dir + "/many") && ok;
    CameraManager_Clear();
    return ok ? 0 : 1;
}
