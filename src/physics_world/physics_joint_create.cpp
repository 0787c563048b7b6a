// Making and deleting the world's joints: each kind's library definition filled from two bodies and the
// script's values, with the checks the library would otherwise assert on.
#include <cfloat>
#include <cmath>

#include "physics_world/physics_assert.h"
#include "physics_world/physics_joint.h"
#include "physics_world/physics_world.h"

namespace {

// Both bodies woken and different; the definition gets them and the collide flag.
bool Joint_Begin(b2JointDef* def, CPhysicsObject* a, CPhysicsObject* b, bool collide)
{
    // Tested before anything is touched, so a refused pair is neither woken nor written to the
    // definition. Callers test their own values after this, so a refusal there comes with both
    // bodies already awake.
    if (!Physics_Check(a->body != b->body, L"def->bodyA != def->bodyB"))
        return false;
    a->body->SetAwake(true);
    b->body->SetAwake(true);
    // Most kinds have these set again by the definition's Initialize. Rope and gear joints do not
    // call it and depend on the bodies assigned here.
    def->bodyA = a->body;
    def->bodyB = b->body;
    def->collideConnected = collide;
    return true;
}

// The local point of world point w (metres) on the body.
b2Vec2 LocalAnchor(const b2Body* body, b2Vec2 w)
{
    // Takes the offset from the body's origin, then turns it back by the body's angle. For a body
    // at (1, 0) turned 90 degrees, world point (1, 2) has the offset (0, 2) and becomes local (2,
    // 0).
    b2Vec2 p = body->GetPosition();
    float c = std::cos(body->GetAngle()), s = std::sin(body->GetAngle());
    return b2Vec2(c * (w.x - p.x) + s * (w.y - p.y), c * (w.y - p.y) - s * (w.x - p.x));
}

// The world point of local point l on the body.
b2Vec2 WorldAnchor(const b2Body* body, b2Vec2 l)
{
    // The inverse of LocalAnchor: rotate first, then add the origin. The same body at (1, 0),
    // turned 90 degrees, takes local (2, 0) back to (1, 2).
    b2Vec2 p = body->GetPosition();
    float c = std::cos(body->GetAngle()), s = std::sin(body->GetAngle());
    return b2Vec2(p.x + c * l.x - s * l.y, p.y + s * l.x + c * l.y);
}

}  // namespace

// Last step of every Create method, pairing the library joint with its table record. The library
// copies what it needs from the definition, so callers can build it on the stack.
int32_t CPhysicsWorld::AddJoint(const b2JointDef* def, int32_t kind, float frequency, float dampingRatio)
{
    b2Joint* joint = m_world->CreateJoint(def);
    // The library gives null when the world is locked in the middle of a step. No record is made
    // then, and the caller gets the same -1 as for a refused value.
    return joint ? Physics_AddJointRecord(this, joint, kind, frequency, dampingRatio) : -1;
}

int32_t CPhysicsWorld::CreateDistanceJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchorA, b2Vec2 anchorB,
                                           bool collide)
{
    b2DistanceJointDef def;
    if (!Joint_Begin(&def, a, b, collide))
        return -1;
    // Anchors come in script units and are scaled to metres. The rest length is the distance
    // between them: at a scale of 0.1, (10, 0) and (40, 0) give 3 m.
    def.Initialize(a->body, b->body, m_scale * anchorA, m_scale * anchorB);
    def.collideConnected = collide;
    // Equal limits make the joint rigid, the same state JointRecord_SetDistanceLimits produces for
    // a frequency of 0.
    def.minLength = def.maxLength = def.length;
    def.stiffness = def.damping = 0;
    return AddJoint(&def, PHYSICS_JOINT_DISTANCE);
}

// The library has no rope: a distance joint without a spring whose length may run from the smallest the
// library allows up to the rope's.
int32_t CPhysicsWorld::CreateRopeJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchorA, b2Vec2 anchorB,
                                       float maxLength, bool collide)
{
    b2DistanceJointDef def;
    if (!Joint_Begin(&def, a, b, collide))
        return -1;
    // Initialize is not used because it would take the length from the gap between the anchors,
    // while a rope's length is the caller's. The local anchors it would have filled in are worked
    // out by hand.
    def.localAnchorA = LocalAnchor(a->body, m_scale * anchorA);
    def.localAnchorB = LocalAnchor(b->body, m_scale * anchorB);
    // Keeps the upper limit from falling below the lower one. A length of zero or less becomes
    // b2_linearSlop, and the rope then has no slack.
    def.maxLength = std::fmax(maxLength * m_scale, b2_linearSlop);
    def.minLength = b2_linearSlop;
    def.length = def.maxLength;
    def.stiffness = def.damping = 0;
    return AddJoint(&def, PHYSICS_JOINT_ROPE);
}

