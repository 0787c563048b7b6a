// The linear and potential planners.
#include "instance/motion_planner.h"

#include <cmath>

#include "instance/instance.h"
#include "instance/path_table.h"
#include "instance/collision_moves.h"
#include "instance/collision_query.h"

// Moves an instance toward a goal one step at a time, either in a straight line or by steering
// around obstacles, and can run the same steps in advance to record a route. The path functions
// move the real caller through the step functions, read its position after each call and let
// SavedPlace put it back at the end. Both kinds of step test a place before moving there. Steering
// reads g_PotentialSettings, which all callers share, so a change affects the later steps of every
// instance.
PotentialSettings g_PotentialSettings = {30, 10, 3, true};

namespace {

constexpr float PLANNER_PI = 3.1415927f;

bool Planner_Free(CInstance* caller, int32_t target, bool checkAll, float x, float y)
{
    // A specific target is tested alone, so checkAll plays no part here.
    if (target != PLANNER_TARGET_ALL)
        return !Collision_PlaceMeeting(caller, target, x, y);
    return checkAll ? Collision_PlaceEmpty(caller, PLANNER_TARGET_ALL, x, y) : Collision_PlaceFree(caller, x, y);
}

float Planner_Distance(const CInstance* caller, float x, float y)
{
    float dx = x - caller->i_x;
    float dy = y - caller->i_y;
    return std::sqrt(dx * dx + dy * dy);
}

// Into [0, 360); false for a value that has no direction.
bool Planner_Reduce(float* a)
{
    if (!std::isfinite(*a))
        return false;
    float r = std::fmod(*a, 360.0f);
    // fmod keeps the sign, so -90 becomes 270 here; 0 becomes 360 and the next loop brings it back
    // to 0.
    while (r <= 0)
        r += 360;
    while (r >= 360)
        r -= 360;
    *a = r;
    return true;
}

// The caller's place and direction, put back when a route has been simulated.
struct SavedPlace {
    CInstance* caller;
    float x, y, direction;
    explicit SavedPlace(CInstance* c) : caller(c), x(c->i_x), y(c->i_y), direction(c->i_direction) {}
    // Runs on each return after the save, so a failed search also leaves the caller where it
    // stood.
    ~SavedPlace()
    {
        caller->SetPosition(x, y);
        caller->SetDirection(direction);
    }
    SavedPlace(const SavedPlace&) = delete;
    SavedPlace& operator=(const SavedPlace&) = delete;
};

void Planner_BeginRoute(CPath* path, const CInstance* caller)
{
    path->ClearForRoute(0);
    path->SetKind(PATH_KIND_STRAIGHT);
    path->SetClosed(false);
    path->AddPoint(caller->i_x, caller->i_y, 100);
}

}  // namespace

float Motion_DirectionTo(float x0, float y0, float x1, float y1)
{
    float dx = x1 - x0;
    float dy = y1 - y0;
    // A vertical offset is settled here: down is 270, up is 90, and coinciding points give 0.
    if (dx == 0)
        return dy > 0 ? 270.0f : dy < 0 ? 90.0f : 0.0f;
    // Since y grows downward the angle is mirrored: the offset (10, -10) gives t = -45 and the
    // result 45, while (10, 10) gives t = 45 and the result 315.
    float t = static_cast<float>(std::atan2(dy, dx)) * 180.0f / PLANNER_PI;
    return t <= 0 ? -t : 360.0f - t;
}

bool Motion_LinearStep(CInstance* caller, int32_t target, bool checkAll, float x, float y, float step)
{
    if (caller->i_x == x && caller->i_y == y)
        return true;
    float d = Planner_Distance(caller, x, y);
    bool arrives = step >= d;
    float cx = x, cy = y;
    if (!arrives) {
        cx = caller->i_x + step * (x - caller->i_x) / d;
        cy = caller->i_y + step * (y - caller->i_y) / d;
    }
    // A blocked place leaves the caller unmoved, yet the result is still true when the goal lies
    // within one step.
    if (!Planner_Free(caller, target, checkAll, cx, cy))
        return arrives;
    caller->SetDirection(Motion_DirectionTo(caller->i_x, caller->i_y, cx, cy));
    caller->SetPosition(cx, cy);
    return arrives;
}

bool Motion_LinearPath(CInstance* caller, CPath* path, int32_t target, bool checkAll, float x, float y, float step)
{
    if (!path || !(step > 0))
        return false;
    SavedPlace saved(caller);
    Planner_BeginRoute(path, caller);
    while (path->GetNumber() < PLANNER_MAX_POINTS) {
        float bx = caller->i_x, by = caller->i_y;
        if (Motion_LinearStep(caller, target, checkAll, x, y, step)) {
            path->AddPoint(x, y, 100);
            return true;
        }
        // An unmoved caller would only repeat the same step, so the search ends and the path keeps
        // the points recorded so far.
        if (caller->i_x == bx && caller->i_y == by)
            return false;
        path->AddPoint(caller->i_x, caller->i_y, 100);
    }
    return false;
}

