// Slots and attachments of an instance's skeleton: showing attachments from skins or custom ones, custom
// region attachments and their copies, slot colours and the slot list.
#include <cmath>
#include <cstring>

#include "core/memory_manager.h"
#include "data/ds_native.h"
#include "skeleton/skeleton_animation.h"
#include "skeleton/skeleton_data.h"
#include "skeleton/skeleton_pose.h"
#include "skeleton/skeleton_text.h"

// Shows, makes and recolours what the slots of one skeleton instance display. The calls that take
// a slot name first turn it into an index through one helper, which gives −1 for a null instance
// or one without a skeleton, so they test the sign before touching the pose. Custom attachments
// sit in two parallel arrays on the instance, each beside the atlas its region points into, and
// the two arrays must grow together. Colours and attachments are written straight into the pose's
// slots, so putting the slots back to setup undoes them.
static int32_t SkeletonInstance_Slot(const SkeletonInstance* r, const char* slot)
{
    return r && r->skeleton ? SkeletonData_FindSlot(r->data, slot) : -1;
}

// The first match wins: the current skin, then the other skins in data order, then the custom
// attachments. A custom attachment that shares its name with a skin's one for this slot is
// therefore reached only with customOnly. A null name empties the slot and counts as success; a
// name found nowhere leaves the slot as it was and gives false.
bool SkeletonInstance_SetAttachment(SkeletonInstance* r, const char* slotName, const char* name, bool customOnly)
{
    int32_t slot = SkeletonInstance_Slot(r, slotName);
    if (slot < 0)
        return false;
    if (!name) {
        SkeletonPose_SetAttachment(r->skeleton, slot, nullptr);
        return true;
    }
    const SkeletonData* d = r->data;
    int32_t current = r->skeleton->skin;
    if (!customOnly) {
        // A skin of −1 means none, so the sign is tested before it is used as an index.
        const SkeletonAttachment* found = current >= 0 ? SkeletonSkin_Find(&d->skins[current], slot, name) : nullptr;
        for (int32_t k = 0; !found && k < d->skinCount; k++)
            if (k != current)
                found = SkeletonSkin_Find(&d->skins[k], slot, name);
        if (found) {
            SkeletonPose_SetAttachment(r->skeleton, slot, found);
            return true;
        }
    }
    // Custom attachments are not tied to a slot: the name alone decides, compared with case, and
    // any slot can show one.
    for (int32_t i = 0; i < r->customCount; i++)
        if (std::strcmp(r->customAttachments[i]->name, name) == 0) {
            SkeletonPose_SetAttachment(r->skeleton, slot, r->customAttachments[i]);
            return true;
        }
    return false;
}

// An unknown slot and a slot that shows nothing both give the empty string. Otherwise the result
// is the attachment's own name, not a copy.
const char* SkeletonInstance_GetAttachmentName(const SkeletonInstance* r, const char* slotName)
{
    int32_t slot = SkeletonInstance_Slot(r, slotName);
    const SkeletonAttachment* at = slot >= 0 ? r->skeleton->slots[slot].attachment : nullptr;
    return at ? at->name : "";
}

// Only tells whether the name could be found: what comes back is the caller's own pointer, not the
// stored name. The custom attachments are tried even when the slot is unknown.
const char* SkeletonInstance_FindAttachment(const SkeletonInstance* r, const char* slotName, const char* name)
{
    int32_t slot = SkeletonInstance_Slot(r, slotName);
    // The slot test comes first because a valid slot implies a non-null r, which r->data relies
    // on.
    for (int32_t k = 0; slot >= 0 && name && k < r->data->skinCount; k++)
        if (SkeletonSkin_Find(&r->data->skins[k], slot, name))
            return name;
    for (int32_t i = 0; r && name && i < r->customCount; i++)
        if (std::strcmp(r->customAttachments[i]->name, name) == 0)
            return name;
    return nullptr;
}

