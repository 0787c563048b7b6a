// CInstance motion: direction and speed from the vector and back, friction and gravity, paths.
#include "instance/instance.h"

#include <cmath>

#include "instance/path_table.h"

// Keeps the two forms of an instance's velocity in step: after a change to hspeed and vspeed,
// ComputeDirectionAndSpeed derives the other pair, and ComputeSpeedVector goes the opposite way.
// Angles are in degrees, and direction 90 means a negative vspeed, hence the minus signs on the
// sines. Both methods also mark the box dirty and queue a collision update. Paths work
// differently: StartPath fills the path state, and UpdatePath advances it, places the instance
// itself and leaves the speed at 0.
static constexpr double MOTION_PI = 3.1415927;

// Values within 0.0001 of an integer become that integer (ties to even).
static double Motion_Snap(double value)
{
    double nearest = std::nearbyint(value);
    return std::fabs(value - nearest) < 0.0001 ? nearest : value;
}

void CInstance::ComputeDirectionAndSpeed()
{
    double h = i_hspeed;
    double v = i_vspeed;
    double direction;
    if (h != 0) {
        double a = std::atan2(v, h) * 180.0 / MOTION_PI;
        // The vector (3, -3) gives a = -45 and direction 45; (3, 3) gives a = 45 and direction
        // 315.
        direction = a <= 0 ? -a : 360.0 - a;
    } else {
        // An instance at rest gets direction 0, whatever it was before.
        direction = v > 0 ? 270.0 : v < 0 ? 90.0 : 0.0;
    }
    // Snapping comes before the remainder, so 359.99995 becomes 360 and then 0, which keeps the
    // result below 360.
    i_direction = static_cast<float>(std::fmod(Motion_Snap(direction), 360.0));
    i_speed = static_cast<float>(Motion_Snap(std::sqrt(h * h + v * v)));
    m_instanceFlags |= INSTANCE_FLAG_BBOX_DIRTY;
    QueueCollisionUpdate();
}

void CInstance::ComputeSpeedVector()
{
    double r = i_direction * MOTION_PI / 180.0;
    // With direction 90 and speed 4 the cosine term is a tiny nonzero value; snapping makes hspeed
    // 0 and vspeed -4, so there is no sideways drift.
    i_hspeed = static_cast<float>(Motion_Snap(std::cos(r) * i_speed));
    i_vspeed = static_cast<float>(Motion_Snap(-std::sin(r) * i_speed));
    m_instanceFlags |= INSTANCE_FLAG_BBOX_DIRTY;
    QueueCollisionUpdate();
}

// Adds the motion as a vector, then derives direction and speed from the sum, so speed comes out
// as a length and is not negative.
void CInstance::AddMotion(float angle, float amount)
{
    double r = angle * MOTION_PI / 180.0;
    i_hspeed = static_cast<float>(i_hspeed + std::cos(r) * amount);
    i_vspeed = static_cast<float>(i_vspeed - std::sin(r) * amount);
    ComputeDirectionAndSpeed();
}

void CInstance::ApplyFrictionAndGravity()
{
    if (i_friction != 0) {
        float s = i_speed > 0 ? i_speed - i_friction : i_speed + i_friction;
        // Friction may stop the motion but not reverse it: speed 0.3 with friction 0.5 gives -0.2,
        // which crosses zero and becomes 0.
        if ((i_speed > 0 && s < 0) || (i_speed < 0 && s > 0)) {
            i_speed = 0;
            ComputeSpeedVector();
        } else if (i_speed != 0 && s != i_speed) {
            i_speed = s;
            ComputeSpeedVector();
        }
    }
    // Gravity comes after friction, so what it adds in this call is not slowed until the next one.
    if (i_gravity != 0)
        AddMotion(i_gravitydir, i_gravity);
}

void CInstance::StartPath(int32_t path, bool relative, int32_t endAction, float speed, float scale, float orientation)
{
    InstancePathState* state = GetPathState();
    state->pathIndex = path;
    if (path < 0)
        return;
    const CPath* data = Path_Data(path);
    if (!data || data->GetLength() <= 0 || scale < 0) {
        state->pathIndex = -1;
        return;
    }
    state->pathSpeed = speed;
    // A negative speed walks the path backwards, so it starts from the end.
    state->pathPosition = speed >= 0 ? 0.0f : 1.0f;
    state->pathPositionPrevious = state->pathPosition;
    state->pathScale = scale;
    state->pathOrientation = orientation;
    state->pathEndAction = endAction;
    // A relative path takes the instance's own place as origin, and UpdatePath adds offsets from
    // the path's first point to it. Otherwise the origin is that first point, so at scale 1 and
    // orientation 0 the path's own coordinates come out.
    if (relative) {
        state->pathOriginX = i_x;
        state->pathOriginY = i_y;
        return;
    }
    SetPosition(data->GetX(state->pathPosition), data->GetY(state->pathPosition));
    state->pathOriginX = data->GetX(0);
    state->pathOriginY = data->GetY(0);
}