int32_t CPhysicsWorld::CreateRevoluteJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchor, float lower,
                                           float upper, float maxMotorTorque, float motorSpeed, bool enableLimit,
                                           bool enableMotor, bool collide)
{
    b2RevoluteJointDef def;
    if (!Joint_Begin(&def, a, b, collide) || !Physics_Check(lower <= upper, L"m_lowerAngle <= m_upperAngle"))
        return -1;
    // Initialize records the bodies' present relative angle as the reference, so the limits count
    // from the pose at creation. They are passed on unconverted and are therefore radians, unlike
    // the degrees SetValue takes.
    def.Initialize(a->body, b->body, m_scale * anchor);
    def.collideConnected = collide;
    def.lowerAngle = lower;
    def.upperAngle = upper;
    def.maxMotorTorque = maxMotorTorque;
    def.motorSpeed = motorSpeed;
    def.enableLimit = enableLimit;
    def.enableMotor = enableMotor;
    return AddJoint(&def, PHYSICS_JOINT_REVOLUTE);
}

int32_t CPhysicsWorld::CreatePrismaticJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchor, b2Vec2 axis,
                                            float lower, float upper, float maxMotorForce, float motorSpeed,
                                            bool enableLimit, bool enableMotor, bool collide)
{
    b2PrismaticJointDef def;
    if (!Joint_Begin(&def, a, b, collide)
        || !Physics_Check(lower <= upper, L"m_lowerTranslation <= m_upperTranslation"))
        return -1;
    // The axis is a direction, so it is not scaled as the anchor is.
    def.Initialize(a->body, b->body, m_scale * anchor, axis);
    def.collideConnected = collide;
    // Travel limits are lengths and need the scale: -50 to 100 at 0.1 becomes -5 to 10 m. Zero is
    // the bodies' position at creation.
    def.lowerTranslation = lower * m_scale;
    def.upperTranslation = upper * m_scale;
    def.maxMotorForce = maxMotorForce;
    def.motorSpeed = motorSpeed;
    def.enableLimit = enableLimit;
    def.enableMotor = enableMotor;
    return AddJoint(&def, PHYSICS_JOINT_PRISMATIC);
}

int32_t CPhysicsWorld::CreatePulleyJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 groundA, b2Vec2 groundB,
                                         b2Vec2 localA, b2Vec2 localB, float ratio, bool collide)
{
    b2PulleyJointDef def;
    // The pulley keeps length A plus ratio times length B constant. With a ratio of 2, letting out
    // 1 m on side B takes 2 m from side A, so a ratio near zero would leave B without effect.
    if (!Joint_Begin(&def, a, b, collide) || !Physics_Check(ratio > b2_epsilon, L"ratio > b2_epsilon"))
        return -1;
    // Initialize expects world points, so the local anchors are turned into world ones first. Only
    // the ground points are scaled; localA and localB are used as metres in each body's frame.
    def.Initialize(a->body, b->body, m_scale * groundA, m_scale * groundB, WorldAnchor(a->body, localA),
                   WorldAnchor(b->body, localB), ratio);
    def.collideConnected = collide;
    return AddJoint(&def, PHYSICS_JOINT_PULLEY);
}

int32_t CPhysicsWorld::CreateWheelJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchor, b2Vec2 axis,
                                        bool enableMotor, float maxMotorTorque, float motorSpeed, float frequency,
                                        float dampingRatio, bool collide)
{
    b2WheelJointDef def;
    if (!Joint_Begin(&def, a, b, collide))
        return -1;
    def.Initialize(a->body, b->body, m_scale * anchor, axis);
    def.collideConnected = collide;
    def.enableMotor = enableMotor;
    def.maxMotorTorque = maxMotorTorque;
    def.motorSpeed = motorSpeed;
    b2LinearStiffness(def.stiffness, def.damping, frequency, dampingRatio, a->body, b->body);
    // The definition holds the derived stiffness and damping, while the record gets the original
    // frequency and ratio so that codes 17 and 18 can return them and derive the spring again.
    return AddJoint(&def, PHYSICS_JOINT_WHEEL, frequency, dampingRatio);
}

