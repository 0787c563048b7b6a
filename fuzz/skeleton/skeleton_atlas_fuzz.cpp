// Fuzz target over atlas texts: the input read with a page hook that records each page; a read atlas
// has its regions looked up by name. A refused text is fine; a crash, a leak or a sanitizer finding
// is not.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "skeleton/skeleton_data.h"

namespace {

void Page(SkeletonAtlasPage* page, const char* path, void* context)
{
    *static_cast<size_t*>(context) += std::strlen(path) + std::strlen(page->name);
    page->texture = 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    if (size > (1 << 16))
        return 0;
    size_t seen = 0;
    SkeletonAtlas* atlas = SkeletonAtlas_Read(reinterpret_cast<const char*>(bytes), int64_t(size), "dir/", Page, &seen);
    for (int32_t i = 0; atlas && i < atlas->regionCount; i++)
        if (SkeletonAtlas_FindRegion(atlas, atlas->regions[i].name) == nullptr || atlas->regions[i].page >= atlas->pageCount)
            __builtin_trap();
    SkeletonAtlas_Free(atlas);
    return 0;
}
