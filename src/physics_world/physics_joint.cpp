// The joint table and what a joint record answers: value codes, motor switch and springs.
#include "physics_world/physics_joint.h"

#include <cfloat>

#include "core/memory_manager.h"
#include "physics_world/physics_assert.h"
#include "physics_world/physics_world.h"
#include "physics_world/physics_world_setup.h"
#include "room_record/room.h"

namespace {

// Chained hash table shared by the joints of all worlds. As static storage it starts out as null
// chains, so no set-up call is needed before the first lookup.
CPhysicsJoint* s_buckets[PHYSICS_JOINT_BUCKETS];
// Holds the last id given out and is raised before use. Emptying the table does not reset it, so
// an id kept from before cannot match a joint made later.
int32_t s_lastJointId;

constexpr float DEGREES_PER_RADIAN = 180.0f / 3.1415927f;

// The mask works as a modulo because the bucket count is a power of two: ids 1 and 513 both land
// in bucket 1. A negative id stays in range too, since -1 & 511 is 511.
CPhysicsJoint** Bucket(int32_t id)
{
    return &s_buckets[id & (PHYSICS_JOINT_BUCKETS - 1)];
}

// Scale and update speed of the current room's world; a joint read outside it uses its own world.
const CPhysicsWorld* CurrentWorld(const CPhysicsJoint* record)
{
    const CPhysicsWorld* world = g_RunRoom ? g_RunRoom->m_physicsWorld : nullptr;
    return world ? world : record->world;
}

float InverseStep(const CPhysicsWorld* world)
{
    return 1.0f / static_cast<float>(world->m_updateSpeed);
}

// The solver leaves sleeping bodies out, so a motor change on a resting pair would show no
// movement until something else woke them.
void WakeBodies(b2Joint* joint)
{
    joint->GetBodyA()->SetAwake(true);
    joint->GetBodyB()->SetAwake(true);
}

// The library joint as its kind's class; only after the kind was checked.
template <typename T>
T* As(b2Joint* joint)
{
    // A static_cast tests nothing at run time. A call with the wrong kind would read another
    // class's fields, so callers compare the kind first.
    return static_cast<T*>(joint);
}

// Callers handle revolute and prismatic by name and treat what is left as a wheel. A kind added
// here needs its own branch in EnableMotor and in code 7 of SetValue, or it would be cast to
// b2WheelJoint.
bool HasMotor(int32_t kind)
{
    return kind == PHYSICS_JOINT_REVOLUTE || kind == PHYSICS_JOINT_PRISMATIC || kind == PHYSICS_JOINT_WHEEL;
}

// A rope is left out although the library sees a distance joint, so spring codes cannot soften it
// or overwrite its limits.
bool HasSpring(int32_t kind)
{
    return kind == PHYSICS_JOINT_DISTANCE || kind == PHYSICS_JOINT_WHEEL || kind == PHYSICS_JOINT_WELD;
}

// A rigid distance joint holds its length exactly; a springy one has the library's open limits.
void JointRecord_SetDistanceLimits(b2DistanceJoint* joint, float frequency)
{
    float length = joint->GetLength();
    // The library clamps each limit against the other, so the lower one drops out of the way
    // first. Going from a rigid 2 m to 1 m, setting the maximum first would leave it at 2. Going
    // from 2 m to 3 m, setting the minimum first would hold it at 2.
    joint->SetMinLength(0.0f);
    joint->SetMaxLength(frequency > 0 ? FLT_MAX : length);
    if (frequency <= 0)
        joint->SetMinLength(length);
}

}  // namespace

int32_t Physics_AddJointRecord(CPhysicsWorld* world, b2Joint* joint, int32_t kind, float frequency,
                               float dampingRatio)
{
    // The next field is not assigned below, so the end of the chain depends on this block coming
    // back zeroed.
    auto* record = static_cast<CPhysicsJoint*>(MemoryManager::Alloc(sizeof(CPhysicsJoint), __FILE__, __LINE__, true));
    record->world = world;
    record->joint = joint;
    record->id = ++s_lastJointId;
    record->kind = kind;
    record->frequency = frequency;
    record->dampingRatio = dampingRatio;
    // Back pointer from the library joint, read by Physics_FindJointRecord when code starts from a
    // joint list instead of an id.
    joint->GetUserData().pointer = reinterpret_cast<uintptr_t>(record);
    // The walk ends at the null link and the new record goes there, so a bucket keeps its records
    // in order of creation.
    CPhysicsJoint** link = Bucket(record->id);
    while (*link)
        link = &(*link)->next;
    *link = record;
    return record->id;
}

