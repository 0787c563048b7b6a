// The linear and potential planners, as steps of the caller and as recorded routes.
#include <cmath>
#include <string>

#include "game_call.h"
#include "instance/game_builtins.h"
#include "instance/motion_planner.h"
#include "support/motion_world.h"

namespace {

class Planner : public MotionWorld {
protected:
    void SetUp() override
    {
        MotionWorld::SetUp();
        m_mover = Object_Add("mover");
        m_wall = Object_Add("wall");
        m_ghost = Object_Add("ghost");
        m_small = Square(10);
        m_path = Path_Add();
    }
    void TearDown() override
    {
        g_PotentialSettings = PotentialSettings{30, 10, 3, true};
        MotionWorld::TearDown();
    }
    CInstance* Mover(float x, float y)
    {
        CInstance* i = Add(m_mover, x, y);
        i->SetSpriteIndex(m_small);
        return i;
    }
    // A solid (wall) or non-solid (ghost) square of side n centred at (x, y).
    CInstance* Obstacle(int32_t object, float x, float y, int32_t n)
    {
        CInstance* i = Add(object, x, y);
        i->SetSpriteIndex(Square(n));
        if (object == m_wall)
            SetSolid(i, true);
        return i;
    }
    int32_t m_mover = 0, m_wall = 0, m_ghost = 0, m_small = 0, m_path = 0;
};

}  // namespace

TEST_F(Planner, LinearStepMovesAndTurnsButKeepsTheSpeed)
{
    CInstance* me = Mover(0, 0);
    EXPECT_EQ(Game_Real(F_MpLinearStep, me, {100, 0, 10, 0}), 0);
    EXPECT_EQ(me->i_x, 10);
    EXPECT_EQ(me->i_direction, 0);
    EXPECT_EQ(me->i_speed, 0);
    me->SetSpeed(2);
    EXPECT_EQ(Game_Real(F_MpLinearStep, me, {10, 50, 10, 0}), 0);
    EXPECT_EQ(me->i_y, 10);
    EXPECT_EQ(me->i_direction, 270);
    EXPECT_EQ(me->i_speed, 2);
    // Within one step the goal is reached.
    EXPECT_EQ(Game_Real(F_MpLinearStep, me, {14, 13, 10, 0}), 1);
    EXPECT_EQ(me->i_x, 14);
    EXPECT_EQ(Game_Real(F_MpLinearStep, me, {14, 13, 10, 0}), 1);

    // A blocked goal closer than one step: arrived, but not moved.
    Obstacle(m_wall, 30, 13, 10);
    EXPECT_EQ(Game_Real(F_MpLinearStep, me, {22, 13, 10, 0}), 1);
    EXPECT_EQ(me->i_x, 14);
    // A blocked step short of the goal: not arrived, not moved.
    EXPECT_EQ(Game_Real(F_MpLinearStep, me, {80, 13, 12, 0}), 0);
    EXPECT_EQ(me->i_x, 14);
}

