// Skeleton blocks with scrambled texts.
#include "gamedata/gamedata_skeleton.h"

#include "skeleton/skeleton_sprite.h"

// Builds a skeleton block in memory: version, text lengths, page fields, both texts and the page
// images. The texts are appended plain and then scrambled in place, the key starting again from
// the seed for each, so either can be decoded alone. The key is cut to 8 bits at every step: 5 is
// followed by 30, and 30 by 930 cut to 162.
void GD_ScrambleSkeletonText(uint8_t* text, size_t length)
{
    uint8_t key = SKELETON_TEXT_SEED;
    for (size_t i = 0; i < length; i++) {
        text[i] = uint8_t(text[i] + key);
        key = uint8_t(key * (key + 1));
    }
}

static void GD_Word(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        out.push_back(uint8_t(v >> (8 * i)));
}

std::vector<uint8_t> GD_SkeletonBlock(int32_t version, const std::string& json, const std::string& atlas,
    const std::vector<GDSkeletonPage>& pages)
{
    std::vector<uint8_t> out;
    GD_Word(out, uint32_t(version));
    GD_Word(out, uint32_t(json.size()));
    GD_Word(out, uint32_t(atlas.size()));
    // These versions put one page's size, width and height in the header. Others put a page count
    // there, and width, height and size, in that order, before the bytes of each page.
    bool single = version == 0 || version == 1;
    if (single) {
        const GDSkeletonPage* page = pages.empty() ? nullptr : &pages[0];
        GD_Word(out, page ? uint32_t(page->bytes.size()) : 0);
        GD_Word(out, page ? page->width : 0);
        GD_Word(out, page ? page->height : 0);
    } else {
        GD_Word(out, uint32_t(pages.size()));
    }
    // An index, not a pointer, as the inserts may move the buffer. It is 24 for the single-page
    // header and 16 for the list form.
    size_t texts = out.size();
    out.insert(out.end(), json.begin(), json.end());
    out.insert(out.end(), atlas.begin(), atlas.end());
    GD_ScrambleSkeletonText(out.data() + texts, json.size());
    GD_ScrambleSkeletonText(out.data() + texts + json.size(), atlas.size());
    // The single form stops after the first page, even if more were passed.
    for (size_t i = 0; i < pages.size() && (!single || i == 0); i++) {
        if (!single) {
            GD_Word(out, pages[i].width);
            GD_Word(out, pages[i].height);
            GD_Word(out, uint32_t(pages[i].bytes.size()));
        }
        out.insert(out.end(), pages[i].bytes.begin(), pages[i].bytes.end());
    }
    return out;
}
