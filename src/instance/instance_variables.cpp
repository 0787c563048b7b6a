// The instance builtin variables: position, motion, state flags, alarms, image, path and timeline.
// Every accessor first checks that self is an instance: a struct or no self reads undefined and
// refuses writes.
#include "instance/instance_setup.h"

#include <cmath>
#include <cstring>

#include "core/builtin_record.h"
#include "instance/collision_queue.h"
#include "instance/collision_tree.h"
#include "instance/instance.h"
#include "instance/object.h"
#include "instance/pending_instances.h"
#include "room_record/room.h"
#include "script/builtin_variable.h"
#include "sprite/sprite_table.h"

namespace {

// The incoming pointer is typed as an instance but may really be another kind of object. It is
// therefore viewed as its base and checked, and the accessors must use only the returned pointer,
// after testing it for null.
CInstance* Self(CInstance* self)
{
    return CInstance_From(static_cast<ZyObjectBase*>(self));
}

// Instance fields are single precision, so large whole numbers lose digits: 16777217 is stored as
// 16777216.
float ToFloat(const RValue* value)
{
    return static_cast<float>(BuiltinValue_ToReal(value));
}

// The float rounded to the nearest integer, ties to even.
int32_t ToRounded(const RValue* value)
{
    // Narrowing comes before rounding and can decide the result: 0.50000001 becomes 0.5 as a float
    // and then rounds to 0.
    return BuiltinValue_Round(static_cast<double>(ToFloat(value)));
}

// Returns true so that a setter can pass the result straight on as "written". It changes only the
// bit, so flags that other structures depend on, such as solid, need a setter of their own.
bool SetFlag(CInstance* instance, uint32_t flag, bool on)
{
    if (on)
        instance->m_instanceFlags |= flag;
    else
        instance->m_instanceFlags &= ~flag;
    return true;
}

// The member pointer is a template argument, so each field gets a plain function of its own that
// fits the variable table without extra data.
template <float CInstance::*Field>
bool GV_Float(CInstance* self, int, RValue* out)
{
    CInstance* instance = Self(self);
    return instance ? BuiltinValue_Real(out, instance->*Field) : BuiltinValue_Undefined(out);
}

// Stores the value and does nothing else. Use it only for fields whose change needs no recomputed
// box, draw flag or motion; the others go through SV_Through or a dedicated setter.
template <float CInstance::*Field>
bool SV_Float(CInstance* self, int, const RValue* value)
{
    CInstance* instance = Self(self);
    if (!instance)
        return false;
    instance->*Field = ToFloat(value);
    return true;
}

// A float setter through a CInstance member that keeps the derived state.
template <void (CInstance::*Setter)(float)>
bool SV_Through(CInstance* self, int, const RValue* value)
{
    // The member setter receives a value already narrowed to float, so its "unchanged" test
    // compares two numbers of the same precision.
    CInstance* instance = Self(self);
    if (!instance)
        return false;
    (instance->*Setter)(ToFloat(value));
    return true;
}

// Reads as exactly 1 or 0, whatever bit position the flag has.
template <uint32_t Flag>
bool GV_Flag(CInstance* self, int, RValue* out)
{
    CInstance* instance = Self(self);
    return instance ? BuiltinValue_Real(out, (instance->m_instanceFlags & Flag) ? 1 : 0) : BuiltinValue_Undefined(out);
}

// The value is rounded before the test: 0.5 rounds to 0 and clears the flag, while 0.6 rounds to 1
// and sets it. Negative values such as -1 set it too.
template <uint32_t Flag>
bool SV_Flag(CInstance* self, int, const RValue* value)
{
    CInstance* instance = Self(self);
    return instance ? SetFlag(instance, Flag, ToRounded(value) != 0) : false;
}

template <int32_t CInstance::*Field>
bool GV_Int(CInstance* self, int, RValue* out)
{
    CInstance* instance = Self(self);
    return instance ? BuiltinValue_Real(out, instance->*Field) : BuiltinValue_Undefined(out);
}

bool SV_X(CInstance* self, int, const RValue* value)
{
    CInstance* instance = Self(self);
    if (!instance)
        return false;
    // Passes the current y along so that SetPosition sees a full position. Writing i_x directly
    // would leave the bounding box and the collision update behind.
    instance->SetPosition(ToFloat(value), instance->i_y);
    return true;
}

bool SV_Y(CInstance* self, int, const RValue* value)
{
    CInstance* instance = Self(self);
    if (!instance)
        return false;
    instance->SetPosition(instance->i_x, ToFloat(value));
    return true;
}

bool GV_Id(CInstance* self, int, RValue* out)
{
    CInstance* instance = Self(self);
    if (!instance)
        return BuiltinValue_Undefined(out);
    // An instance whose class name is "Object" has no id to show to scripts and reads -1. The name
    // may be null, so that is tested before the comparison.
    bool plain = instance->m_className && std::strcmp(instance->m_className, "Object") == 0;
    return BuiltinValue_Real(out, plain ? -1 : instance->i_id);
}

bool GV_Alarm(CInstance* self, int arrayIndex, RValue* out)
{
    CInstance* instance = Self(self);
    if (!instance)
        return BuiltinValue_Undefined(out);
    // The array index is first mapped to a slot for the alarm count; GetAlarm then checks the
    // range again and gives -1 for a slot outside it.
    return BuiltinValue_Real(out, instance->GetAlarm(BuiltinValue_Slot(arrayIndex, INSTANCE_ALARM_COUNT)));
}

bool SV_Alarm(CInstance* self, int arrayIndex, const RValue* value)
{
    CInstance* instance = Self(self);
    if (!instance)
        return false;
    // The count is truncated from the full double, not rounded like the flags and the mask index,
    // so 2.9 sets the alarm to 2.
    instance->SetAlarm(BuiltinValue_Slot(arrayIndex, INSTANCE_ALARM_COUNT), BuiltinValue_Truncate(BuiltinValue_ToReal(value)));
    return true;
}

// Solidity affects whether an instance has to be in the collision tree, so both directions do more
// than change the bit. Turning it on queues an update with a stale box; turning it off may take
// the instance out at once.
bool SV_Solid(CInstance* self, int, const RValue* value)
{
    CInstance* instance = Self(self);
    if (!instance)
        return false;
    if (ToRounded(value) != 0) {
        instance->m_instanceFlags |= INSTANCE_FLAG_SOLID | INSTANCE_FLAG_BBOX_DIRTY;
        instance->QueueCollisionUpdate();
        return true;
    }
    instance->m_instanceFlags &= ~INSTANCE_FLAG_SOLID;
    // The instance leaves the tree only if nothing else keeps it there: the tree does not hold all
    // instances, and its object has neither collision events nor tracking. Without an object the
    // flags count as 0, so only the first condition can keep it.
    uint32_t objectFlags = instance->m_object ? instance->m_object->m_flags : 0;
    if (!RTree_AllInstances && !(objectFlags & (OBJECT_COLLISION_EVENTS | OBJECT_TRACKED_IN_TREE)))
        RTree_RemoveInstance(instance);
    return true;
}

bool SV_Depth(CInstance* self, int, const RValue* value)
{
    CInstance* instance = Self(self);
    if (!instance)
        return false;
    float depth = ToFloat(value);
    // The new depth is readable at once, but the work that follows from it is left to the pending
    // list. Writing the same depth again queues nothing, so a script may set it every step at
    // little cost.
    if (depth != instance->i_depth) {
        instance->i_depth = depth;
        PendingInstanceList_AddOnce(&Run_PendingDepthChanges, instance);
    }
    return true;
}

template <int32_t InstanceBox::*Side>
bool GV_BBox(CInstance* self, int, RValue* out)
{
    CInstance* instance = Self(self);
    if (!instance)
        return BuiltinValue_Undefined(out);
    // Setters such as SetPosition only mark the box as stale. Reading a side is one of the places
    // where it is brought up to date, so without this test a script that moves an instance and
    // then reads bbox_left would get the old edge.
    if (instance->m_instanceFlags & INSTANCE_FLAG_BBOX_DIRTY)
        instance->Compute_BoundingBox(true);
    return BuiltinValue_Real(out, instance->i_bbox.*Side);
}

bool GV_SequenceInstance(CInstance* self, int, RValue* out)
{
    CInstance* instance = Self(self);
    if (!instance || !instance->m_sequenceOwner)
        return BuiltinValue_Undefined(out);
    // The result is filled in by hand as an object value, pointing at the owner itself. The owner
    // is tested for null first, so an instance outside a sequence reads undefined.
    out->obj = instance->m_sequenceOwner;
    out->flags = 0;
    out->kind = VALUE_OBJECT;
    return true;
}

bool SV_SpriteIndex(CInstance* self, int, const RValue* value)
{
    CInstance* instance = Self(self);
    if (!instance)
        return false;
    // SetSpriteIndex does the follow-up work: it resets an index past the last frame, remakes the
    // skeleton and marks the box stale.
    instance->SetSpriteIndex(RValue_ToInt32(value));
    return true;
}

bool GV_ImageIndex(CInstance* self, int, RValue* out)
{
    CInstance* instance = Self(self);
    // Goes through GetImageIndex and not the raw field, so that a skeleton whose frame count
    // changed is rescaled before a script sees the index.
    return instance ? BuiltinValue_Real(out, instance->GetImageIndex()) : BuiltinValue_Undefined(out);
}

bool GV_ImageSingle(CInstance* self, int, RValue* out)
{
    CInstance* instance = Self(self);
    if (!instance)
        return BuiltinValue_Undefined(out);
    // While the image is animating there is no single frame, which reads as -1. A stopped image
    // gives its current index.
    return BuiltinValue_Real(out, instance->i_imagespeed != 0 ? -1.0 : instance->GetImageIndex());
}

// The counterpart of GV_ImageSingle. Writing 3 shows frame 3 and stops the animation, so it reads
// back 3. Writing a negative number sets the speed to 1 and leaves the index alone, so it reads
// back -1.
bool SV_ImageSingle(CInstance* self, int, const RValue* value)
{
    CInstance* instance = Self(self);
    if (!instance)
        return false;
    double x = BuiltinValue_ToReal(value);
    if (x < 0) {
        instance->i_imagespeed = 1;
    } else {
        instance->i_imageindex = static_cast<float>(x);
        instance->i_imagespeed = 0;
    }
    return true;
}

bool GV_ImageNumber(CInstance* self, int, RValue* out)
{
    CInstance* instance = Self(self);
    // For a skeleton sprite the count comes from the animation and not from the sprite's own frame
    // count, so the value has to be asked for on each read.
    return instance ? BuiltinValue_Real(out, instance->GetImageNumber()) : BuiltinValue_Undefined(out);
}

// A sprite measure times the matching image scale, in single precision; 0 without a sprite.
template <int32_t CSprite::*Measure, float CInstance::*Scale>
bool GV_SpriteMeasure(CInstance* self, int, RValue* out)
{
    CInstance* instance = Self(self);
    if (!instance)
        return BuiltinValue_Undefined(out);
    // The sprite is checked before its data is used, as the measure is read through the pointer
    // without a null test.
    if (!Sprite_Exists(instance->i_spriteindex))
        return BuiltinValue_Real(out, 0);
    const CSprite* sprite = Sprite_Data(instance->i_spriteindex);
    // The scale's sign is kept: a sprite 32 wide with an x scale of -2 has a sprite_width of -64.
    return BuiltinValue_Real(out, static_cast<float>(sprite->*Measure) * (instance->*Scale));
}

bool SV_ImageAlpha(CInstance* self, int, const RValue* value)
{
    CInstance* instance = Self(self);
    if (!instance)
        return false;
    instance->i_imagealpha = ToFloat(value);
    // Alpha takes part in the simple-draw test but not in the bounding box, so only the flag is
    // recomputed and no collision update is queued.
    instance->UpdateSimpleDraw();
    return true;
}

// Has its own getter because GV_Int takes only int32_t members, while the blend is kept as an
// unsigned value.
bool GV_ImageBlend(CInstance* self, int, RValue* out)
{
    CInstance* instance = Self(self);
    return instance ? BuiltinValue_Real(out, instance->i_imageblend) : BuiltinValue_Undefined(out);
}

bool SV_ImageBlend(CInstance* self, int, const RValue* value)
{
    CInstance* instance = Self(self);
    if (!instance)
        return false;
    instance->i_imageblend = ZyGetUint32(value, 0);
    // The draw flag follows the stored colour: only exactly 0xFFFFFF, together with neutral scale,
    // angle and alpha, counts as simple.
    instance->UpdateSimpleDraw();
    return true;
}

bool SV_MaskIndex(CInstance* self, int, const RValue* value)
{
    CInstance* instance = Self(self);
    if (!instance)
        return false;
    // SetMaskIndex marks the box stale and queues the collision update, and does neither when the
    // rounded index is the one already set.
    instance->SetMaskIndex(ToRounded(value));
    return true;
}

// Path and timeline fields: read with their defaults while there is no record, written into the
// record (made on first need).
const InstancePathState PATH_DEFAULTS = {-1, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0, -1, -1};

template <typename T, T InstancePathState::*Field>
bool GV_Path(CInstance* self, int, RValue* out)
{
    CInstance* instance = Self(self);
    if (!instance)
        return BuiltinValue_Undefined(out);
    // Falls back to the shared defaults, so merely reading a path variable does not allocate a
    // record for the instance.
    const InstancePathState* state = instance->m_pathTimeline ? instance->m_pathTimeline : &PATH_DEFAULTS;
    return BuiltinValue_Real(out, state->*Field);
}

template <float InstancePathState::*Field>
bool SV_PathFloat(CInstance* self, int, const RValue* value)
{
    CInstance* instance = Self(self);
    if (!instance)
        return false;
    // GetPathState makes the record if needed, so the first write to one of these variables
    // allocates it and the getters then read from it and no longer from PATH_DEFAULTS.
    instance->GetPathState()->*Field = ToFloat(value);
    return true;
}

template <int32_t InstancePathState::*Field>
bool SV_PathRounded(CInstance* self, int, const RValue* value)
{
    CInstance* instance = Self(self);
    if (!instance)
        return false;
    // Rounded, as these fields are whole numbers: writing 1.6 to path_endaction stores 2.
    instance->GetPathState()->*Field = ToRounded(value);
    return true;
}

template <uint32_t Flag>
bool SV_TimelineFlag(CInstance* self, int, const RValue* value)
{
    CInstance* instance = Self(self);
    // Tests the full double through BuiltinValue_Flag, not the rounded float that SV_Flag uses, so
    // the two setters need not agree on fractions.
    return instance ? SetFlag(instance, Flag, BuiltinValue_Flag(BuiltinValue_ToReal(value))) : false;
}

} // namespace

