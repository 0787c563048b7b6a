// Reading atlas texts: pages ("size", "format", "filter", "repeat") and their regions ("rotate", "xy",
// "size", "orig", "offset", "index"), blank lines between pages.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/memory_manager.h"
#include "skeleton/skeleton_data.h"
#include "skeleton/skeleton_text.h"

namespace {

// Turns atlas text into pages and regions with normalised UVs. One pass over the lines counts
// pages and regions so that the arrays can be sized, and a second pass fills them through the key
// and number helpers. The page hook runs next, and the UVs come last because they divide by the
// page sizes. Lines, keys and values are views into the caller's text without a terminator, so
// whatever the atlas keeps is copied.
struct AtlasLine {
    const char* text;
    size_t length;
};

// Gives the next line with blanks and a carriage return trimmed off, and moves the cursor past its
// newline. A line of blanks alone comes out with length 0, which the reader takes as the end of a
// page. A last line without a newline is still returned.
bool Atlas_NextLine(const char*& at, const char* end, AtlasLine* line)
{
    if (at >= end)
        return false;
    const char* start = at;
    while (at < end && *at != '\n')
        at++;
    const char* stop = at;
    if (at < end)
        at++;
    while (start < stop && (*start == ' ' || *start == '\t'))
        start++;
    while (stop > start && (stop[-1] == '\r' || stop[-1] == ' ' || stop[-1] == '\t'))
        stop--;
    *line = AtlasLine{start, size_t(stop - start)};
    return true;
}

// Up to four comma-separated integers after the colon; false when one is not a number.
bool Atlas_Numbers(const char* value, size_t length, int32_t* out, int count)
{
    char text[96];
    // One byte is kept for the terminator, so at most 95 characters are accepted.
    if (length >= sizeof text)
        return false;
    // strtol needs terminated text and the view has no terminator, hence the local copy.
    std::memcpy(text, value, length);
    text[length] = '\0';
    char* at = text;
    for (int i = 0; i < count; i++) {
        while (*at == ' ' || *at == '\t')
            at++;
        char* end;
        long v = std::strtol(at, &end, 10);
        // Rejects a missing number and keeps the cast to int32_t in range; the limit values strtol
        // returns on overflow are caught here too.
        if (end == at || v > 1000000000L || v < -1000000000L)
            return false;
        out[i] = int32_t(v);
        at = end;
        while (*at == ' ' || *at == '\t')
            at++;
        // A comma is required between numbers, but text after the last one is not looked at: "3,
        // 4, 5" read with a count of 2 gives 3 and 4.
        if (i + 1 < count) {
            if (*at != ',')
                return false;
            at++;
        }
    }
    return true;
}

bool Atlas_Key(const AtlasLine& key, const char* name)
{
    // The lengths are compared first, so "size" does not match "sizes" and memcmp stays inside the
    // key.
    return key.length == std::strlen(name) && std::memcmp(key.text, name, key.length) == 0;
}

// A region field; false when its numbers do not read.
bool Atlas_RegionField(SkeletonAtlasRegion* r, const AtlasLine& key, const AtlasLine& value)
{
    // Numbers land here first, so a line that fails to read leaves the region's fields untouched.
    int32_t n[4];
    if (Atlas_Key(key, "rotate")) {
        // Only "true" and "90" set the flag; other text clears it.
        r->rotate = (value.length == 4 && std::memcmp(value.text, "true", 4) == 0)
                    || (value.length == 2 && std::memcmp(value.text, "90", 2) == 0);
    } else if (Atlas_Key(key, "xy")) {
        if (!Atlas_Numbers(value.text, value.length, n, 2))
            return false;
        r->x = n[0], r->y = n[1];
    } else if (Atlas_Key(key, "size")) {
        if (!Atlas_Numbers(value.text, value.length, n, 2))
            return false;
        r->width = n[0], r->height = n[1];
    } else if (Atlas_Key(key, "bounds")) {
        if (!Atlas_Numbers(value.text, value.length, n, 4))
            return false;
        r->x = n[0], r->y = n[1], r->width = n[2], r->height = n[3];
    } else if (Atlas_Key(key, "orig")) {
        if (!Atlas_Numbers(value.text, value.length, n, 2))
            return false;
        r->originalWidth = n[0], r->originalHeight = n[1];
    } else if (Atlas_Key(key, "offset")) {
        if (!Atlas_Numbers(value.text, value.length, n, 2))
            return false;
        r->offsetX = n[0], r->offsetY = n[1];
    } else if (Atlas_Key(key, "offsets")) {
        if (!Atlas_Numbers(value.text, value.length, n, 4))
            return false;
        r->offsetX = n[0], r->offsetY = n[1], r->originalWidth = n[2], r->originalHeight = n[3];
    } else if (Atlas_Key(key, "index")) {
        if (!Atlas_Numbers(value.text, value.length, n, 1))
            return false;
        r->index = n[0];
    }
    // Unknown keys end here as well, so they are skipped and do not fail the whole atlas.
    return true;
}

// Splits "key: value"; false for a line without a colon.
bool Atlas_Split(const AtlasLine& line, AtlasLine* key, AtlasLine* value)
{
    // The first colon splits the line; later ones stay in the value.
    const char* colon = static_cast<const char*>(std::memchr(line.text, ':', line.length));
    if (!colon)
        return false;
    *key = AtlasLine{line.text, size_t(colon - line.text)};
    while (key->length > 0 && (key->text[key->length - 1] == ' ' || key->text[key->length - 1] == '\t'))
        key->length--;
    const char* v = colon + 1;
    const char* stop = line.text + line.length;
    while (v < stop && (*v == ' ' || *v == '\t'))
        v++;
    *value = AtlasLine{v, size_t(stop - v)};
    return true;
}

} // namespace