// The end actions at position 0 (moving backwards) or 1 (moving forwards).
static void Path_ApplyEndAction(InstancePathState* s, const CPath* path, double p, double a)
{
    // An end counts only when moving towards it, so a path that has just started at 0 going
    // forwards is left alone.
    bool atStart = p == 0 && s->pathSpeed < 0;
    bool atEnd = p == 1 && s->pathSpeed > 0;
    switch (s->pathEndAction) {
    case 0:
        if (atStart || atEnd)
            s->pathIndex = -1;
        break;
    case 1:
        if (atStart)
            s->pathPosition += 1;
        else if (atEnd)
            s->pathPosition -= 1;
        break;
    case 2: {
        // The origin moves by the scaled and rotated distance from start to end, so the next lap
        // begins where this one stopped. A path from (0, 0) to (100, 0) at scale 2 and orientation
        // 0 shifts the origin by 200.
        double dx = path->GetX(1) - path->GetX(0);
        double dy = path->GetY(1) - path->GetY(0);
        double sx = (std::sin(a) * dy + std::cos(a) * dx) * s->pathScale;
        double sy = (std::cos(a) * dy - std::sin(a) * dx) * s->pathScale;
        if (atStart) {
            s->pathOriginX = static_cast<float>(s->pathOriginX - sx);
            s->pathOriginY = static_cast<float>(s->pathOriginY - sy);
            s->pathPosition += 1;
        } else if (atEnd) {
            s->pathOriginX = static_cast<float>(s->pathOriginX + sx);
            s->pathOriginY = static_cast<float>(s->pathOriginY + sy);
            s->pathPosition -= 1;
        }
        break;
    }
    case 3:
        // The position stays at its end (-0 is 0, 2 - 1 is 1) and only the sign of the speed
        // turns.
        if (atStart) {
            s->pathPosition = -s->pathPosition;
            s->pathSpeed = std::fabs(s->pathSpeed);
        } else if (atEnd) {
            s->pathPosition = 2 - s->pathPosition;
            s->pathSpeed = -std::fabs(s->pathSpeed);
        }
        break;
    default:
        s->pathIndex = -1;
        s->pathPosition = 1;
        break;
    }
}

bool CInstance::UpdatePath()
{
    InstancePathState* s = m_pathTimeline;
    if (!s || s->pathIndex < 0)
        return false;
    const CPath* path = Path_Data(s->pathIndex);
    double length = path ? path->GetLength() : 0;
    // A state written through path_index has scale 0: dividing by it would give no usable position.
    if (length <= 0 || !(s->pathScale > 0))
        return false;
    double a = s->pathOrientation * MOTION_PI / 180.0;
    double f = path->GetPosition(s->pathPosition).speed;
    // The point's speed works as a percentage: at 100, with scale 1, path speed 4 and length 200,
    // the position rises by 0.02.
    double p = s->pathPosition + (f / (s->pathScale * 100.0)) * s->pathSpeed / length;
    if (!std::isfinite(p))
        return false;
    p = p < 0 ? 0 : p > 1 ? 1 : p;
    s->pathPosition = static_cast<float>(p);
    bool ended = false;
    if (p == 0 || p == 1) {
        // A path with speed 0 resting on either end is not reported as ended.
        ended = s->pathSpeed != 0;
        Path_ApplyEndAction(s, path, p, a);
    }
    // Read after the end action, so a wrapped position already counts. The path pointer is still
    // used when the action has set pathIndex to -1, which places the instance at the end point.
    PathPoint at = path->GetPosition(s->pathPosition);
    double dx = at.x - path->GetX(0);
    double dy = at.y - path->GetY(0);
    float newX = static_cast<float>((std::sin(a) * dy + std::cos(a) * dx) * s->pathScale + s->pathOriginX);
    float newY = static_cast<float>((std::cos(a) * dy - std::sin(a) * dx) * s->pathScale + s->pathOriginY);
    if (!std::isfinite(newX) || !std::isfinite(newY))
        return false;
    // The step is written as a velocity just so that direction follows the path; if neither
    // component differs, the direction stays as it was.
    if (i_hspeed != newX - i_x) {
        i_hspeed = newX - i_x;
        ComputeDirectionAndSpeed();
    }
    if (i_vspeed != newY - i_y) {
        i_vspeed = newY - i_y;
        ComputeDirectionAndSpeed();
    }
    // Speed and vector go back to 0 so that the step is not also left behind as ordinary motion.
    // ComputeSpeedVector does not touch the direction found above.
    if (i_speed != 0) {
        i_speed = 0;
        ComputeSpeedVector();
    }
    SetPosition(newX, newY);
    return ended;
}