// Stores both pointers as they are and returns the new count, so the new attachment sits at the
// result minus one. The arrays are replaced on each call: a pointer to them kept from before is
// stale, while the attachments themselves do not move.
int32_t SkeletonInstance_AddCustomAttachment(SkeletonInstance* r, SkeletonAttachment* attachment, SkeletonAtlas* atlas)
{
    int32_t n = r->customCount + 1;
    auto* attachments = SkeletonText_Array<SkeletonAttachment*>(size_t(n));
    auto* atlases = SkeletonText_Array<SkeletonAtlas*>(size_t(n));
    // Skipped for the first attachment, when the old arrays may be null, which memcpy does not
    // accept even for zero bytes.
    if (r->customCount) {
        std::memcpy(attachments, r->customAttachments, sizeof(SkeletonAttachment*) * size_t(r->customCount));
        std::memcpy(atlases, r->customAtlases, sizeof(SkeletonAtlas*) * size_t(r->customCount));
    }
    MemoryManager::Free(r->customAttachments);
    MemoryManager::Free(r->customAtlases);
    attachments[r->customCount] = attachment;
    atlases[r->customCount] = atlas;
    r->customAttachments = attachments;
    r->customAtlases = atlases;
    return r->customCount = n;
}

// Wraps the texture in an atlas of one page and one region, then hangs a region attachment on it.
// The rectangle is read as u, v, u2, v2 and the colour as four floats, so both must be given. A
// name already in use is accepted, but lookups keep finding the older attachment.
bool SkeletonInstance_AddRegionAttachment(SkeletonInstance* r, const char* name, const char* pageName, int32_t texture,
    int32_t pageWidth, int32_t pageHeight, float width, float height, const float* rectangle, float x, float y,
    float xScale, float yScale, float rotation, const float* colour)
{
    if (!r || !r->skeleton || !name)
        return false;
    auto* atlas = SkeletonText_Array<SkeletonAtlas>(1);
    atlas->pageCount = 1;
    atlas->pages = SkeletonText_Array<SkeletonAtlasPage>(1);
    atlas->pages[0].name = SkeletonText_Copy(pageName ? pageName : "");
    atlas->pages[0].texture = texture;
    atlas->pages[0].width = pageWidth;
    atlas->pages[0].height = pageHeight;
    atlas->regionCount = 1;
    atlas->regions = SkeletonText_Array<SkeletonAtlasRegion>(1);
    SkeletonAtlasRegion& region = atlas->regions[0];
    region.name = SkeletonText_Copy(name);
    // Sizes are cut to whole pixels, 63.9 becoming 63, and the attachment below takes the cut size
    // from the region rather than the arguments.
    region.width = region.originalWidth = int32_t(width);
    region.height = region.originalHeight = int32_t(height);
    region.u = rectangle[0], region.v = rectangle[1], region.u2 = rectangle[2], region.v2 = rectangle[3];
    region.index = 0;
    // The region points into this atlas and the attachment into the region, so the atlas must live
    // as long as the attachment; that is why both are handed over together.
    region.atlasPage = &atlas->pages[0];
    SkeletonAttachment* at = SkeletonAttachment_New(SKELETON_ATTACHMENT_REGION, name, name);
    at->region = &atlas->regions[0];
    at->width = float(region.width), at->height = float(region.height);
    at->x = x, at->y = y, at->scaleX = xScale, at->scaleY = yScale, at->rotation = rotation;
    std::memcpy(at->colour, colour, sizeof at->colour);
    // Comes after region, size, scale and rotation are set, since the attachment is all it has to
    // work from.
    SkeletonAttachment_UpdateRegion(at);
    SkeletonInstance_AddCustomAttachment(r, at, atlas);
    return true;
}

