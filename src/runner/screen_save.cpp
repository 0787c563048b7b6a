// Saving the whole back buffer as a PNG file.
#include "runner/screen_save.h"

#include "core/memory_manager.h"
#include "gpu/graphics.h"
#include "gpu/image.h"
#include "script/runtime_error.h"

// Reads the whole back buffer into a pixel block that this function owns, writes it as a PNG and
// frees it. If the read gives null, no file is written.
void Run_ScreenSave(const char* name)
{
    if (!name || !*name) {
        RaiseError("Trying to save screen to empty image file name.");
        return;
    }
    int32_t w = g_Graphics.backBufferWidth, h = g_Graphics.backBufferHeight;
    uint8_t* pixels = Graphics_ReadPixels(0, 0, w, h);
    if (!pixels)
        return;
    Graphics_SavePNG(name, pixels, w, h);
    MemoryManager::Free(pixels);
}
