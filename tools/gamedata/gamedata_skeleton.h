// Skeleton blocks of extended sprite records: the texts scrambled as the runtime's reader expects, then
// one page image (versions 0 and 1) or a list of pages (version 2).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct GDSkeletonPage {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> bytes;  // an encoded image
};

// The block as GDSprite::kindData: the version word, the lengths, the scrambled texts and the pages.
// Version 0 and 1 write the first page (or none); any other version writes the page list form.
std::vector<uint8_t> GD_SkeletonBlock(int32_t version, const std::string& json, const std::string& atlas,
    const std::vector<GDSkeletonPage>& pages);
// The scrambling the runtime undoes: a running key from the shared seed added to each byte.
void GD_ScrambleSkeletonText(uint8_t* text, size_t length);
