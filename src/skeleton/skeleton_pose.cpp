// The runtime skeleton: setup pose, skins and attachments, world transforms and world vertices.
#include "skeleton/skeleton_pose.h"

#include <cmath>
#include <cstring>

#include "core/memory_manager.h"
#include "skeleton/skeleton_text.h"

namespace {

// Shared by all poses. It flips the sign of the skeleton's y scale while bones are posed, so a
// change reaches world matrices only at the next world transform.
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

// Sizes the arrays from data, applies the setup pose and runs one world transform, so the bones
// can be read on return. The pose keeps the data pointer and must be freed before the data, since
// freeing it reads the slot count there.
SkeletonPose* SkeletonPose_Create(const SkeletonData* data)
{
    if (!data)
        return nullptr;
    auto* pose = SkeletonText_Array<SkeletonPose>(1);
    pose->data = data;
    pose->bones = SkeletonText_Array<SkeletonBone>(size_t(data->boneCount));
    pose->slots = SkeletonText_Array<SkeletonSlot>(size_t(data->slotCount));
    pose->drawOrder = SkeletonText_Array<int32_t>(size_t(data->slotCount));
    pose->constraints = SkeletonText_Array<SkeletonConstraint>(size_t(data->constraintCount));
    // Set before the slot setup, which looks attachments up through this index; 0 would name a
    // real skin.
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
    // Each slot owns its deform buffer, so these go before the array that points to them.
    for (int32_t i = 0; i < pose->data->slotCount; i++)
        MemoryManager::Free(pose->slots[i].deform);
    MemoryManager::Free(pose->bones);
    MemoryManager::Free(pose->slots);
    MemoryManager::Free(pose->drawOrder);
    MemoryManager::Free(pose->constraints);
    MemoryManager::Free(pose->scratch);
    MemoryManager::Free(pose);
}

// Writes local values only; world matrices stay as they were until the next world transform.
// Constraint mixes are reset here too, not with the slots.
void SkeletonPose_SetBonesToSetup(SkeletonPose* pose)
{
    for (int32_t i = 0; i < pose->data->boneCount; i++) {
        const SkeletonBoneData& d = pose->data->bones[i];
        SkeletonBone& b = pose->bones[i];
        b.x = d.x, b.y = d.y, b.rotation = d.rotation, b.scaleX = d.scaleX, b.scaleY = d.scaleY;
        b.shearX = d.shearX, b.shearY = d.shearY;
    }
    for (int32_t i = 0; i < pose->data->constraintCount; i++) {
        const SkeletonConstraintData& d = pose->data->constraints[i];
        SkeletonConstraint& c = pose->constraints[i];
        std::memcpy(c.values, d.values, sizeof c.values);
        c.bendDirection = d.bendDirection;
        c.compress = d.compress;
        c.stretch = d.stretch;
    }
}

// Attachment names are resolved through the skin in force now, so choose the skin before calling
// this.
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

// Only the index changes: slots keep showing their present attachments until these are set again.
// Null drops the skin, and an unknown name returns false with the old skin kept.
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

// The chosen skin is searched first and the default skin second, so a skin need hold only what
// differs from the default. Null when neither has the name for this slot.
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
    // A zero count makes the vertex code ignore the deform; the buffer itself stays allocated.
    if (s.attachment != attachment)
        s.deformCount = 0;  // a deform belongs to the attachment it was keyed for
    s.attachment = attachment;
}

// The x axis lands in a and c, the y axis in b and d. Rotation 90 with scales 2 and 1 and no shear
// gives a 0, b −1, c 2, d 0, so the local point (1, 0) goes to (0, 2).
static inline void Pose_LocalMatrix(float rotation, float scaleX, float scaleY, float shearX, float shearY, float* a,
    float* b, float* c, float* d)
{
    float rx = (rotation + shearX) * float(SKELETON_DEGREES);
    float cx = std::cos(rx), sx = std::sin(rx);
    float cy = -sx, sy = cx;  // the y axis a quarter turn on, unless sheared
    // Equal shears turn both axes by the same angle and leave them square, so the second sine and
    // cosine are needed only when they differ.
    if (shearY != shearX) {
        float ry = (rotation + 90.0f + shearY) * float(SKELETON_DEGREES);
        cy = std::cos(ry), sy = std::sin(ry);
    }
    *a = cx * scaleX;
    *b = cy * scaleY;
    *c = sx * scaleX;
    *d = sy * scaleY;
}