CPhysicsJoint* Physics_FindJoint(int32_t id)
{
    // Ids in one bucket differ by multiples of 512, so each record's full id is compared. The -1
    // of a failed creation matches no record and gives null.
    for (CPhysicsJoint* r = *Bucket(id); r; r = r->next)
        if (r->id == id)
            return r;
    return nullptr;
}

// The library joint carries its record: a body's or a world's joints find theirs without a table walk.
CPhysicsJoint* Physics_FindJointRecord(b2Joint* joint)
{
    auto* record = reinterpret_cast<CPhysicsJoint*>(joint->GetUserData().pointer);
    // User data of 0 means that no record is attached. The second test accepts a record only if it
    // points back at this same joint.
    return record && record->joint == joint ? record : nullptr;
}

void Physics_ForgetJointRecord(CPhysicsJoint* record)
{
    // Walking the links rather than the records lets the first entry of a bucket be unhooked like
    // a later one. A record that is not in the table is left alone and not freed.
    for (CPhysicsJoint** link = Bucket(record->id); *link; link = &(*link)->next)
        if (*link == record) {
            *link = record->next;
            // This writes into the library joint, so the record has to be forgotten before the
            // joint is destroyed.
            record->joint->GetUserData().pointer = 0;
            MemoryManager::Free(record);
            return;
        }
}

void Physics_DeleteAllJointRecords()
{
    // The reference makes each step move the real bucket head, leaving every chain null at the
    // end. The library joints themselves are not destroyed here.
    for (CPhysicsJoint*& bucket : s_buckets)
        while (CPhysicsJoint* r = bucket) {
            // The successor is read before the record is freed.
            bucket = r->next;
            // A record still here has a live joint: worlds forget their records as they go.
            r->joint->GetUserData().pointer = 0;
            MemoryManager::Free(r);
        }
}

void Physics_ApplyJointSpring(CPhysicsJoint* record)
{
    b2Joint* joint = record->joint;
    float stiffness = 0, damping = 0;
    // A weld's spring resists turning, so it is worked out from the bodies' rotational inertia;
    // the others use mass. With an effective mass of 1 kg, 1 Hz and a ratio of 0.5 the linear form
    // gives a stiffness of about 39.5 and a damping of about 6.28. The result fits the masses at
    // the time of the call and does not follow later changes.
    if (record->kind == PHYSICS_JOINT_WELD)
        b2AngularStiffness(stiffness, damping, record->frequency, record->dampingRatio, joint->GetBodyA(),
                           joint->GetBodyB());
    else
        b2LinearStiffness(stiffness, damping, record->frequency, record->dampingRatio, joint->GetBodyA(),
                          joint->GetBodyB());
    switch (record->kind) {
    case PHYSICS_JOINT_DISTANCE:
        As<b2DistanceJoint>(joint)->SetStiffness(stiffness);
        As<b2DistanceJoint>(joint)->SetDamping(damping);
        // Frequency also decides whether the length may vary at all. Without this call a joint
        // going from 0 to 4 Hz would have a spring but still be held between two equal limits.
        JointRecord_SetDistanceLimits(As<b2DistanceJoint>(joint), record->frequency);
        break;
    case PHYSICS_JOINT_WHEEL:
        static_cast<b2WheelJoint*>(joint)->SetStiffness(stiffness);
        static_cast<b2WheelJoint*>(joint)->SetDamping(damping);
        break;
    case PHYSICS_JOINT_WELD:
        static_cast<b2WeldJoint*>(joint)->SetStiffness(stiffness);
        static_cast<b2WeldJoint*>(joint)->SetDamping(damping);
        break;
    default:
        break;
    }
}

void CPhysicsJoint::EnableMotor(bool on)
{
    if (!HasMotor(kind))
        return;
    WakeBodies(joint);
    if (kind == PHYSICS_JOINT_REVOLUTE)
        static_cast<b2RevoluteJoint*>(joint)->EnableMotor(on);
    else if (kind == PHYSICS_JOINT_PRISMATIC)
        static_cast<b2PrismaticJoint*>(joint)->EnableMotor(on);
    else
        static_cast<b2WheelJoint*>(joint)->EnableMotor(on);
}

