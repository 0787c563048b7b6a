// JPEG decoding over libjpeg: a memory source that never reads past its block and an error exit that
// jumps back here, so the decoder is torn down and the error raised from this frame, not libjpeg's.
#include "gpu/image.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#include "core/memory_manager.h"
#include "script/runtime_error.h"

namespace {

struct JpegErrorHook {
    jpeg_error_mgr standard;
    jmp_buf exit;
    char message[JMSG_LENGTH_MAX];
};

struct JpegMemorySource {
    jpeg_source_mgr base;
    bool inScan; // past the header, a refill ends the image instead of suspending
};

const JOCTET k_FakeEndOfImage[2] = {0xFF, JPEG_EOI};

// A progressive file may hold any number of scans, each a pass over the whole image: past this many the
// file is refused rather than decoded for minutes.
constexpr int JPEG_MAX_SCANS = 100;

void JPEG_LimitScans(j_common_ptr info)
{
    auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (!info->is_decompressor || decompress->input_scan_number <= JPEG_MAX_SCANS)
        return;
    JpegErrorHook* hook = reinterpret_cast<JpegErrorHook*>(info->err);
    snprintf(hook->message, sizeof hook->message, "JPEG file has more than %d scans", JPEG_MAX_SCANS);
    longjmp(hook->exit, 1);
}

void JPEG_ErrorExit(j_common_ptr info)
{
    JpegErrorHook* hook = reinterpret_cast<JpegErrorHook*>(info->err);
    info->err->format_message(info, hook->message);
    info->err->output_message(info);
    longjmp(hook->exit, 1);
}

void JPEG_SourceNothing(j_decompress_ptr) {}

boolean JPEG_SourceFill(j_decompress_ptr info)
{
    JpegMemorySource* source = reinterpret_cast<JpegMemorySource*>(info->src);
    if (!source->inScan)
        return FALSE; // suspended: the header is incomplete
    // A scan cut short ends here; libjpeg warns and fills the missing rows itself.
    source->base.next_input_byte = k_FakeEndOfImage;
    source->base.bytes_in_buffer = sizeof(k_FakeEndOfImage);
    return TRUE;
}

void JPEG_SourceSkip(j_decompress_ptr info, long count)
{
    jpeg_source_mgr* source = info->src;
    if (count <= 0)
        return;
    if (size_t(count) > source->bytes_in_buffer)
        count = long(source->bytes_in_buffer);
    source->next_input_byte += count;
    source->bytes_in_buffer -= size_t(count);
}

void JPEG_SetMemorySource(j_decompress_ptr info, const uint8_t* bytes, int64_t length)
{
    JpegMemorySource* source = static_cast<JpegMemorySource*>(
        info->mem->alloc_small(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(JpegMemorySource)));
    source->base.init_source = JPEG_SourceNothing;
    source->base.fill_input_buffer = JPEG_SourceFill;
    source->base.skip_input_data = JPEG_SourceSkip;
    source->base.resync_to_restart = jpeg_resync_to_restart;
    source->base.term_source = JPEG_SourceNothing;
    source->base.next_input_byte = bytes;
    source->base.bytes_in_buffer = size_t(length);
    source->inScan = false;
    info->src = &source->base;
}

void JPEG_ConvertRow(const uint8_t* row, uint32_t* out, int32_t width, int components)
{
    uint8_t* bytes = reinterpret_cast<uint8_t*>(out);
    for (int32_t x = 0; x < width; x++) {
        switch (components) {
        case 1:
            out[x] = 0xFF000000u + uint32_t(row[x]) * 0x010101u;
            break;
        case 3:
            bytes[x * 4 + 0] = row[x * 3 + 0];
            bytes[x * 4 + 1] = row[x * 3 + 1];
            bytes[x * 4 + 2] = row[x * 3 + 2];
            bytes[x * 4 + 3] = 255;
            break;
        default: {
            // Four components are CMYK (libjpeg turns YCCK into it), stored inverted as Adobe writes
            // them: each of c, m, y times k over 255, rounded, is the red, green and blue.
            const uint32_t k = row[x * 4 + 3];
            for (int c = 0; c < 3; c++)
                bytes[x * 4 + c] = uint8_t((2 * uint32_t(row[x * 4 + c]) * k + 255) / 510);
            bytes[x * 4 + 3] = 255;
            break;
        }
        }
    }
}

} // namespace

