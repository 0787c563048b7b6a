// The runtime skeleton: setup pose, skins and attachments, world transforms and world vertices.
#include "skeleton/skeleton_pose.h"

#include <cmath>
#include <cstring>

#include "core/memory_manager.h"
#include "skeleton/skeleton_text.h"

namespace {

bool s_YDown = false;

constexpr double SKELETON_DEGREES = M_PI / 180.0;

} // namespace

void SkeletonPose_SetYDown(bool on)
{
    s_YDown = on;
}

bool SkeletonPose_YDown()
{
    return s_YDown;
}

SkeletonPose* SkeletonPose_Create(const SkeletonData* data)
{
    if (!data)
        return nullptr;
    auto* pose = SkeletonText_Array<SkeletonPose>(1);
    pose->data = data;
    pose->bones = SkeletonText_Array<SkeletonBone>(size_t(data->boneCount));
    pose->slots = SkeletonText_Array<SkeletonSlot>(size_t(data->slotCount));
    pose->drawOrder = SkeletonText_Array<int32_t>(size_t(data->slotCount));
    pose->skin = -1;
    pose->scaleX = pose->scaleY = 1.0f;
    for (float& c : pose->colour)
        c = 1.0f;
    SkeletonPose_SetBonesToSetup(pose);
    SkeletonPose_SetSlotsToSetup(pose);
    SkeletonPose_UpdateWorldTransform(pose);
    return pose;
}

void SkeletonPose_Free(SkeletonPose* pose)
{
    if (!pose)
        return;
    for (int32_t i = 0; i < pose->data->slotCount; i++)
        MemoryManager::Free(pose->slots[i].deform);
    MemoryManager::Free(pose->bones);
    MemoryManager::Free(pose->slots);
    MemoryManager::Free(pose->drawOrder);
    MemoryManager::Free(pose);
}

void SkeletonPose_SetBonesToSetup(SkeletonPose* pose)
{
    for (int32_t i = 0; i < pose->data->boneCount; i++) {
        const SkeletonBoneData& d = pose->data->bones[i];
        SkeletonBone& b = pose->bones[i];
        b.x = d.x, b.y = d.y, b.rotation = d.rotation, b.scaleX = d.scaleX, b.scaleY = d.scaleY;
        b.shearX = d.shearX, b.shearY = d.shearY;
    }
}

void SkeletonPose_SetSlotsToSetup(SkeletonPose* pose)
{
    const SkeletonData* data = pose->data;
    for (int32_t i = 0; i < data->slotCount; i++) {
        const SkeletonSlotData& d = data->slots[i];
        SkeletonSlot& s = pose->slots[i];
        std::memcpy(s.colour, d.colour, sizeof s.colour);
        if (d.hasDark)
            std::memcpy(s.dark, d.dark, sizeof s.dark);
        else
            s.dark[0] = s.dark[1] = s.dark[2] = s.dark[3] = 0.0f;
        SkeletonPose_SetAttachment(pose, i, d.attachment ? SkeletonPose_GetAttachment(pose, i, d.attachment) : nullptr);
        pose->drawOrder[i] = i;
    }
}

bool SkeletonPose_SetSkin(SkeletonPose* pose, const char* name)
{
    if (!name) {
        pose->skin = -1;
        return true;
    }
    int32_t skin = SkeletonData_FindSkin(pose->data, name);
    if (skin < 0)
        return false;
    pose->skin = skin;
    return true;
}

const SkeletonAttachment* SkeletonPose_GetAttachment(const SkeletonPose* pose, int32_t slot, const char* name)
{
    const SkeletonData* data = pose->data;
    if (pose->skin >= 0)
        if (const SkeletonAttachment* at = SkeletonSkin_Find(&data->skins[pose->skin], slot, name))
            return at;
    return data->defaultSkin >= 0 ? SkeletonSkin_Find(&data->skins[data->defaultSkin], slot, name) : nullptr;
}

void SkeletonPose_SetAttachment(SkeletonPose* pose, int32_t slot, const SkeletonAttachment* attachment)
{
    SkeletonSlot& s = pose->slots[slot];
    if (s.attachment != attachment)
        s.deformCount = 0;  // a deform belongs to the attachment it was keyed for
    s.attachment = attachment;
}