float CPhysicsJoint::GetValue(int32_t code) const
{
    const CPhysicsWorld* current = CurrentWorld(this);
    // The library works in metres, and m_scale is metres per script unit. At a scale of 0.1 an
    // anchor at 2 m reads as 20.
    float perMetre = 1.0f / current->m_scale;
    switch (code) {
    case 0: return joint->GetAnchorA().x * perMetre;
    case 1: return joint->GetAnchorA().y * perMetre;
    case 2: return joint->GetAnchorB().x * perMetre;
    case 3: return joint->GetAnchorB().y * perMetre;
    case 4: return joint->GetReactionForce(InverseStep(current)).x;
    case 5: return joint->GetReactionForce(InverseStep(current)).y;
    case 6: return joint->GetReactionTorque(InverseStep(current));
    case 7:
        if (kind == PHYSICS_JOINT_REVOLUTE)
            return As<b2RevoluteJoint>(joint)->GetMotorSpeed();
        if (kind == PHYSICS_JOINT_PRISMATIC)
            return As<b2PrismaticJoint>(joint)->GetMotorSpeed();
        return kind == PHYSICS_JOINT_WHEEL ? As<b2WheelJoint>(joint)->GetMotorSpeed() : 0;
    case 8:
        if (kind == PHYSICS_JOINT_WELD)
            return static_cast<b2WeldJoint*>(joint)->GetReferenceAngle();
        return kind == PHYSICS_JOINT_REVOLUTE ? As<b2RevoluteJoint>(joint)->GetJointAngle() : 0;
    case 9:
        if (kind == PHYSICS_JOINT_REVOLUTE)
            return As<b2RevoluteJoint>(joint)->GetMotorTorque(InverseStep(world));
        return kind == PHYSICS_JOINT_WHEEL ? As<b2WheelJoint>(joint)->GetMotorTorque(InverseStep(world)) : 0;
    case 10:
        if (kind == PHYSICS_JOINT_REVOLUTE)
            return As<b2RevoluteJoint>(joint)->GetMaxMotorTorque();
        return kind == PHYSICS_JOINT_WHEEL ? As<b2WheelJoint>(joint)->GetMaxMotorTorque() : 0;
    case 11:
        if (kind == PHYSICS_JOINT_PRISMATIC)
            return As<b2PrismaticJoint>(joint)->GetJointTranslation() * perMetre;
        return kind == PHYSICS_JOINT_WHEEL ? As<b2WheelJoint>(joint)->GetJointTranslation() * perMetre : 0;
    // Two different quantities share this code: sliding speed along the axis for a prismatic
    // joint, turning speed for a wheel.
    case 12:
        if (kind == PHYSICS_JOINT_PRISMATIC)
            return As<b2PrismaticJoint>(joint)->GetJointSpeed();
        return kind == PHYSICS_JOINT_WHEEL ? As<b2WheelJoint>(joint)->GetJointAngularSpeed() : 0;
    case 13: return kind == PHYSICS_JOINT_PRISMATIC ? As<b2PrismaticJoint>(joint)->GetMotorForce(InverseStep(world)) : 0;
    case 14: return kind == PHYSICS_JOINT_PRISMATIC ? As<b2PrismaticJoint>(joint)->GetMaxMotorForce() : 0;
    // For a distance joint this is the rest length, not the present gap between the anchors. A
    // pulley answers with its A side here and its B side under code 16.
    case 15:
        if (kind == PHYSICS_JOINT_DISTANCE)
            return As<b2DistanceJoint>(joint)->GetLength() * perMetre;
        return kind == PHYSICS_JOINT_PULLEY ? As<b2PulleyJoint>(joint)->GetLengthA() * perMetre : 0;
    case 16: return kind == PHYSICS_JOINT_PULLEY ? As<b2PulleyJoint>(joint)->GetLengthB() * perMetre : 0;
    // Codes 17 and 18 come from the record, because the library keeps only the stiffness and
    // damping derived from them.
    case 17: return HasSpring(kind) ? dampingRatio : 0;
    case 18: return HasSpring(kind) ? frequency : 0;
    case 19: return kind == PHYSICS_JOINT_REVOLUTE ? As<b2RevoluteJoint>(joint)->GetLowerLimit() * DEGREES_PER_RADIAN : 0;
    case 20: return kind == PHYSICS_JOINT_REVOLUTE ? As<b2RevoluteJoint>(joint)->GetUpperLimit() * DEGREES_PER_RADIAN : 0;
    case 21: return kind == PHYSICS_JOINT_REVOLUTE && As<b2RevoluteJoint>(joint)->IsLimitEnabled() ? 1 : 0;
    case 22: return kind == PHYSICS_JOINT_ROPE ? As<b2DistanceJoint>(joint)->GetMaxLength() * perMetre : 0;
    case 23: return kind == PHYSICS_JOINT_FRICTION ? As<b2FrictionJoint>(joint)->GetMaxTorque() : 0;
    case 24: return kind == PHYSICS_JOINT_FRICTION ? As<b2FrictionJoint>(joint)->GetMaxForce() : 0;
    default: return 0;
    }
}