uint32_t* JPEG_Decode(const uint8_t* bytes, int64_t length, int32_t* width, int32_t* height)
{
    return JPEG_DecodeLimited(bytes, length, width, height, IMAGE_DECODE_MAX_PIXELS);
}

static uint32_t* JPEG_DecodeWith(const uint8_t* bytes, int64_t length, int32_t* width, int32_t* height,
    int64_t maxPixels, bool raise, char* error, size_t errorSize)
{
    if (bytes == nullptr || length <= 0)
        return nullptr;
    jpeg_decompress_struct info;
    JpegErrorHook hook;
    info.err = jpeg_std_error(&hook.standard);
    hook.standard.error_exit = JPEG_ErrorExit;
    hook.message[0] = '\0';
    // Written between setjmp and a possible longjmp, so kept out of registers.
    uint32_t* volatile pixels = nullptr;
    uint8_t* volatile row = nullptr;

    if (setjmp(hook.exit) != 0) {
        jpeg_destroy_decompress(&info);
        MemoryManager::Free(row);
        MemoryManager::Free(pixels);
        if (error && errorSize > 0)
            snprintf(error, errorSize, "%s", hook.message);
        if (raise)
            RaiseErrorText(hook.message);
        return nullptr;
    }
    jpeg_create_decompress(&info);
    jpeg_progress_mgr progress{};
    progress.progress_monitor = JPEG_LimitScans;
    info.progress = &progress;
    JPEG_SetMemorySource(&info, bytes, length);

    int status;
    do
        status = jpeg_read_header(&info, TRUE);
    while (status == JPEG_HEADER_TABLES_ONLY);
    if (status != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    // Refused before the decoder sizes its buffers for the whole image.
    const int64_t declared = int64_t(info.image_width) * int64_t(info.image_height);
    if (declared <= 0 || declared > maxPixels) {
        *width = int32_t(info.image_width);
        *height = int32_t(info.image_height);
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    reinterpret_cast<JpegMemorySource*>(info.src)->inScan = true;
    jpeg_start_decompress(&info);
    const int32_t w = int32_t(info.output_width);
    const int32_t h = int32_t(info.output_height);
    const int components = info.output_components;
    *width = w;
    *height = h;
    const int64_t count = int64_t(w) * int64_t(h);
    if (count <= 0 || count > maxPixels || (components != 1 && components != 3 && components != 4)) {
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    pixels = static_cast<uint32_t*>(MemoryManager::Alloc(size_t(count) * 4, __FILE__, __LINE__, true));
    row = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(w) * size_t(components), __FILE__, __LINE__, false));
    while (info.output_scanline < info.output_height) {
        const uint32_t y = info.output_scanline;
        JSAMPROW rows[1] = {row};
        if (jpeg_read_scanlines(&info, rows, 1) != 1)
            break;
        JPEG_ConvertRow(row, pixels + int64_t(y) * w, w, components);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    MemoryManager::Free(row);
    return pixels;
}

uint32_t* JPEG_DecodeLimited(const uint8_t* bytes, int64_t length, int32_t* width, int32_t* height,
    int64_t maxPixels)
{
    return JPEG_DecodeWith(bytes, length, width, height, maxPixels, true, nullptr, 0);
}

uint32_t* JPEG_DecodeQuiet(const uint8_t* bytes, int64_t length, int32_t* width, int32_t* height, char* error,
    size_t errorSize)
{
    if (error && errorSize > 0)
        error[0] = '\0';
    return JPEG_DecodeWith(bytes, length, width, height, IMAGE_DECODE_MAX_PIXELS, false, error, errorSize);
}
