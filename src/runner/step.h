// The step: the fixed sequence of per-frame passes over the current room's instances.
#pragma once
#include <cstdint>

class CInstance;

enum StepKind : int32_t {
    STEP_NORMAL = 0,
    STEP_BEGIN = 1,
    STEP_END = 2,
};

// One game step: every pass in order, each followed by UpdateActiveLists; a pending room code ends it.
void DoAStep();
// The Step events of one kind on the instances of the list (3, kind); the sequences get theirs first.
void HandleStep(int32_t kind);
void HandleAlarm();
// Outside room, boundary, outside view and boundary view events.
void HandleOther();
// Friction, gravity, paths and speeds; true when a physics world moved the instances instead.
bool HandleInstanceMovement(bool anyPath);