// Fills m with a, b, c, d, then the world x and y. For a root the skeleton's own scale and
// position act as the parent; the root branch of SkeletonPose_UpdateBone builds the same matrix
// and must stay in step with this one.
void SkeletonPose_ParentMatrix(const SkeletonPose* pose, int32_t bone, float* m)
{
    int32_t p = pose->data->bones[bone].parent;
    if (p < 0) {
        m[0] = pose->scaleX, m[1] = 0, m[2] = 0, m[3] = s_YDown ? -pose->scaleY : pose->scaleY;
        m[4] = pose->x, m[5] = pose->y;
        return;
    }
    const SkeletonBone& parent = pose->bones[p];
    m[0] = parent.a, m[1] = parent.b, m[2] = parent.c, m[3] = parent.d, m[4] = parent.worldX, m[5] = parent.worldY;
}

// Poses a bone from the values passed in, which may differ from its own local ones; those are left
// untouched and the passed ones kept as applied. The parent must already be posed, as its world
// matrix is read here.
void SkeletonPose_UpdateBone(SkeletonPose* pose, int32_t index, float x, float y, float rotation, float scaleX,
    float scaleY, float shearX, float shearY)
{
    SkeletonBone& bone = pose->bones[index];
    bone.appliedX = x, bone.appliedY = y, bone.appliedRotation = rotation;
    bone.appliedScaleX = scaleX, bone.appliedScaleY = scaleY, bone.appliedShearX = shearX, bone.appliedShearY = shearY;
    bone.appliedValid = true;
    // The parent's matrix read straight from its record: this runs once per bone per frame.
    const SkeletonBoneData& data = pose->data->bones[index];
    float pa, pb, pc, pd, px, py;
    int32_t mode = data.transformMode;
    if (data.parent < 0) {
        pa = pose->scaleX, pb = 0, pc = 0, pd = s_YDown ? -pose->scaleY : pose->scaleY, px = pose->x, py = pose->y;
        // A root has no parent bone whose rotation or scale could be dropped, so its own mode is
        // ignored.
        mode = SKELETON_TRANSFORM_NORMAL;
    } else {
        const SkeletonBone& parent = pose->bones[data.parent];
        pa = parent.a, pb = parent.b, pc = parent.c, pd = parent.d, px = parent.worldX, py = parent.worldY;
    }
    // The origin goes through the full parent matrix in every mode; the mode affects only the
    // axes.
    bone.worldX = pa * x + pb * y + px;
    bone.worldY = pc * x + pd * y + py;
    const float degrees = float(SKELETON_DEGREES);
    if (mode == SKELETON_TRANSFORM_NORMAL) {
        float la, lb, lc, ld;
        Pose_LocalMatrix(rotation, scaleX, scaleY, shearX, shearY, &la, &lb, &lc, &ld);
        bone.a = pa * la + pb * lc;
        bone.b = pa * lb + pb * ld;
        bone.c = pc * la + pd * lc;
        bone.d = pc * lb + pd * ld;
        return;
    }
    // The skeleton's own scale (y-down folded in) is taken out of the parent and put back at the end.
    float skX = pose->scaleX, skY = s_YDown ? -pose->scaleY : pose->scaleY;
    float a, b, c, d;
    if (mode == SKELETON_TRANSFORM_ONLY_TRANSLATION) {
        float rx = (rotation + shearX) * degrees, ry = (rotation + 90 + shearY) * degrees;
        a = std::cos(rx) * scaleX, b = std::cos(ry) * scaleY, c = std::sin(rx) * scaleX, d = std::sin(ry) * scaleY;
    } else if (mode == SKELETON_TRANSFORM_NO_ROTATION_OR_REFLECTION) {
        // The parent's scale without its rotation: its x axis turned back to the skeleton's x axis.
        float s = pa * pa + pc * pc, prx;
        if (s > 0.0001f) {
            // With skeleton scales of 1, a parent turned 90 and scaled 2 by 3 has pa 0, pb −3, pc
            // 2, pd 0: s is 6 ÷ 4 = 1.5, pb becomes 3, pd 0 and prx 90. An unrotated, unscaled
            // child then gets a 3, b 0, c 0, d 2: upright, yet stretched along the world axes as
            // the parent stretches.
            s = std::fabs(pa * pd - pb * pc) / s;
            pa /= skX, pc /= skY;
            pb = pc * s, pd = pa * s;
            prx = std::atan2(pc, pa) / degrees;
        } else {
            // The parent's x axis is at most 0.01 long here, too short to give an angle, so the
            // angle comes from its y axis.
            pa = 0, pc = 0;
            prx = 90 - std::atan2(pd, pb) / degrees;
        }
        float rx = (rotation + shearX - prx) * degrees, ry = (rotation + shearY - prx + 90) * degrees;
        float la = std::cos(rx) * scaleX, lb = std::cos(ry) * scaleY, lc = std::sin(rx) * scaleX, ld = std::sin(ry) * scaleY;
        a = pa * la - pb * lc, b = pa * lb - pb * ld, c = pc * la + pd * lc, d = pc * lb + pd * ld;
    } else {
        // The parent's rotation without its scale: the bone's x axis through the parent, made unit length.
        float cs = std::cos(rotation * degrees), sn = std::sin(rotation * degrees);
        float za = (pa * cs + pb * sn) / skX, zc = (pc * cs + pd * sn) / skY;
        float s = std::sqrt(za * za + zc * zc);
        if (s > 0.00001f)
            s = 1 / s;
        za *= s, zc *= s;
        // Now 1, or still near 0 if the axis was too short to normalise; the y axis built below
        // takes this length.
        s = std::sqrt(za * za + zc * zc);
        // The skeleton's own sign must be discounted: in y-down with positive scales an unmirrored
        // parent already has a negative determinant, and that is no reflection.
        if (mode == SKELETON_TRANSFORM_NO_SCALE && (pa * pd - pb * pc < 0) != ((skX < 0) != (skY < 0)))
            s = -s;  // a reflecting parent still reflects
        float r = float(M_PI / 2) + std::atan2(zc, za);
        float zb = std::cos(r) * s, zd = std::sin(r) * s;
        // The rotation is already in za and zc, so the local part holds only shear and scale.
        float la = std::cos(shearX * degrees) * scaleX, lb = std::cos((90 + shearY) * degrees) * scaleY;
        float lc = std::sin(shearX * degrees) * scaleX, ld = std::sin((90 + shearY) * degrees) * scaleY;
        a = za * la + zb * lc, b = za * lb + zb * ld, c = zc * la + zd * lc, d = zc * lb + zd * ld;
    }
    // skX scales the x row and skY the y row, because the skeleton's scale acts in world space,
    // after the bone's rotation.
    bone.a = a * skX, bone.b = b * skX, bone.c = c * skY, bone.d = d * skY;
}

