// Joints between two instances' bodies: the program-wide joint table keyed by id, and the value codes
// scripts read and change through a record.
#pragma once
#include <box2d/box2d.h>

#include <cstdint>

class CPhysicsWorld;

// Joint angles reach scripts in degrees and the library in radians.
constexpr float RADIANS_PER_DEGREE = 3.1415927f / 180.0f;

// The engine's kind numbers, the library's where it has the kind; a rope is a library distance joint
// that keeps kind 10 here.
enum PhysicsJointKind : int32_t {
    PHYSICS_JOINT_REVOLUTE = 1,
    PHYSICS_JOINT_PRISMATIC = 2,
    PHYSICS_JOINT_DISTANCE = 3,
    PHYSICS_JOINT_PULLEY = 4,
    PHYSICS_JOINT_GEAR = 6,
    PHYSICS_JOINT_WHEEL = 7,
    PHYSICS_JOINT_WELD = 8,
    PHYSICS_JOINT_FRICTION = 9,
    PHYSICS_JOINT_ROPE = 10,
};

constexpr int32_t PHYSICS_JOINT_BUCKETS = 512;

struct CPhysicsJoint {
    CPhysicsWorld* world;
    b2Joint* joint;
    int32_t id;
    int32_t kind;
    // Springs as the script gave them; the library gets stiffness and damping made from them.
    float frequency;
    float dampingRatio;
    CPhysicsJoint* next;  // in its bucket

    // Wheel, prismatic and revolute joints: wakes both bodies, then switches the motor.
    void EnableMotor(bool on);
    // Codes 0..24; 0 for another code or a kind that lacks the value.
    float GetValue(int32_t code) const;
    // Nothing for another code or kind; a value the library would assert on raises and changes nothing.
    void SetValue(int32_t code, float value);
};

// A new record with the next id (the first of a run is 1; ids are never reused), entered in the table.
int32_t Physics_AddJointRecord(CPhysicsWorld* world, b2Joint* joint, int32_t kind, float frequency,
                               float dampingRatio);
CPhysicsJoint* Physics_FindJoint(int32_t id);
// The record holding the library joint; null when none.
CPhysicsJoint* Physics_FindJointRecord(b2Joint* joint);
// Takes the record out of the table and frees it; the library joint, still alive, is the caller's.
void Physics_ForgetJointRecord(CPhysicsJoint* record);
// The library's stiffness and damping for the record's frequency and ratio over its two bodies.
void Physics_ApplyJointSpring(CPhysicsJoint* record);
