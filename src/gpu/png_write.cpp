// Encoding 8-bit RGBA rows as PNG with libpng, written to a file or kept in memory.
#include "gpu/image.h"

#include <png.h>

#include <cstdio>
#include <cstring>

#include "core/console.h"
#include "core/memory_manager.h"

namespace {
// Encodes RGBA rows through libpng and passes the output to a sink, so one encoder serves both an
// open file and a growing memory block. PNG_WriteRGBA owns the libpng structures and the row
// table, while PNG_WriteSteps makes the calls that fail by jumping. As libpng produces bytes it
// calls PNG_WriteCallback, which forwards them to the sink held in the shared state. A failure at
// any depth lands back in PNG_WriteSteps, which returns false, so the clean-up in PNG_WriteRGBA
// runs either way.
struct PngWriteState {
    png_structp png;
    png_infop info;
    png_bytep* rows;
    PngSink sink;
    void* context;
};

struct PngMemory {
    uint8_t* data;
    size_t length;
    size_t capacity;
};
}

static void PNG_WriteCallback(png_structp png, png_bytep bytes, png_size_t length)
{
    // png_error does not return: a sink's false jumps straight to the setjmp in PNG_WriteSteps.
    auto* s = static_cast<PngWriteState*>(png_get_io_ptr(png));
    if (s && !s->sink(s->context, bytes, length))
        png_error(png, "write failed");
}

// Passed explicitly because libpng replaces a null flush function with its default, which would
// treat the state pointer as a FILE.
static void PNG_FlushCallback(png_structp) {}

// Every libpng call is made here, under one error return; `step` names the step that failed.
static bool PNG_WriteSteps(PngWriteState* s, const uint8_t* pixels, int32_t width, int32_t height,
    volatile int* step)
{
    // The jump target is valid only while this function is running, so libpng calls that may raise
    // an error during encoding belong below this line.
    if (setjmp(png_jmpbuf(s->png)))
        return false;
    *step = 0;
    png_set_write_fn(s->png, s, PNG_WriteCallback, PNG_FlushCallback);
    *step = 1;
    // A zero side, or a negative one turned into a huge unsigned value, is rejected by libpng
    // here, before the row loop, and is reported as step 1.
    png_set_IHDR(s->png, s->info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
        PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(s->png, s->info);
    *step = 2;
    // The offset is computed in size_t because it can pass 32 bits: row 30000 of a 20000-wide
    // image starts at byte 2,400,000,000.
    for (int32_t i = 0; i < height; i++)
        s->rows[i] = const_cast<png_bytep>(pixels + static_cast<size_t>(i) * static_cast<size_t>(width) * 4);
    png_write_image(s->png, s->rows);
    *step = 3;
    png_write_end(s->png, nullptr);
    return true;
}

bool PNG_WriteRGBA(PngSink sink, void* context, const uint8_t* pixels, int32_t width, int32_t height,
    const char* prefix)
{
    // The last two lines end without a line end.
    static const char* const s_stepErrors[] = {"Error during init_io\n", "Error during writing header\n",
        "Error during writing bytes", "Error during end of write"};
    PngWriteState s{};
    s.sink = sink;
    s.context = context;
    // The installed library's own version: a 1.4 version text is refused by libpng 1.6.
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
    // Keeps the allocation at one slot or more when the height is zero or negative; the header
    // step then refuses the image.
    size_t rowCount = height > 0 ? static_cast<size_t>(height) : 1;
    s.rows = static_cast<png_bytep*>(MemoryManager::Alloc(sizeof(png_bytep) * rowCount, __FILE__, __LINE__, true));
    volatile int step = 0;
    bool ok = pixels && PNG_WriteSteps(&s, pixels, width, height, &step);
    // Null pixels never reach the encoder, so they are reported with the header line, index 1.
    if (!ok)
        g_pLogConsole->Output("[%s] %s", prefix, s_stepErrors[pixels ? step : 1]);
    MemoryManager::Free(s.rows);
    png_destroy_write_struct(&s.png, &s.info);
    return ok;
}

static bool PNG_FileSink(void* context, const uint8_t* bytes, size_t length)
{
    return std::fwrite(bytes, 1, length, static_cast<FILE*>(context)) == length;
}

static bool PNG_MemorySink(void* context, const uint8_t* bytes, size_t length)
{
    auto* m = static_cast<PngMemory*>(context);
    // Capacity doubles from 4096 until the new bytes fit: with 4000 bytes held and 5000 arriving,
    // 9000 are needed, so it goes from 4096 through 8192 to 16384.
    if (m->length + length > m->capacity) {
        size_t capacity = m->capacity ? m->capacity : 4096;
        while (capacity < m->length + length)
            capacity *= 2;
        m->data = static_cast<uint8_t*>(m->data ? MemoryManager::ReAlloc(m->data, capacity, __FILE__, __LINE__)
                                                : MemoryManager::Alloc(capacity, __FILE__, __LINE__, false));
        m->capacity = capacity;
    }
    std::memcpy(m->data + m->length, bytes, length);
    m->length += length;
    return true;
}

uint8_t* PNG_EncodeRGBA(const uint8_t* pixels, int32_t width, int32_t height, const char* prefix, size_t* length)
{
    PngMemory m{};
    // A failure midway can leave a partly filled block, which is freed here; `*length` is then
    // left unwritten.
    if (!PNG_WriteRGBA(PNG_MemorySink, &m, pixels, width, height, prefix)) {
        MemoryManager::Free(m.data);
        return nullptr;
    }
    *length = m.length;
    return m.data;
}

bool write_png_file(const CBitmap32* bitmap, const char* path)
{
    FILE* file = std::fopen(path, "wb");
    if (!file) {
        g_pLogConsole->Output("[write_png_file] File %s could not be opened for writing\n", path);
        return false;
    }
    bool ok = PNG_WriteRGBA(PNG_FileSink, file, reinterpret_cast<const uint8_t*>(bitmap->m_pixels), bitmap->m_width,
        bitmap->m_height, "write_png_file");
    // fclose comes first in the test so that the file is closed even after a failed encoding. Its
    // result counts because buffered bytes may only reach the disk, or fail to, at this point.
    return std::fclose(file) == 0 && ok;
}
