// A game file whose PNG texture pages are stored already decoded: each page of its TXTR chunk becomes a
// "RAW " image (width, height, format 0, the same RGBA texels), the images in a "DAFL" chunk at the
// end, which the loader passes over, with the records pointed at them. The start-up benchmark and
// the first-frame test set the game against it.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gpu/image.h"

namespace decoded_pages {

inline uint32_t ReadU32(const std::vector<uint8_t>& bytes, size_t at)
{
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

inline void WriteU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; i++)
        bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
}

inline void AppendU32(std::vector<uint8_t>& bytes, uint32_t value)
{
    bytes.resize(bytes.size() + 4);
    WriteU32(bytes, bytes.size() - 4, value);
}

} // namespace decoded_pages

// Aborts when the file holds no PNG page: there would be nothing to compare.
inline std::vector<uint8_t> GameFile_WithDecodedPages(std::vector<uint8_t> file)
{
    size_t txtr = 0, txtrLength = 0;
    for (size_t at = 8; at + 8 <= file.size();) {
        uint32_t length = decoded_pages::ReadU32(file, at + 4);
        if (std::memcmp(&file[at], "TXTR", 4) == 0) {
            txtr = at + 8;
            txtrLength = length;
        }
        at += 8 + size_t(length);
    }
    if (txtr == 0 || txtrLength < 4)
        std::abort();
    std::vector<uint8_t> raw;
    size_t rawStart = file.size() + 8;
    int pages = 0;
    uint32_t count = decoded_pages::ReadU32(file, txtr);
    for (uint32_t i = 0; i < count; i++) {
        uint32_t record = decoded_pages::ReadU32(file, txtr + 4 + 4 * size_t(i));
        // The image offset ends the record: its third word in the newer format, else its second.
        for (size_t field : {size_t(8), size_t(4)}) {
            uint32_t image = decoded_pages::ReadU32(file, record + field);
            if (image == 0 || image + 8 > file.size() || std::memcmp(&file[image], "\x89PNG", 4) != 0)
                continue;
            int32_t w = 0, h = 0;
            const uint8_t* texels = PNG_Decode(&file[image], int64_t(file.size() - image), &w, &h, false);
            if (texels == nullptr)
                std::abort();
            decoded_pages::WriteU32(file, record + field, uint32_t(rawStart + raw.size()));
            raw.insert(raw.end(), {'R', 'A', 'W', ' '});
            decoded_pages::AppendU32(raw, uint32_t(w));
            decoded_pages::AppendU32(raw, uint32_t(h));
            decoded_pages::AppendU32(raw, 0);
            raw.insert(raw.end(), texels, texels + size_t(w) * size_t(h) * 4);
            PNG_FreeDecoded();
            pages++;
            break;
        }
    }
    if (pages == 0)
        std::abort();
    file.insert(file.end(), {'D', 'A', 'F', 'L'});
    decoded_pages::AppendU32(file, uint32_t(raw.size()));
    file.insert(file.end(), raw.begin(), raw.end());
    decoded_pages::WriteU32(file, 4, uint32_t(file.size() - 8));
    return file;
}

