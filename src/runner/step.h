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
void HandleStep(int32_t kind);
void HandleAlarm();
// Outside room, boundary, outside view and boundary view events.
void HandleOther();
// Friction, gravity, paths and speeds; true when a physics world moved the instances instead.
bool HandleInstanceMovement(bool anyPath);
// The image index advanced by the image speed, with Animation End when it wraps.
void Instance_AdvanceImage(CInstance* instance);
// Draw on every live instance of the list (8, 0); what the room drawing performs for each instance.
void Step_PerformDraw();
