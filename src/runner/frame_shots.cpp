// Pictures of chosen frames for tests of the real executable.
#include "runner/frame_shots.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/console.h"
#include "core/memory_manager.h"
#include "gpu/graphics.h"
#include "gpu/image.h"

namespace {

// FrameShots_ReadSwitch fills the list once and restarts the step count; FrameShots_AfterStep then
// compares each finished step with the first s_shotCount entries. Entries beyond that count hold
// nothing valid.
FrameShot s_shots[FRAME_SHOTS_MAX];
int32_t s_shotCount = 0;
int64_t s_step = 0;

bool FrameShots_Write(const char* path)
{
    int32_t w = g_Graphics.width, h = g_Graphics.height;
    uint8_t* pixels = Graphics_ReadPixels(0, 0, w, h);
    if (!pixels)
        return false;
    // The window's alpha says nothing about what is seen.
    for (int64_t i = 0; i < int64_t(w) * h; i++)
        pixels[i * 4 + 3] = 255;
    size_t length = 0;
    uint8_t* png = PNG_EncodeRGBA(pixels, w, h, "frame_shot", &length);
    MemoryManager::Free(pixels);
    bool written = false;
    if (FILE* file = png ? std::fopen(path, "wb") : nullptr) {
        written = std::fwrite(png, 1, length, file) == length;
        // The close comes first in the condition so that it happens even after a short write. Its
        // result counts too, as buffered bytes may only fail to reach the file here.
        written = std::fclose(file) == 0 && written;
    }
    MemoryManager::Free(png);
    return written;
}

} // namespace

int32_t FrameShots_Parse(const char* text, FrameShot* shots, int32_t capacity)
{
    int32_t count = 0;
    for (const char* at = text; at && *at && count < capacity;) {
        const char* end = std::strchr(at, ',');
        size_t length = end ? size_t(end - at) : std::strlen(at);
        const char* colon = static_cast<const char*>(std::memchr(at, ':', length));
        // Without a colon this is 0, which makes the entry invalid. The first colon splits, so a
        // path may hold more: 5:C:/a.png is step 5 and C:/a.png.
        size_t digits = colon ? size_t(colon - at) : 0;
        size_t pathLength = colon ? length - digits - 1 : 0;
        // Twelve digits always fit the 64-bit step, and a path of up to 1023 bytes leaves room for
        // its terminator.
        bool valid = digits > 0 && digits <= 12 && pathLength > 0 && pathLength < FRAME_SHOTS_PATH_SIZE;
        for (size_t i = 0; valid && i < digits; i++)
            valid = at[i] >= '0' && at[i] <= '9';
        if (valid) {
            shots[count].step = std::strtoll(at, nullptr, 10);
            std::memcpy(shots[count].path, colon + 1, pathLength);
            shots[count].path[pathLength] = '\0';
            count++;
        }
        at = end ? end + 1 : nullptr;
    }
    return count;
}

void FrameShots_ReadSwitch()
{
    s_step = 0;
    s_shotCount = FrameShots_Parse(std::getenv("VANTREL_FRAME_SHOTS"), s_shots, FRAME_SHOTS_MAX);
}

void FrameShots_AfterStep()
{
    if (s_shotCount == 0)
        return;
    // There is no early exit, so several entries may name the same step and each gets its file. A
    // failed write is only logged.
    for (int32_t i = 0; i < s_shotCount; i++)
        if (s_shots[i].step == s_step && !FrameShots_Write(s_shots[i].path))
            g_pLogConsole->Output("Frame %lld could not be written to %s\n", (long long)s_step, s_shots[i].path);
    s_step++;
}
