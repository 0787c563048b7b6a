// Motion planners: the linear and the potential planner, each as one step of the caller or as a
// route simulated from the caller's place and recorded into a path.
#pragma once
#include <cstdint>

class CInstance;
class CPath;

// The target of the plain planners: obstacles are found by the check-all rule (any instance, or solid
// ones only). Any other target is an object or instance whose meeting blocks a place.
constexpr int32_t PLANNER_TARGET_ALL = -3;
// A recorded route longer than this ends the search with false and the route so far.
constexpr int32_t PLANNER_MAX_POINTS = 100000;

struct PotentialSettings {
    float maximumTurn;
    float turnStep;
    float lookAhead;
    bool turnOnTheSpot;
};

extern PotentialSettings g_PotentialSettings;

// The direction from (x0, y0) toward (x1, y1), counter-clockwise on a y-down screen.
float Motion_DirectionTo(float x0, float y0, float x1, float y1);

bool Motion_LinearStep(CInstance* caller, int32_t target, bool checkAll, float x, float y, float step);
bool Motion_LinearPath(CInstance* caller, CPath* path, int32_t target, bool checkAll, float x, float y, float step);
// Each number is stored as at least 1.
void Motion_PotentialSettings(bool turnOnTheSpot, float maximumTurn, float turnStep, float lookAhead);
bool Motion_PotentialTry(CInstance* caller, int32_t target, bool checkAll, float direction, float step);
bool Motion_PotentialStep(CInstance* caller, int32_t target, bool checkAll, float x, float y, float step);
bool Motion_PotentialPath(CInstance* caller, CPath* path, int32_t target, bool checkAll, float x, float y, float step,
    float factor);
