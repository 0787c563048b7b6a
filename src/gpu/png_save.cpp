// PNG files of RGBA texels in the save area.
#include "gpu/image.h"

#include "core/memory_manager.h"
#include "os/load_save.h"

bool Graphics_SavePNG(const char* name, const uint8_t* texels, int32_t width, int32_t height)
{
    char path[LOADSAVE_PATH_SIZE];
    if (!name || LoadSave_ResolveSavePath(path, sizeof path, name) != 0)
        return false;
    size_t length = 0;
    uint8_t* file = PNG_EncodeRGBA(texels, width, height, "write_png_file", &length);
    if (!file)
        return false;
    // Encoded whole in memory first, so a failed encoding never touches the earlier file.
    bool ok = LoadSave_WriteSaveFile(name, file, int64_t(length));
    MemoryManager::Free(file);
    return ok;
}