void Motion_PotentialSettings(bool turnOnTheSpot, float maximumTurn, float turnStep, float lookAhead)
{
    g_PotentialSettings.maximumTurn = maximumTurn < 1 ? 1 : maximumTurn;
    g_PotentialSettings.turnStep = turnStep < 1 ? 1 : turnStep;
    g_PotentialSettings.lookAhead = lookAhead < 1 ? 1 : lookAhead;
    g_PotentialSettings.turnOnTheSpot = turnOnTheSpot;
}

bool Motion_PotentialTry(CInstance* caller, int32_t target, bool checkAll, float direction, float step)
{
    float a = direction;
    float current = caller->i_direction;
    if (!Planner_Reduce(&a) || !Planner_Reduce(&current))
        return false;
    float g = std::fabs(a - current);
    // Takes the shorter way round: 350 and 10 differ by 340, which becomes 20.
    if (g > 180)
        g = 360 - g;
    if (g_PotentialSettings.maximumTurn < g)
        return false;
    float r = PLANNER_PI * direction / 180.0f;
    float ux = std::cos(r), uy = -std::sin(r);
    float ahead = g_PotentialSettings.lookAhead * step;
    // With lookAhead 3 and step 4, the place 12 units away must be free as well as the one 4 units
    // away; the line between them is not tested.
    if (!Planner_Free(caller, target, checkAll, caller->i_x + ux * ahead, caller->i_y + uy * ahead))
        return false;
    float sx = caller->i_x + ux * step, sy = caller->i_y + uy * step;
    if (!Planner_Free(caller, target, checkAll, sx, sy))
        return false;
    caller->SetDirection(direction);
    caller->SetPosition(sx, sy);
    return true;
}

bool Motion_PotentialStep(CInstance* caller, int32_t target, bool checkAll, float x, float y, float step)
{
    if (caller->i_x == x && caller->i_y == y)
        return true;
    if (step >= Planner_Distance(caller, x, y)) {
        if (Planner_Free(caller, target, checkAll, x, y)) {
            caller->SetDirection(Motion_DirectionTo(caller->i_x, caller->i_y, x, y));
            caller->SetPosition(x, y);
        }
        return true;
    }
    float g = Motion_DirectionTo(caller->i_x, caller->i_y, x, y);
    // Fans out from the goal direction and takes the first one Motion_PotentialTry accepts: with
    // turnStep 10 that is g, g - 10, g + 10, g - 20 and so on, up to 170 to either side. The false
    // returned after a move means that the goal is not reached yet.
    for (float k = 0; k < 180; k += g_PotentialSettings.turnStep) {
        if (Motion_PotentialTry(caller, target, checkAll, g - k, step)
            || Motion_PotentialTry(caller, target, checkAll, g + k, step))
            return false;
    }
    // No direction was accepted; turning in place brings other directions within maximumTurn for
    // the next call.
    if (g_PotentialSettings.turnOnTheSpot)
        caller->SetDirection(caller->i_direction + g_PotentialSettings.maximumTurn);
    return false;
}

bool Motion_PotentialPath(CInstance* caller, CPath* path, int32_t target, bool checkAll, float x, float y, float step,
    float factor)
{
    if (!path || !(step > 0) || !(factor >= 1))
        return false;
    // Must be measured before the simulation moves the caller: a distance of 100 with factor 4
    // ends the search once the route is longer than 400.
    float limit = Planner_Distance(caller, x, y) * factor;
    SavedPlace saved(caller);
    Planner_BeginRoute(path, caller);
    float previous = path->GetLength();
    int32_t stalled = 0;
    while (path->GetNumber() < PLANNER_MAX_POINTS) {
        if (Motion_PotentialStep(caller, target, checkAll, x, y, step)) {
            path->AddPoint(x, y, 100);
            return true;
        }
        path->AddPoint(caller->i_x, caller->i_y, 100);
        float u = path->GetLength();
        if (limit < u)
            return false;
        // A step that only turns the caller adds no length. Up to 100 of these in a row are
        // accepted, which gives it time to turn toward a free direction; the next one ends the
        // search.
        if (u != previous) {
            stalled = 0;
        } else if (stalled < 100) {
            stalled++;
        } else {
            return false;
        }
        previous = u;
    }
    return false;
}