static inline void Bone_LocalMatrix(const SkeletonBone* bone, float* a, float* b, float* c, float* d)
{
    float rx = (bone->rotation + bone->shearX) * float(SKELETON_DEGREES);
    float cx = std::cos(rx), sx = std::sin(rx);
    float cy = -sx, sy = cx;  // the y axis a quarter turn on, unless sheared
    if (bone->shearY != bone->shearX) {
        float ry = (bone->rotation + 90.0f + bone->shearY) * float(SKELETON_DEGREES);
        cy = std::cos(ry), sy = std::sin(ry);
    }
    *a = cx * bone->scaleX;
    *b = cy * bone->scaleY;
    *c = sx * bone->scaleX;
    *d = sy * bone->scaleY;
}

void SkeletonBone_LocalMatrix(const SkeletonBone* bone, float* a, float* b, float* c, float* d)
{
    Bone_LocalMatrix(bone, a, b, c, d);
}

void SkeletonPose_UpdateWorldTransform(SkeletonPose* pose)
{
    const SkeletonData* data = pose->data;
    float sx = pose->scaleX, sy = s_YDown ? -pose->scaleY : pose->scaleY;
    for (int32_t i = 0; i < data->boneCount; i++) {
        SkeletonBone& bone = pose->bones[i];
        bone.appliedRotation = bone.rotation;
        float la, lb, lc, ld;
        Bone_LocalMatrix(&bone, &la, &lb, &lc, &ld);
        int32_t p = data->bones[i].parent;
        if (p < 0) {
            bone.a = la * sx, bone.b = lb * sx, bone.c = lc * sy, bone.d = ld * sy;
            bone.worldX = bone.x * sx + pose->x;
            bone.worldY = bone.y * sy + pose->y;
        } else {
            const SkeletonBone& parent = pose->bones[p];
            bone.a = parent.a * la + parent.b * lc;
            bone.b = parent.a * lb + parent.b * ld;
            bone.c = parent.c * la + parent.d * lc;
            bone.d = parent.c * lb + parent.d * ld;
            bone.worldX = parent.a * bone.x + parent.b * bone.y + parent.worldX;
            bone.worldY = parent.c * bone.x + parent.d * bone.y + parent.worldY;
        }
    }
}

void SkeletonPose_RegionWorldVertices(const SkeletonPose* pose, int32_t slot, const SkeletonAttachment* at, float* out)
{
    const SkeletonBone& b = pose->bones[pose->data->slots[slot].boneIndex];
    for (int i = 0; i < 8; i += 2) {
        float x = at->offset[i], y = at->offset[i + 1];
        out[i] = b.a * x + b.b * y + b.worldX;
        out[i + 1] = b.c * x + b.d * y + b.worldY;
    }
}

void SkeletonPose_VertexWorldVertices(const SkeletonPose* pose, int32_t slot, const SkeletonAttachment* at, float* out)
{
    const SkeletonSlot& s = pose->slots[slot];
    const float* deform = s.attachment == at && s.deformCount > 0 ? s.deform : nullptr;
    int32_t count = at->worldVerticesLength / 2;
    if (!at->bones) {
        const SkeletonBone& b = pose->bones[pose->data->slots[slot].boneIndex];
        const float* v = deform && s.deformCount >= at->vertexCount ? deform : at->vertices;
        for (int32_t i = 0; i < count && 2 * i + 1 < at->vertexCount; i++) {
            float x = v[2 * i], y = v[2 * i + 1];
            out[2 * i] = b.a * x + b.b * y + b.worldX;
            out[2 * i + 1] = b.c * x + b.d * y + b.worldY;
        }
        return;
    }
    int32_t bi = 0, vi = 0, fi = 0;
    for (int32_t i = 0; i < count && bi < at->boneCount; i++) {
        float wx = 0, wy = 0;
        int32_t n = at->bones[bi++];
        for (int32_t k = 0; k < n && bi < at->boneCount && vi + 2 < at->vertexCount; k++, bi++, vi += 3, fi += 2) {
            const SkeletonBone& b = pose->bones[at->bones[bi]];
            float x = at->vertices[vi], y = at->vertices[vi + 1], weight = at->vertices[vi + 2];
            if (deform && fi + 1 < s.deformCount)
                x += deform[fi], y += deform[fi + 1];
            wx += (b.a * x + b.b * y + b.worldX) * weight;
            wy += (b.c * x + b.d * y + b.worldY) * weight;
        }
        out[2 * i] = wx;
        out[2 * i + 1] = wy;
    }
}