// Works back from the world matrix to applied local values by undoing the full parent matrix,
// whatever the bone's transform mode. The parent's world matrix must be current.
void SkeletonPose_UpdateApplied(SkeletonPose* pose, int32_t index)
{
    SkeletonBone& bone = pose->bones[index];
    bone.appliedValid = true;
    float m[6];
    SkeletonPose_ParentMatrix(pose, index, m);
    const double toDegrees = 180.0 / M_PI;
    double pa = m[0], pb = m[1], pc = m[2], pd = m[3];
    double det = pa * pd - pb * pc;
    // A parent flattened to zero area has no inverse; 0 makes the applied position and scales 0
    // instead of infinite.
    double pid = det != 0 ? 1 / det : 0;
    double dx = double(bone.worldX) - m[4], dy = double(bone.worldY) - m[5];
    bone.appliedX = float((dx * pd - dy * pb) * pid);
    bone.appliedY = float((dy * pa - dx * pc) * pid);
    double ia = pid * pd, id = pid * pa, ib = pid * pb, ic = pid * pc;
    double ra = ia * bone.a - ib * bone.c, rb = ia * bone.b - ib * bone.d;
    double rc = id * bone.c - ic * bone.a, rd = id * bone.d - ic * bone.b;
    // Skew can be split between the two shears in many ways; shearX is fixed at 0 and shearY takes
    // it all.
    bone.appliedShearX = 0;
    double scaleX = std::sqrt(ra * ra + rc * rc);
    if (scaleX > 0.0001) {
        double local = ra * rd - rb * rc;
        bone.appliedScaleX = float(scaleX);
        // Dividing the determinant keeps the sign, so a mirrored bone gets a negative y scale.
        // Local axes 0, −1, 2, 0 give scaleX 2, scaleY 2 ÷ 2 = 1 and rotation 90.
        bone.appliedScaleY = float(local / scaleX);
        bone.appliedShearY = float(std::atan2(ra * rb + rc * rd, local) * toDegrees);
        bone.appliedRotation = float(std::atan2(rc, ra) * toDegrees);
    } else {
        bone.appliedScaleX = 0;
        bone.appliedScaleY = float(std::sqrt(rb * rb + rd * rd));
        bone.appliedShearY = 0;
        bone.appliedRotation = float(90 - std::atan2(rd, rb) * toDegrees);
    }
}

