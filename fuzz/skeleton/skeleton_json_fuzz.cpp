// Fuzz target over skeleton JSON: the input read against a small atlas; a skeleton that reads is posed
// with every animation (mixed, advanced past loop ends, its events raised) and every attachment's
// world vertices computed. A refused text is fine; a crash, a leak or a sanitizer finding is not.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "skeleton/skeleton_data.h"
#include "skeleton/skeleton_pose.h"

namespace {

// One page with two regions that input skins can name. The leading newline is part of the text;
// the terminating null is not, hence the size minus one at the read.
const char ATLAS[] = "\nhero.png\nsize: 64,32\ntorso\n  xy: 2, 4\n  size: 20, 10\ncloth\n  rotate: true\n  xy: 30, 0\n"
                     "  size: 8, 16\n";

// Measuring the name walks it to its terminator, so a sanitizer sees a dangling or unterminated
// string. Pose points rendererObject at the counter.
void CountEvent(SkeletonAnimState* state, int32_t, int32_t, const SkeletonEvent* event)
{
    if (event && event->data && event->data->name)
        (*static_cast<size_t*>(state->rendererObject)) += std::strlen(event->data->name);
}

void Pose(const SkeletonData* data)
{
    SkeletonPose* pose = SkeletonPose_Create(data);
    SkeletonAnimState* state = SkeletonAnimState_Create(data);
    size_t events = 0;
    state->listener = CountEvent;
    state->rendererObject = &events;
    for (int32_t a = 0; a + 1 < data->animationCount; a++)
        SkeletonAnimState_SetMix(state, a, a + 1, 0.1f);
    std::vector<float> vertices;
    for (int32_t a = 0; a < data->animationCount; a++) {
        // Tracks 0 and 1 take turns, so from the second animation on two tracks are applied to the
        // same pose.
        SkeletonAnimState_SetAnimation(state, a % 2, a, true);
        // The deltas cover standing still, small and large steps, and a step back: the sum climbs
        // to 1.75 and ends at 1.55.
        for (float delta : {0.0f, 0.05f, 0.4f, 1.3f, -0.2f}) {
            SkeletonAnimState_Update(state, delta);
            SkeletonAnimState_Apply(state, pose);
            SkeletonPose_SetYDown(a % 2 == 1);
            SkeletonPose_UpdateWorldTransform(pose);
        }
    }
    for (int32_t k = 0; k < data->skinCount; k++) {
        // The skin is set before the slots are reset, so that the reset picks up attachments from
        // the new skin.
        SkeletonPose_SetSkin(pose, data->skins[k].name);
        SkeletonPose_SetSlotsToSetup(pose);
        for (int32_t i = 0; i < data->skins[k].attachmentCount; i++) {
            const SkeletonSkinEntry& e = data->skins[k].attachments[i];
            // The extra eight floats hold a region's four corners, two floats each, even if
            // worldVerticesLength is 0.
            vertices.assign(size_t(e.attachment->worldVerticesLength) + 8, 0.0f);
            if (e.attachment->kind == SKELETON_ATTACHMENT_REGION)
                SkeletonPose_RegionWorldVertices(pose, e.slot, e.attachment, vertices.data());
            else if (e.attachment->vertices)
                SkeletonPose_VertexWorldVertices(pose, e.slot, e.attachment, vertices.data());
        }
    }
    // The setting takes no pose and outlives this one, so it is put back to keep an input's result
    // independent of the one before.
    SkeletonPose_SetYDown(false);
    SkeletonAnimState_Free(state);
    SkeletonPose_Free(pose);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    if (size > (1 << 16))
        return 0;
    // The atlas is built anew for each input and freed after the skeleton data that was read
    // against it.
    SkeletonAtlas* atlas = SkeletonAtlas_Read(ATLAS, int64_t(sizeof ATLAS - 1), "", nullptr, nullptr);
    char error[256];
    SkeletonData* data = SkeletonData_Read(reinterpret_cast<const char*>(bytes), int64_t(size), atlas, error);
    if (data)
        Pose(data);
    SkeletonData_Free(data);
    SkeletonAtlas_Free(atlas);
    return 0;
}
