// The slots of a skeleton sprite under a point: the instance's own state (or a temporary one) posed, then
// each shown attachment's region, mesh or bounding box tested in draw order.
#include "draw/skeleton_slots_at_point.h"

#include <vector>

#include "data/ds_native.h"
#include "instance/instance.h"
#include "skeleton/skeleton_animation.h"
#include "skeleton/skeleton_pose.h"

// Poses a skeleton and fills the list with the names of the slots whose attachment covers (px,
// py). An instance's own state is changed in place, so an animation or skin chosen here stays set
// on it after the call. Without such a state a temporary one is made from the sprite, posed the
// same way and deleted at the end. A negative list index returns before anything is touched.
void SkeletonSprite_FindSlotsAtPoint(SkeletonSprite* sprite, CInstance* instance, const char* animation,
    const char* skin, int32_t list, const SkeletonPoseArgs& pose, float px, float py)
{
    if (list < 0)
        return;
    DsList_Clear(list);
    SkeletonPose_SetYDown(true);
    SkeletonInstance* own = instance ? instance->GetSkeletonInstance() : nullptr;
    SkeletonInstance* r = own;
    if (own) {
        // A null or unknown animation gives -1, so the own state goes on with what it was playing.
        int32_t a = animation ? SkeletonData_FindAnimation(r->data, animation) : -1;
        if (a >= 0)
            SkeletonInstance_StartAnimation(r, a);
        if (skin)
            SkeletonInstance_SetSkin(r, skin);
    } else {
        r = SkeletonState_NewInstance(sprite);
        if (r->skeleton) {
            // A temporary state has nothing playing yet, so null picks animation 0 when there is
            // one; an unknown name still gives -1 and starts none.
            int32_t a = animation ? SkeletonData_FindAnimation(r->data, animation) : (r->data->animationCount > 0 ? 0 : -1);
            if (a >= 0)
                SkeletonInstance_StartAnimation(r, a);
            SkeletonInstance_SetSkin(r, skin);
        }
    }
    if (r->skeleton) {
        SkeletonInstance_Update(r, instance, nullptr, pose.frame, pose.x, pose.y, pose.xScale, pose.yScale, pose.angle);
        // A released state gives a null k, which stops the loop before its first pass and leaves
        // the list empty.
        const SkeletonPose* k = r->released ? nullptr : r->skeleton;
        std::vector<int32_t> hits;
        for (int32_t d = 0; k && d < r->data->slotCount; d++) {
            // d is a place in the draw order, not a slot index. With drawOrder {2, 0, 1} and hits
            // on slots 2 and 1, hits becomes {2, 1} and the list gets slot 1's name first.
            int32_t slot = k->drawOrder[d];
            const SkeletonAttachment* at = k->slots[slot].attachment;
            bool hit = at && ((at->kind == SKELETON_ATTACHMENT_REGION && SkeletonInstance_RegionContainsPoint(k, slot, px, py))
                                 || (at->kind == SKELETON_ATTACHMENT_MESH && at->triangles
                                     && SkeletonInstance_MeshContainsPoint(k, slot, px, py))
                                 || (at->kind == SKELETON_ATTACHMENT_BOUNDINGBOX
                                     && SkeletonInstance_BoxContainsPoint(k, slot, px, py)));
            if (hit)
                hits.push_back(slot);
        }
        for (size_t i = hits.size(); i-- > 0;)
            DsList_AddString(list, r->data->slots[hits[i]].name);
    }
    // Only the temporary state is deleted; the instance keeps its own.
    if (!own)
        SkeletonInstance_Delete(r);
}