// Call after changing local values, the skeleton's position or scale, or the y direction. A bone
// listed twice is worked out afresh from its local values, not from its earlier result.
void SkeletonPose_UpdateWorldTransform(SkeletonPose* pose)
{
    const SkeletonData* data = pose->data;
    for (int32_t k = 0; k < data->updateCount; k++) {
        int32_t step = data->updateOrder[k];
        if (step < 0) {
            // Step −1 is constraint 0 and step −3 is constraint 2, which leaves 0 free to mean the
            // first bone.
            SkeletonConstraint_Apply(pose, -1 - step);
            continue;
        }
        const SkeletonBone& b = pose->bones[step];
        SkeletonPose_UpdateBone(pose, step, b.x, b.y, b.rotation, b.scaleX, b.scaleY, b.shearX, b.shearY);
    }
}

// Writes four corners, 8 floats, using the slot's bone as last posed. With axes 0, −1, 2, 0 and
// the bone at (10, 20), the corner (1, 0) lands at (10, 22).
void SkeletonPose_RegionWorldVertices(const SkeletonPose* pose, int32_t slot, const SkeletonAttachment* at, float* out)
{
    const SkeletonBone& b = pose->bones[pose->data->slots[slot].boneIndex];
    for (int i = 0; i < 8; i += 2) {
        float x = at->offset[i], y = at->offset[i + 1];
        out[i] = b.a * x + b.b * y + b.worldX;
        out[i + 1] = b.c * x + b.d * y + b.worldY;
    }
}

// out needs room for worldVerticesLength floats. The slot's deform counts only while the slot
// shows this very attachment; otherwise the plain vertices are used.
void SkeletonPose_VertexWorldVertices(const SkeletonPose* pose, int32_t slot, const SkeletonAttachment* at, float* out)
{
    const SkeletonSlot& s = pose->slots[slot];
    const float* deform = s.attachment == at && s.deformCount > 0 ? s.deform : nullptr;
    int32_t count = at->worldVerticesLength / 2;
    if (!at->bones) {
        const SkeletonBone& b = pose->bones[pose->data->slots[slot].boneIndex];
        // Here a deform replaces the vertices outright, so one too short to cover them all is
        // ignored.
        const float* v = deform && s.deformCount >= at->vertexCount ? deform : at->vertices;
        for (int32_t i = 0; i < count && 2 * i + 1 < at->vertexCount; i++) {
            float x = v[2 * i], y = v[2 * i + 1];
            out[2 * i] = b.a * x + b.b * y + b.worldX;
            out[2 * i + 1] = b.c * x + b.d * y + b.worldY;
        }
        return;
    }
    // bi steps through bones, vi through vertices by three and fi through the deform by two. With
    // bones 2, 4, 7, 1, 4 the first vertex blends bones 4 and 7, and the second starts at bi 3, vi
    // 6, fi 4.
    int32_t bi = 0, vi = 0, fi = 0;
    for (int32_t i = 0; i < count && bi < at->boneCount; i++) {
        float wx = 0, wy = 0;
        int32_t n = at->bones[bi++];
        for (int32_t k = 0; k < n && bi < at->boneCount && vi + 2 < at->vertexCount; k++, bi++, vi += 3, fi += 2) {
            const SkeletonBone& b = pose->bones[at->bones[bi]];
            float x = at->vertices[vi], y = at->vertices[vi + 1], weight = at->vertices[vi + 2];
            // Here a deform is an offset for each bone's copy of the vertex, added in that bone's
            // space before its matrix.
            if (deform && fi + 1 < s.deformCount)
                x += deform[fi], y += deform[fi + 1];
            // Weights are used as they stand; a total below 1 would draw the vertex toward the
            // world origin.
            wx += (b.a * x + b.b * y + b.worldX) * weight;
            wy += (b.c * x + b.d * y + b.worldY) * weight;
        }
        out[2 * i] = wx;
        out[2 * i + 1] = wy;
    }
}