// Returns a new atlas to be released with SkeletonAtlas_Free, or null for empty text, text without
// a page, or a numeric field that does not read.
SkeletonAtlas* SkeletonAtlas_Read(const char* text, int64_t length, const char* directory, SkeletonPageHook hook,
    void* context)
{
    if (!text || length <= 0)
        return nullptr;
    const char* end = text + length;
    // Counts first, so the arrays are made once.
    int32_t pages = 0, regions = 0;
    AtlasLine line;
    bool inPage = false;
    // Must sort lines just as the filling pass does, since the array sizes rest on these counts:
    // the first line after a blank is a page name even if it holds a colon, and a later line
    // without a colon is a region name.
    for (const char* at = text; Atlas_NextLine(at, end, &line);) {
        if (line.length == 0)
            inPage = false;
        else if (!inPage)
            pages++, inPage = true;
        else if (!std::memchr(line.text, ':', line.length))
            regions++;
    }
    if (pages == 0)
        return nullptr;
    auto* atlas = SkeletonText_Array<SkeletonAtlas>(1);
    atlas->pages = SkeletonText_Array<SkeletonAtlasPage>(size_t(pages));
    atlas->regions = SkeletonText_Array<SkeletonAtlasRegion>(size_t(regions));
    SkeletonAtlasPage* page = nullptr;
    SkeletonAtlasRegion* region = nullptr;
    bool valid = true;
    for (const char* at = text; valid && Atlas_NextLine(at, end, &line);) {
        AtlasLine key, value;
        if (line.length == 0) {
            page = nullptr;
        } else if (!page) {
            page = &atlas->pages[atlas->pageCount++];
            page->name = SkeletonText_CopyN(line.text, line.length);
            page->texture = -1;
            // Until a region name appears, the fields that follow belong to the page. Without this
            // reset the new page's "size" would go to the previous page's last region.
            region = nullptr;
        } else if (!Atlas_Split(line, &key, &value)) {
            region = &atlas->regions[atlas->regionCount++];
            region->name = SkeletonText_CopyN(line.text, line.length);
            region->page = atlas->pageCount - 1;
            region->index = -1;
        } else if (region) {
            valid = Atlas_RegionField(region, key, value);
        } else if (Atlas_Key(key, "size")) {
            int32_t n[2];
            valid = Atlas_Numbers(value.text, value.length, n, 2);
            page->width = n[0], page->height = n[1];
        } else if (Atlas_Key(key, "format")) {
            SkeletonText_Replace(&page->format, value.text, value.length);
        } else if (Atlas_Key(key, "filter")) {
            SkeletonText_Replace(&page->filter, value.text, value.length);
        } else if (Atlas_Key(key, "repeat")) {
            SkeletonText_Replace(&page->repeat, value.text, value.length);
        }
    }
    // The counts rise as entries are taken, so freeing a half-read atlas reaches each name copied
    // so far.
    if (!valid) {
        SkeletonAtlas_Free(atlas);
        return nullptr;
    }
    for (int32_t i = 0; hook && i < atlas->pageCount; i++) {
        SkeletonAtlasPage* p = &atlas->pages[i];
        char path[1024];
        // No separator is put between directory and name, so the directory has to end in one. A
        // path too long for the buffer is cut.
        std::snprintf(path, sizeof path, "%s%s", directory ? directory : "", p->name);
        hook(p, path, context);
    }
    for (int32_t i = 0; i < atlas->regionCount; i++) {
        SkeletonAtlasRegion* r = &atlas->regions[i];
        // Without an original size the region counts as untrimmed and takes its own size.
        if (r->originalWidth == 0 && r->originalHeight == 0)
            r->originalWidth = r->width, r->originalHeight = r->height;
        const SkeletonAtlasPage& p = atlas->pages[r->page];
        // The pages array is not resized after this, so the pointer holds until the atlas is
        // freed.
        r->atlasPage = &p;
        // A page without a size divides by 1, which avoids a division by zero and leaves the UVs
        // in pixels.
        float w = p.width > 0 ? float(p.width) : 1.0f, h = p.height > 0 ? float(p.height) : 1.0f;
        // A rotated region lies on its side on the page, so width and height swap. On a 256×128
        // page, a rotated 32×16 region at 64, 32 covers 16×32 pixels: u 0.25, v 0.25, u2 0.3125,
        // v2 0.5.
        int32_t packedW = r->rotate ? r->height : r->width, packedH = r->rotate ? r->width : r->height;
        r->u = float(r->x) / w;
        r->v = float(r->y) / h;
        r->u2 = float(r->x + packedW) / w;
        r->v2 = float(r->y + packedH) / h;
    }
    return atlas;
}

void SkeletonAtlas_Free(SkeletonAtlas* atlas)
{
    if (!atlas)
        return;
    for (int32_t i = 0; i < atlas->pageCount; i++) {
        MemoryManager::Free(atlas->pages[i].name);
        MemoryManager::Free(atlas->pages[i].format);
        MemoryManager::Free(atlas->pages[i].filter);
        MemoryManager::Free(atlas->pages[i].repeat);
    }
    for (int32_t i = 0; i < atlas->regionCount; i++)
        MemoryManager::Free(atlas->regions[i].name);
    MemoryManager::Free(atlas->pages);
    MemoryManager::Free(atlas->regions);
    MemoryManager::Free(atlas);
}

// With duplicate names the first region wins; the index field is not consulted. Null for a null
// atlas, a null name or no match.
const SkeletonAtlasRegion* SkeletonAtlas_FindRegion(const SkeletonAtlas* atlas, const char* name)
{
    for (int32_t i = 0; atlas && name && i < atlas->regionCount; i++)
        if (std::strcmp(atlas->regions[i].name, name) == 0)
            return &atlas->regions[i];
    return nullptr;
}