int32_t CPhysicsWorld::CreateWeldJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchor, float referenceDegrees,
                                       float frequency, float dampingRatio, bool collide)
{
    b2WeldJointDef def;
    if (!Joint_Begin(&def, a, b, collide))
        return -1;
    // Has to run before the reference angle is set: Initialize writes the bodies' present angle
    // difference there, which would replace the script's value.
    def.Initialize(a->body, b->body, m_scale * anchor);
    def.collideConnected = collide;
    // As joint limits: the script's sign, not the negated one of image angles.
    def.referenceAngle = referenceDegrees * RADIANS_PER_DEGREE;
    b2AngularStiffness(def.stiffness, def.damping, frequency, dampingRatio, a->body, b->body);
    return AddJoint(&def, PHYSICS_JOINT_WELD, frequency, dampingRatio);
}

int32_t CPhysicsWorld::CreateFrictionJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchor, float maxForce,
                                           float maxTorque, bool collide)
{
    b2FrictionJointDef def;
    // The checks stop at the first failure, so a call with several bad values raises once. Zero
    // passes and gives a joint that applies no friction of that sort.
    if (!Joint_Begin(&def, a, b, collide)
        || !Physics_Check(b2IsValid(maxForce) && maxForce >= 0, L"b2IsValid(force) && force >= 0.0f")
        || !Physics_Check(b2IsValid(maxTorque) && maxTorque >= 0, L"b2IsValid(torque) && torque >= 0.0f"))
        return -1;
    def.Initialize(a->body, b->body, m_scale * anchor);
    def.collideConnected = collide;
    def.maxForce = maxForce;
    def.maxTorque = maxTorque;
    return AddJoint(&def, PHYSICS_JOINT_FRICTION);
}

int32_t CPhysicsWorld::CreateGearJoint(CPhysicsObject* a, CPhysicsObject* b, const CPhysicsJoint* joint1,
                                       const CPhysicsJoint* joint2, float ratio)
{
    // The library can gear only these two kinds. Another kind gives -1 without raising an error,
    // and both records must be non-null because they are read straight away.
    auto geared = [](const CPhysicsJoint* j) {
        return j->kind == PHYSICS_JOINT_REVOLUTE || j->kind == PHYSICS_JOINT_PRISMATIC;
    };
    if (!geared(joint1) || !geared(joint2))
        return -1;
    b2GearJointDef def;
    if (!Joint_Begin(&def, a, b, false))
        return -1;
    // The gear keeps pointers to both library joints, which is why DeleteJoint removes gears
    // before a joint they rest on.
    def.joint1 = joint1->joint;
    def.joint2 = joint2->joint;
    def.ratio = ratio;
    return AddJoint(&def, PHYSICS_JOINT_GEAR);
}

bool CPhysicsWorld::DeleteJoint(int32_t id)
{
    CPhysicsJoint* record = Physics_FindJoint(id);
    if (!record)
        return false;
    // The joint lives in its own world, which need not be this one.
    b2World* library = record->world->m_world;
    // Copied out now, as was the library world, because the record is freed before the joint is
    // destroyed.
    b2Joint* joint = record->joint;
    for (b2Joint* other = library->GetJointList(); other;) {
        b2Joint* next = other->GetNext();
        if (other->GetType() == e_gearJoint) {
            auto* gear = static_cast<b2GearJoint*>(other);
            // A gear left behind would point at a destroyed joint in the next step, so each gear
            // using this one goes first.
            if (gear->GetJoint1() == joint || gear->GetJoint2() == joint) {
                if (CPhysicsJoint* gearRecord = Physics_FindJointRecord(gear))
                    Physics_ForgetJointRecord(gearRecord);
                library->DestroyJoint(gear);
                next = library->GetJointList(); // the list changed under the walk
            }
        }
        other = next;
    }
    // Forgetting comes before DestroyJoint because it clears the user data inside the joint.
    Physics_ForgetJointRecord(record);
    library->DestroyJoint(joint);
    return true;
}

void CPhysicsWorld::DeleteAllJoints()
{
    // Deleting one joint may take gear joints over it too, so the walk starts again after each.
    for (b2Joint* joint = m_world->GetJointList(); joint;) {
        CPhysicsJoint* record = Physics_FindJointRecord(joint);
        // Each restart follows the removal of at least one joint, so the loop ends. Joints without
        // a record are stepped over and stay in the world.
        if (record && DeleteJoint(record->id))
            joint = m_world->GetJointList();
        else
            joint = joint->GetNext();
    }
}