// Pairs each script name with its getter and setter. A null setter marks a variable that has no
// write accessor. When adding a row, choose the setter by what depends on the field: a plain store
// is right only if nothing is derived from it.
void Instance_ProvideVariables()
{
    BuiltinVariable_Provide("x", GV_Float<&CInstance::i_x>, SV_X);
    BuiltinVariable_Provide("y", GV_Float<&CInstance::i_y>, SV_Y);
    BuiltinVariable_Provide("xprevious", GV_Float<&CInstance::i_xprevious>, SV_Float<&CInstance::i_xprevious>);
    BuiltinVariable_Provide("yprevious", GV_Float<&CInstance::i_yprevious>, SV_Float<&CInstance::i_yprevious>);
    BuiltinVariable_Provide("xstart", GV_Float<&CInstance::i_xstart>, SV_Float<&CInstance::i_xstart>);
    BuiltinVariable_Provide("ystart", GV_Float<&CInstance::i_ystart>, SV_Float<&CInstance::i_ystart>);
    // The four motion variables share SV_Through because a write to one of them must update the
    // others. After hspeed is set, direction and speed are recomputed to match.
    BuiltinVariable_Provide("hspeed", GV_Float<&CInstance::i_hspeed>, SV_Through<&CInstance::SetHSpeed>);
    BuiltinVariable_Provide("vspeed", GV_Float<&CInstance::i_vspeed>, SV_Through<&CInstance::SetVSpeed>);
    BuiltinVariable_Provide("direction", GV_Float<&CInstance::i_direction>, SV_Through<&CInstance::SetDirection>);
    BuiltinVariable_Provide("speed", GV_Float<&CInstance::i_speed>, SV_Through<&CInstance::SetSpeed>);
    BuiltinVariable_Provide("friction", GV_Float<&CInstance::i_friction>, SV_Float<&CInstance::i_friction>);
    BuiltinVariable_Provide("gravity", GV_Float<&CInstance::i_gravity>, SV_Float<&CInstance::i_gravity>);
    BuiltinVariable_Provide(
        "gravity_direction", GV_Float<&CInstance::i_gravitydir>, SV_Float<&CInstance::i_gravitydir>);
    // No setter is given, as the bit records actual membership in the tree; writing it from a
    // script would make the two disagree.
    BuiltinVariable_Provide("in_collision_tree", GV_Flag<INSTANCE_FLAG_IN_TREE>, nullptr);
    BuiltinVariable_Provide("object_index", GV_Int<&CInstance::i_objindex>, nullptr);
    BuiltinVariable_Provide("id", GV_Id, nullptr);
    BuiltinVariable_Provide("alarm", GV_Alarm, SV_Alarm);
    // The read is an ordinary flag test, but the write needs SV_Solid because of the tree.
    BuiltinVariable_Provide("solid", GV_Flag<INSTANCE_FLAG_SOLID>, SV_Solid);
    BuiltinVariable_Provide("visible", GV_Flag<INSTANCE_FLAG_VISIBLE>, SV_Flag<INSTANCE_FLAG_VISIBLE>);
    BuiltinVariable_Provide("persistent", GV_Flag<INSTANCE_FLAG_PERSISTENT>, SV_Flag<INSTANCE_FLAG_PERSISTENT>);
    BuiltinVariable_Provide("depth", GV_Float<&CInstance::i_depth>, SV_Depth);
    BuiltinVariable_Provide("bbox_left", GV_BBox<&InstanceBox::left>, nullptr);
    BuiltinVariable_Provide("bbox_right", GV_BBox<&InstanceBox::right>, nullptr);
    BuiltinVariable_Provide("bbox_top", GV_BBox<&InstanceBox::top>, nullptr);
    BuiltinVariable_Provide("bbox_bottom", GV_BBox<&InstanceBox::bottom>, nullptr);
    BuiltinVariable_Provide("sprite_index", GV_Int<&CInstance::i_spriteindex>, SV_SpriteIndex);
    // The getter may rescale a skeleton's index, while the setter stores the number as given,
    // without a check against the frame count.
    BuiltinVariable_Provide("image_index", GV_ImageIndex, SV_Float<&CInstance::i_imageindex>);
    BuiltinVariable_Provide("image_single", GV_ImageSingle, SV_ImageSingle);
    BuiltinVariable_Provide("image_number", GV_ImageNumber, nullptr);
    // Sizes and offsets are computed from the sprite and the image scale on each read, so there is
    // no field of their own to write.
    BuiltinVariable_Provide("sprite_width", GV_SpriteMeasure<&CSprite::m_width, &CInstance::i_imagescalex>, nullptr);
    BuiltinVariable_Provide("sprite_height", GV_SpriteMeasure<&CSprite::m_height, &CInstance::i_imagescaley>, nullptr);
    BuiltinVariable_Provide(
        "sprite_xoffset", GV_SpriteMeasure<&CSprite::m_xOrigin, &CInstance::i_imagescalex>, nullptr);
    BuiltinVariable_Provide(
        "sprite_yoffset", GV_SpriteMeasure<&CSprite::m_yOrigin, &CInstance::i_imagescaley>, nullptr);
    BuiltinVariable_Provide("image_xscale", GV_Float<&CInstance::i_imagescalex>, SV_Through<&CInstance::SetImageScaleX>);
    BuiltinVariable_Provide("image_yscale", GV_Float<&CInstance::i_imagescaley>, SV_Through<&CInstance::SetImageScaleY>);
    BuiltinVariable_Provide("image_angle", GV_Float<&CInstance::i_imageangle>, SV_Through<&CInstance::SetImageAngle>);
    BuiltinVariable_Provide("image_alpha", GV_Float<&CInstance::i_imagealpha>, SV_ImageAlpha);
    BuiltinVariable_Provide("image_blend", GV_ImageBlend, SV_ImageBlend);
    BuiltinVariable_Provide("image_speed", GV_Float<&CInstance::i_imagespeed>, SV_Float<&CInstance::i_imagespeed>);
    BuiltinVariable_Provide("mask_index", GV_Int<&CInstance::i_maskindex>, SV_MaskIndex);
    BuiltinVariable_Provide("path_index", GV_Path<int32_t, &InstancePathState::pathIndex>, nullptr);
    // Path positions are written through setters that clamp to the range 0 to 1, whereas speed,
    // scale and orientation are stored as given.
    BuiltinVariable_Provide("path_position", GV_Path<float, &InstancePathState::pathPosition>,
        SV_Through<&CInstance::SetPathPosition>);
    BuiltinVariable_Provide("path_positionprevious", GV_Path<float, &InstancePathState::pathPositionPrevious>,
        SV_Through<&CInstance::SetPathPositionPrevious>);
    BuiltinVariable_Provide("path_speed", GV_Path<float, &InstancePathState::pathSpeed>,
        SV_PathFloat<&InstancePathState::pathSpeed>);
    BuiltinVariable_Provide("path_scale", GV_Path<float, &InstancePathState::pathScale>,
        SV_PathFloat<&InstancePathState::pathScale>);
    BuiltinVariable_Provide("path_orientation", GV_Path<float, &InstancePathState::pathOrientation>,
        SV_PathFloat<&InstancePathState::pathOrientation>);
    BuiltinVariable_Provide("path_endaction", GV_Path<int32_t, &InstancePathState::pathEndAction>,
        SV_PathRounded<&InstancePathState::pathEndAction>);
    BuiltinVariable_Provide("timeline_index", GV_Path<int32_t, &InstancePathState::timelineIndex>,
        SV_PathRounded<&InstancePathState::timelineIndex>);
    BuiltinVariable_Provide("timeline_position", GV_Path<float, &InstancePathState::timelinePosition>,
        SV_PathFloat<&InstancePathState::timelinePosition>);
    BuiltinVariable_Provide("timeline_speed", GV_Path<float, &InstancePathState::timelineSpeed>,
        SV_PathFloat<&InstancePathState::timelineSpeed>);
    // Running and looping are bits in the instance's flags, not fields of the path record, so
    // setting them does not create one.
    BuiltinVariable_Provide("timeline_running", GV_Flag<INSTANCE_FLAG_TIMELINE_RUNNING>,
        SV_TimelineFlag<INSTANCE_FLAG_TIMELINE_RUNNING>);
    BuiltinVariable_Provide(
        "timeline_loop", GV_Flag<INSTANCE_FLAG_TIMELINE_LOOPS>, SV_TimelineFlag<INSTANCE_FLAG_TIMELINE_LOOPS>);
    BuiltinVariable_Provide("in_sequence", GV_Flag<INSTANCE_FLAG_IN_SEQUENCE>, nullptr);
    BuiltinVariable_Provide("sequence_instance", GV_SequenceInstance, nullptr);
}
