// The saved form of an instance: a fixed run of typed fields, then its variables by slot.
#include "core/rvalue.h"
#include "data/buffer_fields.h"
#include "instance/instance.h"
#include "instance/object_table.h"
#include "core/console.h"
#include "core/object_model.h"
#include "sprite/sprite_table.h"
#include "script/code_variable.h"

namespace {

// The set variables in record order: the slot array's, then those that live only in the property map
// (names a script added after the instance was made), in the map's order. Each comes with its slot
// number, its id less the first user id.
template <typename Visit>
void Instance_ForEachVariable(CInstance* instance, Visit visit)
{
    // First, as it may make the slots of the instance's accessors.
    const ZyPropertyMap* map = Object_Properties(instance);
    for (uint32_t i = 0; i < instance->m_slotCount; i++)
        if (RValue_Kind(&instance->m_slots[i]) != VALUE_UNSET)
            visit(static_cast<int32_t>(instance->m_slotBase + i), &instance->m_slots[i]);
    if (!map)
        return;
    for (int32_t i = 0; i < map->m_capacity; i++) {
        const ZyPropertyMap::Element& e = map->m_entries[i];
        // Reserved cells and builtin names sit below the first user id.
        if (e.hash && e.key >= OBJECT_FIRST_SLOT_ID && RValue_Kind(e.value) != VALUE_UNSET)
            visit(e.key - OBJECT_FIRST_SLOT_ID, e.value);
    }
}

// A slot the record may name: the instance's own slot array, or a user variable the game knows by name.
bool Instance_SlotIsKnown(const CInstance* instance, int32_t slot)
{
    return slot >= 0 && (static_cast<uint32_t>(slot) < instance->m_slotLimit || slot < g_CodeVariables.instances.count);
}

}  // namespace

void CInstance::Serialise(IBuffer* buffer)
{
    if (m_instanceFlags & INSTANCE_FLAG_BBOX_DIRTY)
        Compute_BoundingBox(false);
    BufferField_WriteI32(buffer, i_id);
    BufferField_WriteU32(buffer, m_instanceFlags);
    BufferField_WriteI32(buffer, i_objindex);
    BufferField_WriteI32(buffer, i_spriteindex);
    for (float v : {i_imageindex, i_imagespeed, i_imagescalex, i_imagescaley, i_imageangle, i_imagealpha})
        BufferField_WriteF32(buffer, v);
    BufferField_WriteU32(buffer, i_imageblend);
    BufferField_WriteI32(buffer, i_maskindex);
    BufferField_WriteF32(buffer, i_depth);
    for (float v : {i_x, i_y, i_xstart, i_ystart, i_xprevious, i_yprevious, i_direction, i_speed, i_friction,
                    i_gravitydir, i_gravity, i_hspeed, i_vspeed})
        BufferField_WriteF32(buffer, v);
    for (int32_t v : {i_bbox.left, i_bbox.right, i_bbox.top, i_bbox.bottom})
        BufferField_WriteI32(buffer, v);
    BufferField_WriteBool(buffer, (m_instanceFlags & INSTANCE_FLAG_PERSISTENT) != 0);
    for (int32_t alarm : i_alarm)
        BufferField_WriteI32(buffer, alarm);
    const InstancePathState* path = m_pathTimeline;
    BufferField_WriteBool(buffer, path != nullptr);
    if (path) {
        BufferField_WriteI32(buffer, path->pathIndex);
        for (float v : {path->pathPosition, path->pathPositionPrevious, path->pathSpeed, path->pathScale,
                        path->pathOrientation})
            BufferField_WriteF32(buffer, v);
        BufferField_WriteI32(buffer, path->pathEndAction);
        BufferField_WriteF32(buffer, path->pathOriginX);
        BufferField_WriteF32(buffer, path->pathOriginY);
        BufferField_WriteI32(buffer, path->timelineIndex);
        for (float v : {path->timelinePrevious, path->timelinePosition, path->timelineSpeed})
            BufferField_WriteF32(buffer, v);
    }
    BufferField_WriteI32(buffer, i_layer);
    int32_t count = 0;
    Instance_ForEachVariable(this, [&](int32_t, const RValue*) { count++; });
    BufferField_WriteI32(buffer, count);
    Instance_ForEachVariable(this, [&](int32_t slot, const RValue* value) {
        BufferField_WriteI32(buffer, slot);
        RValue_Serialise(value, buffer);
    });
}

