// The 20-byte container header of a buffer file, and its two readers.
#pragma once
#include <cstdint>

constexpr uint32_t BUFFER_HEADER_MAGIC = 0x46465542; // "BUFF" read little-endian

struct BufferFileHeader {
    uint32_t magic;
    uint32_t version;
    uint32_t words[3];
};

// The header of a file in the save area, else the bundle; names beginning "http://" or "https://" are
// refused. True, with the header copied, when magic and version 1 match; the body is not read.
bool Buffer_ReadHeader(const char* name, BufferFileHeader* header);
// The same for the header at the start of Base64 text.
bool Buffer_ReadHeaderFromBase64(const char* text, BufferFileHeader* header);