TEST_F(Planner, ObstaclesByTargetAndCheckAll)
{
    CInstance* me = Mover(0, 0);
    Obstacle(m_ghost, 15, 0, 10);
    struct Row {
        const char* what;
        BuiltinFunction f;
        double last;  // check all, or the target
        float x;      // after one step toward (20, 0)
    } rows[] = {
        {"solid only", F_MpLinearStep, 0, 10},
        {"check all", F_MpLinearStep, 1, 0},
        {"object form, the ghost", F_MpLinearStepObject, 0, 0},
        {"object form, another object", F_MpLinearStepObject, 1, 10},
        {"potential, solid only", F_MpPotentialStep, 0, 10},
        {"potential, check all", F_MpPotentialStep, 1, 0},
        {"potential object form", F_MpPotentialStepObject, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        me->SetPosition(0, 0);
        me->SetDirection(0);
        double target = row.f == F_MpLinearStepObject || row.f == F_MpPotentialStepObject
                            ? (row.last == 0 ? m_ghost : m_wall) : row.last;
        EXPECT_EQ(Game_Real(row.f, me, {40, 0, 10, target}), 0);
        EXPECT_EQ(me->i_x, row.x);
        EXPECT_EQ(me->i_y, 0);
    }
}

TEST_F(Planner, LinearPathRecordsTheRouteAndPutsTheCallerBack)
{
    CInstance* me = Mover(0, 0);
    me->SetDirection(123);
    EXPECT_EQ(Game_Real(F_MpLinearPath, me, {double(m_path), 25, 0, 10, 0}), 1);
    CPath* p = Path_Data(m_path);
    ASSERT_EQ(p->GetNumber(), 4);
    EXPECT_EQ(p->GetPoint(1).x, 10);
    EXPECT_EQ(p->GetPoint(3).x, 25);
    EXPECT_EQ(p->GetPoint(3).speed, 100);
    EXPECT_EQ(p->GetKind(), 0);
    EXPECT_FALSE(p->GetClosed());
    EXPECT_EQ(me->i_x, 0);
    EXPECT_EQ(me->i_direction, 123);

    // From the goal itself: two identical points.
    EXPECT_EQ(Game_Real(F_MpLinearPath, me, {double(m_path), 0, 0, 10, 0}), 1);
    ASSERT_EQ(p->GetNumber(), 2);
    EXPECT_EQ(p->GetPoint(0).x, p->GetPoint(1).x);

    // Stopped by a wall: false with the route so far.
    Obstacle(m_wall, 35, 0, 10);
    EXPECT_EQ(Game_Real(F_MpLinearPath, me, {double(m_path), 80, 0, 10, 0}), 0);
    EXPECT_EQ(p->GetNumber(), 3);
    EXPECT_EQ(p->GetPoint(2).x, 20);
    EXPECT_EQ(me->i_x, 0);
    EXPECT_EQ(me->i_direction, 123);

    // A step of 0 refuses at once.
    EXPECT_EQ(Game_Real(F_MpLinearPath, me, {double(m_path), 80, 0, 0, 0}), 0);
    EXPECT_EQ(p->GetNumber(), 3);
}

// A route may record at most 100,000 points: a tiny step ends with false instead of running on.
TEST_F(Planner, RoutesAreBoundedInPoints)
{
    CInstance* me = Mover(0, 0);
    CPath* p = Path_Data(m_path);
    EXPECT_FALSE(Motion_LinearPath(me, p, PLANNER_TARGET_ALL, false, 1000, 0, 0.001f));
    EXPECT_EQ(p->GetNumber(), PLANNER_MAX_POINTS);
    EXPECT_EQ(me->i_x, 0);
    EXPECT_FALSE(Motion_PotentialPath(me, p, PLANNER_TARGET_ALL, false, 1000, 0, 0.001f, 1e30f));
    EXPECT_EQ(p->GetNumber(), PLANNER_MAX_POINTS);
}

TEST_F(Planner, PotentialSettingsAreAtLeastOne)
{
    Game_Call(F_MpPotentialSettings, nullptr, {0, -5, 2, 0});
    EXPECT_EQ(g_PotentialSettings.maximumTurn, 1);
    EXPECT_EQ(g_PotentialSettings.turnStep, 1);
    EXPECT_EQ(g_PotentialSettings.lookAhead, 2);
    EXPECT_FALSE(g_PotentialSettings.turnOnTheSpot);
    Game_Call(F_MpPotentialSettings, nullptr, {45, 0.5, 7, 1});
    EXPECT_EQ(g_PotentialSettings.maximumTurn, 45);
    EXPECT_EQ(g_PotentialSettings.turnStep, 1);
    EXPECT_EQ(g_PotentialSettings.lookAhead, 7);
    EXPECT_TRUE(g_PotentialSettings.turnOnTheSpot);
}

TEST_F(Planner, PotentialStepSteersAroundAndTurnsOnTheSpot)
{
    CInstance* me = Mover(0, 0);
    // A post straight ahead: the fan finds a direction within the maximum turn.
    Obstacle(m_wall, 15, 0, 4);
    EXPECT_EQ(Game_Real(F_MpPotentialStep, me, {100, 0, 5, 0}), 0);
    EXPECT_NE(me->i_direction, 0);
    EXPECT_LE(std::fmin(me->i_direction, 360 - me->i_direction), 30);
    EXPECT_NE(me->i_y, 0);

    // Walled in on every side: turn by the maximum turn without moving.
    CInstance* boxed = Mover(500, 500);
    Obstacle(m_wall, 500, 500, 200);
    boxed->SetDirection(10);
    EXPECT_EQ(Game_Real(F_MpPotentialStep, boxed, {700, 500, 5, 0}), 0);
    EXPECT_EQ(boxed->i_x, 500);
    EXPECT_EQ(boxed->i_direction, 40);
    g_PotentialSettings.turnOnTheSpot = false;
    EXPECT_EQ(Game_Real(F_MpPotentialStep, boxed, {700, 500, 5, 0}), 0);
    EXPECT_EQ(boxed->i_direction, 40);

    // Within one step: arrives, moving only when the goal is free.
    EXPECT_EQ(Game_Real(F_MpPotentialStep, boxed, {503, 500, 5, 0}), 1);
    EXPECT_EQ(boxed->i_x, 500);
    CInstance* free = Mover(0, 300);
    EXPECT_EQ(Game_Real(F_MpPotentialStep, free, {0, 296, 5, 0}), 1);
    EXPECT_EQ(free->i_y, 296);
    EXPECT_EQ(free->i_direction, 90);
}

TEST_F(Planner, PotentialPathOutcomes)
{
    CPath* p = Path_Data(m_path);
    p->AddPoint(1, 2, 3);
    CInstance* me = Mover(0, 0);
    me->SetDirection(200);
    // A factor below 1 refuses without touching the path.
    EXPECT_EQ(Game_Real(F_MpPotentialPath, me, {double(m_path), 100, 0, 5, 0.5, 0}), 0);
    EXPECT_EQ(p->GetNumber(), 1);
    EXPECT_EQ(p->GetPoint(0).x, 1);

    // An open field: the route ends on the goal and the caller is put back.
    me->SetDirection(0);
    EXPECT_EQ(Game_Real(F_MpPotentialPath, me, {double(m_path), 100, 0, 5, 2, 0}), 1);
    EXPECT_EQ(p->GetPoint(p->GetNumber() - 1).x, 100);
    EXPECT_FLOAT_EQ(p->GetLength(), 100);
    EXPECT_EQ(me->i_x, 0);
    EXPECT_EQ(me->i_direction, 0);

    // Facing away, the turn limit bends the route: with factor 1 it is too long.
    me->SetDirection(180);
    EXPECT_EQ(Game_Real(F_MpPotentialPath, me, {double(m_path), 100, 0, 5, 1, 0}), 0);
    EXPECT_GT(p->GetLength(), 100);
    EXPECT_EQ(me->i_direction, 180);

    // Walled in: the route stalls, and after more than 100 steps without progress the search gives up.
    CInstance* boxed = Mover(500, 500);
    Obstacle(m_wall, 500, 500, 200);
    boxed->SetDirection(10);
    EXPECT_EQ(Game_Real(F_MpPotentialPath, boxed, {double(m_path), 900, 500, 5, 10, 0}), 0);
    EXPECT_EQ(p->GetNumber(), 102);
    EXPECT_EQ(p->GetLength(), 0);
    EXPECT_EQ(boxed->i_x, 500);
    EXPECT_EQ(boxed->i_direction, 10);
}

TEST_F(Planner, PathBuiltinsNeedAPathAndAnInstance)
{
    CInstance* me = Mover(0, 0);
    for (BuiltinFunction f : {F_MpLinearPath, F_MpLinearPathObject, F_MpPotentialPath, F_MpPotentialPathObject}) {
        EXPECT_EQ(Raised([&] { Game_Call(f, me, {99, 10, 10, 1, 2, 0}); }), "Trying to assign to a non-existing path.");
        CatchingScope catching;
        EXPECT_TRUE(Builtin_GivesUndefined(Game_Call(f, me, {99, 10, 10, 1, 2, 0})));
    }
    ZyObjectBase* structure = new ZyObjectBase(0, VALUE_UNSET);
    CInstance* notInstance = reinterpret_cast<CInstance*>(structure);
    for (BuiltinFunction f : {F_MpLinearStep, F_MpLinearStepObject, F_MpLinearPath, F_MpLinearPathObject, F_MpPotentialStep,
                              F_MpPotentialStepObject, F_MpPotentialPath, F_MpPotentialPathObject})
        EXPECT_TRUE(Builtin_GivesUndefined(Game_Call(f, notInstance, {double(m_path), 10, 10, 1, 2, 0})));
    delete structure;
}
