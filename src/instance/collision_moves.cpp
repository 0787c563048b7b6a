// Contact, outside and bounce moves over the place queries.
#include "instance/collision_moves.h"

#include <cmath>

#include "instance/collision_query.h"
#include "instance/collision_round.h"
#include "instance/instance.h"

namespace {

constexpr int32_t MAX_STEPS = 1000000;

bool Place_IsFree(CInstance* caller, bool all, float x, float y)
{
    return all ? Collision_PlaceEmpty(caller, COLLISION_TARGET_ALL, x, y) : Collision_PlaceFree(caller, x, y);
}

// Callers negate the sine because y grows downward: 90 degrees gives dx 0 and dy -1, one pixel up.
float Radians(float degrees)
{
    return degrees * PI_SINGLE / 180.0f;
}

}  // namespace

int32_t Motion_StepCount(float maxDistance)
{
    // Negated so that NaN, which fails every comparison, takes this branch too.
    if (!(maxDistance > 0))
        return 1000;
    double steps = std::nearbyint(double(maxDistance));
    // The limit is applied before the cast, as a double beyond int32_t's range has no defined
    // conversion. A maximum of 0.4 rounds to 0 steps, so the caller stays put.
    return steps >= MAX_STEPS ? MAX_STEPS : int32_t(steps);
}

void Motion_MoveContact(CInstance* caller, bool all, float direction, float maxDistance)
{
    if (!caller)
        return;
    int32_t steps = Motion_StepCount(maxDistance);
    float a = Radians(direction);
    float dx = std::cos(a), dy = -std::sin(a);
    if (!Place_IsFree(caller, all, caller->i_x, caller->i_y))
        return;
    for (int32_t i = 0; i < steps; i++) {
        // The next spot is tested before the move, so the caller stops at the last free one.
        float x = caller->i_x + dx, y = caller->i_y + dy;
        if (!Place_IsFree(caller, all, x, y))
            return;
        caller->SetPosition(x, y);
    }
}

bool Motion_MoveOutside(CInstance* caller, bool all, float direction, float maxDistance)
{
    if (!caller)
        return true;
    int32_t steps = Motion_StepCount(maxDistance);
    float a = Radians(direction);
    float dx = std::cos(a), dy = -std::sin(a);
    for (int32_t i = 0; i < steps && !Place_IsFree(caller, all, caller->i_x, caller->i_y); i++)
        caller->SetPosition(caller->i_x + dx, caller->i_y + dy);
    // Tested again because the loop may run out of steps just after a move.
    return Place_IsFree(caller, all, caller->i_x, caller->i_y);
}

void Motion_MoveBounce(CInstance* caller, bool advanced, bool all)
{
    if (!caller)
        return;
    bool hit = false;
    if (!Place_IsFree(caller, all, caller->i_x, caller->i_y)) {
        // x and y are read after this, so every probe below starts from the restored position.
        caller->SetPosition(caller->i_xprevious, caller->i_yprevious);
        hit = true;
    }
    float x = caller->i_x, y = caller->i_y;
    if (!advanced) {
        float hs = caller->i_hspeed, vs = caller->i_vspeed;
        bool h = Place_IsFree(caller, all, x + hs, y);
        bool v = Place_IsFree(caller, all, x, y + vs);
        bool d = Place_IsFree(caller, all, x + hs, y + vs);
        // Blocked both ways, or free both ways but not diagonally: back the way it came.
        bool both = (!h && !v) || (h && v && !d);
        // With only the horizontal step blocked, hspeed alone turns round; a corner met only
        // diagonally reverses both.
        bool reverseH = both || (v && !h);
        bool reverseV = both || (h && !v);
        if (reverseH)
            caller->SetHSpeed(-hs);
        if (reverseV)
            caller->SetVSpeed(-vs);
        return;
    }
    float h0 = float(std::nearbyint(double(caller->i_direction) / 10.0) * 10.0);
    float speed = caller->i_speed;
    auto probeFree = [&](float degrees) {
        float a = Radians(degrees);
        return Place_IsFree(caller, all, x + std::cos(a) * speed, y - std::sin(a) * speed);
    };
    // Stands when all 35 probes on this side are blocked.
    float down = h0 - 350;
    for (int32_t k = 1; k <= 35; k++) {
        if (probeFree(h0 - 10.0f * float(k))) {
            down = h0 - 10.0f * float(k);
            break;
        }
        hit = true;
    }
    float up = h0 + 350;
    for (int32_t k = 1; k <= 35; k++) {
        if (probeFree(h0 + 10.0f * float(k))) {
            // Reached with hit unset only if the start and the first probe on either side were
            // free: nothing to bounce off.
            if (!hit)
                return;
            up = h0 + 10.0f * float(k);
            break;
        }
        hit = true;
    }
    // Mirrors the heading about the surface the two free edges span: h0 300 onto a floor, with
    // edges 170 and 370, gives 420, the same heading as 60.
    caller->SetDirection(down + up + 180 - h0);
}