// Codes 0 to 6, 8, 9, 11 to 13 and 16 can only be read, so they fall through to the default and
// change nothing.
void CPhysicsJoint::SetValue(int32_t code, float value)
{
    switch (code) {
    case 7:
        if (!HasMotor(kind))
            return;
        WakeBodies(joint);
        if (kind == PHYSICS_JOINT_REVOLUTE)
            As<b2RevoluteJoint>(joint)->SetMotorSpeed(value);
        else if (kind == PHYSICS_JOINT_PRISMATIC)
            As<b2PrismaticJoint>(joint)->SetMotorSpeed(value);
        else
            As<b2WheelJoint>(joint)->SetMotorSpeed(value);
        return;
    case 10:
        if (kind == PHYSICS_JOINT_REVOLUTE)
            As<b2RevoluteJoint>(joint)->SetMaxMotorTorque(value);
        else if (kind == PHYSICS_JOINT_WHEEL)
            As<b2WheelJoint>(joint)->SetMaxMotorTorque(value);
        return;
    case 14:
        if (kind == PHYSICS_JOINT_PRISMATIC)
            As<b2PrismaticJoint>(joint)->SetMaxMotorForce(value);
        return;
    case 15:
        if (kind != PHYSICS_JOINT_DISTANCE)
            return;
        As<b2DistanceJoint>(joint)->SetLength(value);
        // Has to follow SetLength, since the limits are taken from the joint's new length. A rigid
        // joint would otherwise stay between its old limits.
        JointRecord_SetDistanceLimits(As<b2DistanceJoint>(joint), frequency);
        return;
    case 17:
    case 18:
        if (!HasSpring(kind))
            return;
        (code == 17 ? dampingRatio : frequency) = value;
        // Damping depends on frequency as well as ratio, so changing either one means deriving
        // both library values again.
        Physics_ApplyJointSpring(this);
        return;
    case 19:
    case 20: {
        if (kind != PHYSICS_JOINT_REVOLUTE)
            return;
        // One limit changes per call, and the other is read back because SetLimits takes the pair.
        // With limits of -45 and 45 degrees, a lower limit of 60 is refused; to reach 60 to 90,
        // set the upper limit first.
        float lower = code == 19 ? value * RADIANS_PER_DEGREE : As<b2RevoluteJoint>(joint)->GetLowerLimit();
        float upper = code == 20 ? value * RADIANS_PER_DEGREE : As<b2RevoluteJoint>(joint)->GetUpperLimit();
        if (Physics_Check(lower <= upper, L"lower <= upper"))
            As<b2RevoluteJoint>(joint)->SetLimits(lower, upper);
        return;
    }
    case 21:
        // The flag arrives as a float, so anything above one half counts as on; exactly 0.5 is
        // off.
        if (kind == PHYSICS_JOINT_REVOLUTE)
            As<b2RevoluteJoint>(joint)->EnableLimit(value > 0.5f);
        return;
    case 22:
        if (kind == PHYSICS_JOINT_ROPE) {
            As<b2DistanceJoint>(joint)->SetMaxLength(value);
            // Reads the maximum back because the library raises it to the rope's minimum when the
            // value is smaller. The length then equals the limit in force, as it does at creation.
            As<b2DistanceJoint>(joint)->SetLength(As<b2DistanceJoint>(joint)->GetMaxLength());
        }
        return;
    case 23:
        // The kind is tested first, so a bad value sent to another kind of joint is ignored
        // without raising. b2IsValid turns away NaN and infinity; zero is accepted.
        if (kind == PHYSICS_JOINT_FRICTION && Physics_Check(b2IsValid(value) && value >= 0, L"b2IsValid(torque) && torque >= 0.0f"))
            As<b2FrictionJoint>(joint)->SetMaxTorque(value);
        return;
    case 24:
        if (kind == PHYSICS_JOINT_FRICTION && Physics_Check(b2IsValid(value) && value >= 0, L"b2IsValid(force) && force >= 0.0f"))
            As<b2FrictionJoint>(joint)->SetMaxForce(value);
        return;
    default:
        return;
    }
}