// Copies by building anew from the source's values, so the copy gets its own atlas and shares just
// the texture id. It reads region 0 and page 0, which fits the atlases made above; kinds other
// than region are refused.
bool SkeletonInstance_CopyCustomAttachment(SkeletonInstance* r, const SkeletonAttachment* at, const SkeletonAtlas* atlas)
{
    if (!at || at->kind != SKELETON_ATTACHMENT_REGION || !atlas || atlas->regionCount < 1 || atlas->pageCount < 1)
        return false;
    const SkeletonAtlasRegion& region = atlas->regions[0];
    float rectangle[4] = {region.u, region.v, region.u2, region.v2};
    // The source's page size, which it read from the texture when it was made.
    return SkeletonInstance_AddRegionAttachment(r, at->name, atlas->pages[0].name, atlas->pages[0].texture,
        atlas->pages[0].width, atlas->pages[0].height, float(region.width), float(region.height), rectangle, at->x,
        at->y, at->scaleX, at->scaleY, at->rotation, at->colour);
}

// The lowest byte is channel 0: 0x0080FF gives 1.0, about 0.502 and 0. The top byte is ignored and
// the slot's alpha stays as it was.
void SkeletonInstance_SetSlotColour(SkeletonInstance* r, const char* slotName, uint32_t colour)
{
    int32_t slot = SkeletonInstance_Slot(r, slotName);
    if (slot < 0)
        return;
    float* c = r->skeleton->slots[slot].colour;
    c[0] = float(colour & 0xFF) / 255.0f;
    c[1] = float(colour >> 8 & 0xFF) / 255.0f;
    c[2] = float(colour >> 16 & 0xFF) / 255.0f;
}

void SkeletonInstance_SetSlotAlpha(SkeletonInstance* r, const char* slotName, float alpha)
{
    int32_t slot = SkeletonInstance_Slot(r, slotName);
    if (slot >= 0)
        r->skeleton->slots[slot].colour[3] = alpha;
}

// Truncates rather than rounds, 0.5 giving 127. The clamp keeps a channel within its eight bits:
// 1.5 would become 382 and spill into the next channel when the bytes are joined.
static uint32_t SkeletonInstance_Byte(float v)
{
    v = v < 0 ? 0 : v > 1 ? 1 : v;
    return uint32_t(v * 255.0f);
}

// The top byte is fixed at 0xFF and does not carry the slot's alpha, which has its own getter. An
// unknown slot reads as opaque white.
uint32_t SkeletonInstance_GetSlotColour(const SkeletonInstance* r, const char* slotName)
{
    int32_t slot = SkeletonInstance_Slot(r, slotName);
    if (slot < 0)
        return 0xFFFFFFFFu;
    const float* c = r->skeleton->slots[slot].colour;
    return SkeletonInstance_Byte(c[0]) | SkeletonInstance_Byte(c[1]) << 8 | SkeletonInstance_Byte(c[2]) << 16
           | 0xFF000000u;
}

float SkeletonInstance_GetSlotAlpha(const SkeletonInstance* r, const char* slotName)
{
    int32_t slot = SkeletonInstance_Slot(r, slotName);
    return slot >= 0 ? r->skeleton->slots[slot].colour[3] : 1.0f;
}

void SkeletonInstance_SetCollisionDraw(SkeletonInstance* r, bool on)
{
    if (r)
        r->drawCollision = on;
}

// Names and bones come from the shared data, but the attachment is the one the pose shows now,
// unlike SkeletonSprite_ListSlotData, which gives the setup one.
void SkeletonInstance_ListSlotData(const SkeletonInstance* r, int32_t list)
{
    for (int32_t i = 0; r && r->skeleton && i < r->data->slotCount; i++) {
        const SkeletonSlotData& slot = r->data->slots[i];
        const SkeletonAttachment* at = r->skeleton->slots[i].attachment;
        // Each key is followed by a number and a text; here the text carries the value and the
        // number stays 0.
        int32_t map = CreateDsMap(3, "name", 0.0, slot.name, "bone", 0.0, slot.bone, "attachment", 0.0,
            at ? at->name : "(none)");
        DsList_AddReal(list, double(map));
    }
}
