// Bone values through ds_maps: a bone's shared setup data and an instance's current pose, read and
// written under the DsMutex.
#include <cmath>
#include <cstring>

#include "core/rvalue.h"
#include "data/ds_containers.h"
#include "data/ds_native.h"
#include "skeleton/skeleton_animation.h"
#include "skeleton/skeleton_data.h"
#include "skeleton/skeleton_pose.h"

namespace {

// Moves bone values between ds_maps and two sources: the setup data shared through the sprite, and
// the pose of one instance. Each of the four bone calls finds the bone by name, takes the DsMutex
// and looks up the map, returning false with nothing changed if bone or map is missing. The
// getters clear the map and refill it; the setters take only the keys that are present. One bone
// index serves both the data and the pose, so the two arrays must stay in the same order.
int32_t Bone_Find(const SkeletonInstance* r, const char* name)
{
    // SkeletonInstance_Free nulls the skeleton, so a record whose parts are gone finds no bone,
    // not even for its setup data.
    return r && r->skeleton ? SkeletonData_FindBone(r->data, name) : -1;
}

constexpr double DEGREES = 180.0 / M_PI;

} // namespace

// Takes no lock itself: the caller must hold the DsMutex, as the two setters do, because the entry
// found is read in place.
void SkeletonInstance_ReadMapReal(CDS_Map* map, const char* key, float* out)
{
    RValue k{};
    RValue_InitString(&k, key);
    DsMapEntry* e = map->Find(&k);
    // The key is needed only for the lookup and is released on both outcomes.
    RValue_Release(&k);
    if (e)
        *out = float(RValue_ToReal(&e->value));
}

bool SkeletonInstance_GetBoneData(SkeletonInstance* r, const char* bone, int32_t index)
{
    int32_t b = Bone_Find(r, bone);
    if (b < 0)
        return false;
    // Held until return, so the lookup of the map and its refilling happen under one lock.
    DsMutexGuard lock;
    CDS_Map* map = DsMap_Get(index);
    if (!map)
        return false;
    const SkeletonBoneData& d = r->data->bones[b];
    map->Clear();
    map->AddStringOrReal("length", nullptr, d.length);
    map->AddStringOrReal("x", nullptr, d.x);
    map->AddStringOrReal("y", nullptr, d.y);
    map->AddStringOrReal("angle", nullptr, d.rotation);
    map->AddStringOrReal("xscale", nullptr, d.scaleX);
    map->AddStringOrReal("yscale", nullptr, d.scaleY);
    // A bone without a parent still gets this key here, while SkeletonInstance_GetBoneState leaves
    // it out.
    map->AddStringOrReal("parent", d.parent >= 0 ? r->data->bones[d.parent].name : "", 0);
    return true;
}

bool SkeletonInstance_SetBoneData(SkeletonInstance* r, const char* bone, int32_t index)
{
    int32_t b = Bone_Find(r, bone);
    if (b < 0)
        return false;
    DsMutexGuard lock;
    CDS_Map* map = DsMap_Get(index);
    if (!map)
        return false;
    // The data is shared by every instance of the sprite: they all see the change.
    SkeletonBoneData& d = const_cast<SkeletonData*>(r->data)->bones[b];
    // The parent is not read back, so the map cannot change the hierarchy.
    SkeletonInstance_ReadMapReal(map, "length", &d.length);
    SkeletonInstance_ReadMapReal(map, "x", &d.x);
    SkeletonInstance_ReadMapReal(map, "y", &d.y);
    SkeletonInstance_ReadMapReal(map, "angle", &d.rotation);
    SkeletonInstance_ReadMapReal(map, "xscale", &d.scaleX);
    SkeletonInstance_ReadMapReal(map, "yscale", &d.scaleY);
    return true;
}

bool SkeletonInstance_GetBoneState(SkeletonInstance* r, const char* bone, int32_t index)
{
    int32_t b = Bone_Find(r, bone);
    if (b < 0)
        return false;
    DsMutexGuard lock;
    CDS_Map* map = DsMap_Get(index);
    if (!map)
        return false;
    const SkeletonBone& s = r->skeleton->bones[b];
    // The parent index comes from the setup data; the pose supplies only the values.
    int32_t parent = r->data->bones[b].parent;
    map->Clear();
    map->AddStringOrReal("x", nullptr, s.x);
    map->AddStringOrReal("y", nullptr, s.y);
    map->AddStringOrReal("angle", nullptr, s.rotation);
    map->AddStringOrReal("xscale", nullptr, s.scaleX);
    map->AddStringOrReal("yscale", nullptr, s.scaleY);
    if (parent >= 0)
        map->AddStringOrReal("parent", r->data->bones[parent].name, 0);
    map->AddStringOrReal("worldX", nullptr, s.worldX);
    map->AddStringOrReal("worldY", nullptr, s.worldY);
    // The columns a, c and b, d of the world matrix are the bone's X and Y axes. With a 0 and c 2,
    // the X angle is 90 degrees and the X scale 2.
    map->AddStringOrReal("worldAngleX", nullptr, std::atan2(double(s.c), double(s.a)) * DEGREES);
    map->AddStringOrReal("worldAngleY", nullptr, std::atan2(double(s.d), double(s.b)) * DEGREES);
    // A column's length is never negative, so a mirrored bone shows in the two angles and not in
    // the scales.
    map->AddStringOrReal("worldScaleX", nullptr, std::sqrt(double(s.a) * s.a + double(s.c) * s.c));
    map->AddStringOrReal("worldScaleY", nullptr, std::sqrt(double(s.b) * s.b + double(s.d) * s.d));
    map->AddStringOrReal("appliedAngle", nullptr, s.appliedRotation);
    return true;
}

bool SkeletonInstance_SetBoneState(SkeletonInstance* r, const char* bone, int32_t index)
{
    int32_t b = Bone_Find(r, bone);
    if (b < 0)
        return false;
    DsMutexGuard lock;
    CDS_Map* map = DsMap_Get(index);
    if (!map)
        return false;
    SkeletonBone& s = r->skeleton->bones[b];
    // Only the local values are taken. World and applied values that the getter put in the map are
    // ignored, and the stored world matrix is not recomputed here.
    SkeletonInstance_ReadMapReal(map, "x", &s.x);
    SkeletonInstance_ReadMapReal(map, "y", &s.y);
    SkeletonInstance_ReadMapReal(map, "angle", &s.rotation);
    SkeletonInstance_ReadMapReal(map, "xscale", &s.scaleX);
    SkeletonInstance_ReadMapReal(map, "yscale", &s.scaleY);
    return true;
}
