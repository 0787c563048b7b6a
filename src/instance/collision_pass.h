// The candidate pairs of the step's collision pass (HandleCollision) and the number of the pass.
#pragma once
#include <cstdint>

class CInstance;

struct CollisionCandidate {
    CInstance* searching;
    CInstance* found;
};

// Capacity starts at 32 and doubles.
struct CollisionCandidateList {
    CollisionCandidate* pairs;
    int32_t count;
    int32_t capacity;
};

extern CollisionCandidateList Collision_PairList;
// Stamped into each instance's collisionStamp when it searches; one more every pass.
extern int32_t g_CollisionPassNumber;