bool CInstance::Deserialise(IBuffer* buffer, bool joinLists, bool checkOnly)
{
    BufferFieldReader s{buffer};
    int32_t id = s.I32();
    uint32_t flags = s.U32();
    int32_t objectIndex = s.I32();
    // An instance of an object the game lacks would run no events and could not be drawn or saved again.
    if (!s.ok || !Object_Data(objectIndex))
        return false;
    i_id = id;
    // The saved flags hold, but for the marks of structures the instance is not in yet (a layer, the
    // collision tree, the object-change list); joining an object sets flags of its own, so they go twice.
    constexpr uint32_t kept =
        INSTANCE_FLAG_ON_LAYER | INSTANCE_FLAG_IN_TREE | INSTANCE_FLAG_CHANGE_PENDING | INSTANCE_FLAG_UNLINKED;
    m_instanceFlags = (flags & ~kept) | (m_instanceFlags & kept);
    // A checked record joins nothing: the object is only looked up.
    if (checkOnly)
        i_objindex = objectIndex;
    else
        SetObjectIndex(objectIndex, joinLists && !(m_instanceFlags & INSTANCE_FLAG_DEACTIVATED));
    m_instanceFlags = (flags & ~kept) | (m_instanceFlags & kept);
    i_lastanimlength = -1;
    i_spriteindex = s.I32();
    for (float* v : {&i_imageindex, &i_imagespeed, &i_imagescalex, &i_imagescaley, &i_imageangle, &i_imagealpha})
        *v = s.F32();
    i_imageblend = s.U32();
    i_maskindex = s.I32();
    i_depth = s.F32();
    for (float* v : {&i_x, &i_y, &i_xstart, &i_ystart, &i_xprevious, &i_yprevious, &i_direction, &i_speed,
                     &i_friction, &i_gravitydir, &i_gravity, &i_hspeed, &i_vspeed})
        *v = s.F32();
    for (int32_t* v : {&i_bbox.left, &i_bbox.right, &i_bbox.top, &i_bbox.bottom})
        *v = s.I32();
    if (s.I32() > 0)
        m_instanceFlags |= INSTANCE_FLAG_PERSISTENT;
    else
        m_instanceFlags &= ~INSTANCE_FLAG_PERSISTENT;
    for (int32_t& alarm : i_alarm)
        alarm = s.I32();
    if (s.I32() == 1 && s.ok) {
        InstancePathState* path = GetPathState();
        path->pathIndex = s.I32();
        SetPathPosition(s.F32());
        SetPathPositionPrevious(s.F32());
        path->pathSpeed = s.F32();
        path->pathScale = s.F32();
        path->pathOrientation = s.F32();
        path->pathEndAction = s.I32();
        path->pathOriginX = s.F32();
        path->pathOriginY = s.F32();
        path->timelineIndex = s.I32();
        path->timelinePrevious = s.F32();
        path->timelinePosition = s.F32();
        path->timelineSpeed = s.F32();
    }
    i_layer = s.I32();
    // Each variable takes a slot id and one value byte at least.
    int32_t count = s.Count(5);
    for (int32_t i = 0; i < count && s.ok; i++) {
        int32_t slot = s.I32();
        RValue value{};
        value.kind = VALUE_UNSET;
        if (!s.ok || !RValue_Deserialise(&value, buffer)) {
            s.ok = false;
            break;
        }
        // Only variables the game knows have a place; any other id is a damaged record.
        if (!Instance_SlotIsKnown(this, slot)) {
            RValue_Release(&value);
            s.ok = false;
            break;
        }
        RValue* target = Object_ValueForId(this, OBJECT_FIRST_SLOT_ID + slot);
        RValue_Release(target);
        *target = value;
    }
    return s.ok;
}

void CInstance::DebugDump(tagIConsole* console)
{
    console->Output("i_id                   = %d\n", i_id);
    console->Output("i_spriteindex          = %d(%s)\n", i_spriteindex, Sprite_GetName(i_spriteindex));
    const struct {
        const char* format;
        float value;
    } images[] = {{"i_imageindex           = %f\n", i_imageindex}, {"i_imagespeed           = %f\n", i_imagespeed},
        {"i_imagescalex          = %f\n", i_imagescalex}, {"i_imagescaley          = %f\n", i_imagescaley},
        {"i_imageangle           = %f\n", i_imageangle}, {"i_imagealpha           = %f\n", i_imagealpha}};
    for (const auto& f : images)
        console->Output(f.format, double(f.value));
    console->Output("i_imageblend           = %d\n", int(i_imageblend));
    console->Output("i_maskindex            = %d\n", i_maskindex);
    console->Output("i_depth                = %f\n", double(i_depth));
    const struct {
        const char* format;
        float value;
    } motion[] = {{"i_x                    = %f\n", i_x}, {"i_y                    = %f\n", i_y},
        {"i_xstart               = %f\n", i_xstart}, {"i_ystart               = %f\n", i_ystart},
        {"i_xprevious            = %f\n", i_xprevious}, {"i_yprevious            = %f\n", i_yprevious},
        {"i_direction            = %f\n", i_direction}, {"i_speed                = %f\n", i_speed},
        {"i_friction             = %f\n", i_friction}, {"i_gravitydir           = %f\n", i_gravitydir},
        {"i_gravity              = %f\n", i_gravity}, {"i_hspeed               = %f\n", i_hspeed},
        {"i_vspeed               = %f\n", i_vspeed}};
    for (const auto& f : motion)
        console->Output(f.format, double(f.value));
    console->Output("i_bbox.left            = %d\n", i_bbox.left);
    console->Output("i_bbox.right           = %d\n", i_bbox.right);
    console->Output("i_bbox.top             = %d\n", i_bbox.top);
    console->Output("i_bbox.bottom          = %d\n", i_bbox.bottom);
    console->Output("i_objindex             = %d\n", i_objindex);
    for (int32_t i = 0; i < 12; i++)
        console->Output("i_timer[%d]           = %d\n", i, i_alarm[i]);
    Instance_ForEachVariable(this, [&](int32_t slot, const RValue* value) {
        console->Output("%s = ", Code_Variable_GetName(this, 1, VARIABLE_ID_USER_BASE + slot));
        Variable_WriteValueText(console, value);
        console->Output("\n");
    });
}
