// Encoding 8-bit RGBA rows as a PNG file with libpng.
#include "draw/png_write.h"

#include "draw/bitmap32.h"

#include <png.h>

#include "core/console.h"
#include "core/memory_manager.h"

namespace {
// Holds what must outlive a libpng error jump. PNG_WriteRGBA creates these resources,
// PNG_WriteSteps uses them, and control returns to PNG_WriteRGBA for cleanup whether the steps
// succeed or jump out; write_png_file wraps this with opening and closing the file.
struct PngWriteState {
    png_structp png;
    png_infop info;
    png_bytep* rows;
};
}

// Every libpng call is made here, under one error return; `step` names the step that failed.
static bool PNG_WriteSteps(PngWriteState* s, FILE* file, const uint8_t* pixels, int32_t width, int32_t height,
    volatile int* step)
{
    // libpng reports an error by jumping back here, where setjmp then returns nonzero. The step
    // counter is volatile so that its value survives the jump.
    if (setjmp(png_jmpbuf(s->png)))
        return false;
    *step = 0;
    png_init_io(s->png, file);
    *step = 1;
    png_set_IHDR(s->png, s->info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
        PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(s->png, s->info);
    *step = 2;
    // Rows point into the caller's pixels without copying, so the pixels must stay valid until the
    // image is written.
    for (int32_t i = 0; i < height; i++)
        s->rows[i] = const_cast<png_bytep>(pixels + static_cast<size_t>(i) * static_cast<size_t>(width) * 4);
    png_write_image(s->png, s->rows);
    *step = 3;
    png_write_end(s->png, nullptr);
    return true;
}

bool PNG_WriteRGBA(FILE* file, const uint8_t* pixels, int32_t width, int32_t height, const char* prefix)
{
    static const char* const s_stepErrors[] = {"Error during init_io", "Error during writing header",
        "Error during writing bytes", "Error during end of write"};
    PngWriteState s{};
    s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!s.png) {
        g_pLogConsole->Output("[%s] png_create_write_struct failed\n", prefix);
        return false;
    }
    s.info = png_create_info_struct(s.png);
    if (!s.info) {
        g_pLogConsole->Output("[%s] png_create_info_struct failed\n", prefix);
        png_destroy_write_struct(&s.png, nullptr);
        return false;
    }
    // Keeps the allocation from being empty when the height is zero or negative.
    size_t rowCount = height > 0 ? static_cast<size_t>(height) : 1;
    s.rows = static_cast<png_bytep*>(MemoryManager::Alloc(sizeof(png_bytep) * rowCount, __FILE__, __LINE__, true));
    volatile int step = 0;
    bool ok = PNG_WriteSteps(&s, file, pixels, width, height, &step);
    // The step, 0 to 3, indexes the messages above, so their orders must agree.
    if (!ok)
        g_pLogConsole->Output("[%s] %s\n", prefix, s_stepErrors[step]);
    MemoryManager::Free(s.rows);
    png_destroy_write_struct(&s.png, &s.info);
    return ok;
}

bool write_png_file(const CBitmap32* bitmap, const char* path)
{
    FILE* file = std::fopen(path, "wb");
    if (!file) {
        g_pLogConsole->Output("[write_png_file] File %s could not be opened for writing\n", path);
        return false;
    }
    bool ok = PNG_WriteRGBA(file, reinterpret_cast<const uint8_t*>(bitmap->m_pixels), bitmap->m_width,
        bitmap->m_height, "write_png_file");
    // fclose comes first so the file is closed even after a failed encode; its result counts
    // because buffered bytes may fail to reach the disk.
    return std::fclose(file) == 0 && ok;
}
