// The skeleton behind a skeleton sprite.
#include "skeleton/skeleton_sprite.h"

#include "core/memory_manager.h"
#include "skeleton/skeleton_errors.h"

// least real: holds the atlas, the JSON reader and the skeleton data of the skeleton runtime.
struct CSkeletonSprite {
    bool valid;
};

static constexpr const char* SKELETON_MISSING = "the skeleton runtime is not built into this runner";

CSkeletonSprite* SkeletonSprite_Create()
{
    return static_cast<CSkeletonSprite*>(MemoryManager::Alloc(sizeof(CSkeletonSprite), __FILE__, __LINE__, true));
}

// least real: unscrambles the texts, loads the atlas with its page and then the JSON.
bool SkeletonSprite_LoadSinglePage(CSkeletonSprite* skeleton, const uint8_t*, int32_t, int32_t, int32_t, int32_t,
    int32_t)
{
    skeleton->valid = false;
    Skeleton_NoteError(SKELETON_MISSING);
    return false;
}

// least real: as SkeletonSprite_LoadSinglePage, with several atlas pages.
bool SkeletonSprite_LoadPages(CSkeletonSprite* skeleton, const uint8_t*, int32_t, int32_t, int32_t)
{
    skeleton->valid = false;
    Skeleton_NoteError(SKELETON_MISSING);
    return false;
}

bool SkeletonSprite_IsValid(const CSkeletonSprite* skeleton)
{
    return skeleton && skeleton->valid;
}

void SkeletonSprite_Free(CSkeletonSprite* skeleton)
{
    MemoryManager::Free(skeleton);
}

// least real: draws the skeleton's pose at the frame.
void SkeletonSprite_Draw(CSkeletonSprite*, uint32_t, float, float, float, float, float, float, float) {}

// least real: the first animation's duration from the skeleton data.
float SkeletonSprite_FirstAnimationDuration(const CSkeletonSprite*)
{
    return 0.0f;
}

// least real: the number of atlas pages the skeleton runtime loaded, each with a texture page of its own.
int32_t SkeletonSprite_GetAtlasPageCount(const CSkeletonSprite*)
{
    return 0;
}

// least real: the texture page id the skeleton runtime made for the atlas page.
int32_t SkeletonSprite_GetAtlasPageTexture(const CSkeletonSprite*, int32_t)
{
    return -1;
}

// least real: reads the atlas and JSON files beside the path.
bool SkeletonSprite_LoadFromPath(CSkeletonSprite*, const char*)
{
    return false;
}
