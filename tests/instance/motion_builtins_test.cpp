// The builtins that move the calling instance, and the registration of the game family.
#include <cmath>
#include <iterator>
#include <string>

#include "core/numbers.h"
#include "draw/draw_setup.h"
#include "game_call.h"
#include "instance/game_builtins.h"
#include "instance/instance_setup.h"
#include "support/motion_world.h"
#include "runner/room_request_builtins.h"
#include "runner/save_game_builtins.h"
#include "script/builtin_table.h"

namespace {

// The fixture has a room of 200 by 100, an open path from (100, 50) to (200, 50) and two objects.
// It also owns a bare structure that stands in for a caller that is not an instance.
class MotionBuiltins : public MotionWorld {
protected:
    void SetUp() override
    {
        MotionWorld::SetUp();
        m_room.m_width = 200;
        m_room.m_height = 100;
        m_object = Object_Add("mover");
        m_wall = Object_Add("wall");
        m_path = Path_Add();
        CPath* p = Path_Data(m_path);
        p->SetClosed(false);
        p->AddPoint(100, 50, 100);
        p->AddPoint(200, 50, 100);
        m_structure = new ZyObjectBase(0, VALUE_UNSET);
    }
    void TearDown() override
    {
        // The fixture owns the structure and deletes it before the world is torn down.
        delete m_structure;
        MotionWorld::TearDown();
    }
    // The pointer is an instance in type only. Just the base object exists behind it, so a builtin
    // has to check the kind before it touches an instance field.
    CInstance* NotInstance() { return reinterpret_cast<CInstance*>(m_structure); }
    int32_t m_object = 0, m_wall = 0, m_path = 0;
    ZyObjectBase* m_structure = nullptr;
};

}  // namespace

TEST_F(MotionBuiltins, MoveRandom)
{
    // x is drawn before y.
    CInstance* i = Add(m_object, 7, 7);
    Random_SetSeed(1234);
    EXPECT_TRUE(Builtin_GivesUndefined(Game_Call(F_MoveRandom, i, {0, 0})));
    // The same seed replays the builtin's draws by hand: first one below the width of 200, then
    // one below the height of 100. Drawn the other way round, the two would take each other's
    // number and range.
    Random_SetSeed(1234);
    float x = float(Random_Int(200));
    float y = float(Random_Int(100));
    EXPECT_EQ(i->i_x, x);
    EXPECT_EQ(i->i_y, y);

    // Snapped to 32 without a sprite: multiples of 32 below the room width.
    for (int k = 0; k < 40; k++) {
        // A vertical snap of 0 leaves y unsnapped. For x the largest result is 6 * 32 = 192.
        Game_Call(F_MoveRandom, i, {32, 0});
        EXPECT_EQ(std::fmod(i->i_x, 32.0f), 0) << i->i_x;
        EXPECT_LT(i->i_x, 200);
        EXPECT_GE(i->i_x, 0);
    }

    // A room full of solid instances: 100 attempts, then the caller stays.
    CInstance* wall = Add(m_wall, 100, 50);
    // Centred on (100, 50), the 400 square covers x from -100 to 299 and y from -150 to 249, which
    // is more than the room, so no free place can be found.
    wall->SetSpriteIndex(Square(400));
    SetSolid(wall, true);
    i->SetSpriteIndex(Square(4));
    i->SetPosition(13, 17);
    // The changed random state at the end proves that places were drawn and refused. Without it, a
    // call that returned at once would pass as well.
    uint32_t before = Random_StateWord(0);
    Game_Call(F_MoveRandom, i, {0, 0});
    EXPECT_EQ(i->i_x, 13);
    EXPECT_EQ(i->i_y, 17);
    EXPECT_NE(Random_StateWord(0), before);

    // With a sprite the box stays inside the room.
    SetSolid(wall, false);
    i->SetSpriteIndex(Square(40));
    for (int k = 0; k < 40; k++) {
        Game_Call(F_MoveRandom, i, {0, 0});
        EXPECT_GE(i->i_x, 20);
        EXPECT_LE(i->i_x, 180);  // the box's right edge, x + 19, stays below 200
        EXPECT_GE(i->i_y, 20);
        // Vertically the same holds: 80 + 19 = 99 is the last row of the room.
        EXPECT_LE(i->i_y, 80);
    }
    // Without a room nothing happens.
    g_RunRoom = nullptr;
    i->SetPosition(3, 3);
    Game_Call(F_MoveRandom, i, {0, 0});
    EXPECT_EQ(i->i_x, 3);
}

TEST_F(MotionBuiltins, Snapping)
{
    CInstance* i = Add(m_object);
    // The comparison has a small tolerance: 0.0005 off a multiple still counts as snapped and 0.01
    // does not. A snap of 0 leaves its axis unchecked, so 33 with 0 passes, while y = 7 with a
    // snap of 5 fails although x fits.
    struct Row {
        float x, y, hsnap, vsnap, snapped;
    } rows[] = {
        {32.0005f, 5, 16, 0, 1}, {32.01f, 5, 16, 0, 0}, {33, 7, 0, 0, 1}, {32, 7, 16, 5, 0}, {48, 10, 16, 5, 1}, {-32, 0, 16, -3, 1},
    };
    for (const Row& row : rows) {
        i->SetPosition(row.x, row.y);
        EXPECT_EQ(Game_Real(F_PlaceSnapped, i, {row.hsnap, row.vsnap}), row.snapped) << row.x << "," << row.y;
    }
    // Halves round to the even multiple: 15 / 10 = 1.5 and 25 / 10 = 2.5 both become 2 and give
    // 20, and 26 / 4 = 6.5 becomes 6 and gives 24. Likewise -6 / 4 = -1.5 becomes -2 and gives -8.
    // A snap of 0 leaves its axis where it is.
    struct Move {
        float x, y, hsnap, vsnap, nx, ny;
    } moves[] = {{15, 3, 10, 0, 20, 3}, {25, 3, 10, 0, 20, 3}, {14, 26, 0, 4, 14, 24}, {-6, 7, 4, 4, -8, 8}};
    for (const Move& m : moves) {
        i->SetPosition(m.x, m.y);
        EXPECT_TRUE(Builtin_GivesUndefined(Game_Call(F_MoveSnap, i, {m.hsnap, m.vsnap})));
        EXPECT_EQ(i->i_x, m.nx) << m.x;
        EXPECT_EQ(i->i_y, m.ny) << m.y;
    }
    EXPECT_EQ(Raised([&] { Game_Call(F_MoveSnap, NotInstance(), {10, 10}); }), "current self is not an instance");
    // From here an error no longer leaves the call, so the value returned after it can be checked.
    CatchingScope catching;
    EXPECT_TRUE(Builtin_GivesUndefined(Game_Call(F_MoveSnap, NotInstance(), {10, 10})));
    EXPECT_TRUE(Builtin_GivesUndefined(Game_Call(F_PlaceSnapped, NotInstance(), {10, 10})));
}

TEST_F(MotionBuiltins, Wrapping)
{
    CInstance* i = Add(m_object);
    // Past an edge by more than the margin, the position moves by the room size plus twice the
    // margin: -1 + 200 = 199, and with a margin of 10, -15 + 220 = 205. At -5 it is still within
    // that margin and stays. Exactly on the edge, at (200, 100), it stays too, and an axis whose
    // switch is 0 is left alone.
    struct Row {
        float x, y;
        double horizontal, vertical, margin;
        float nx, ny;
    } rows[] = {
        {-1, 50, 1, 1, 0, 199, 50}, {201, 101, 1, 1, 0, 1, 1}, {-1, -1, 0, 1, 0, -1, 99},
        {-5, 50, 1, 0, 10, -5, 50}, {-15, 50, 1, 0, 10, 205, 50}, {200, 100, 1, 1, 0, 200, 100},
    };
    for (const Row& row : rows) {
        i->SetPosition(row.x, row.y);
        Game_Call(F_MoveWrap, i, {row.horizontal, row.vertical, row.margin});
        EXPECT_EQ(i->i_x, row.nx) << row.x;
        EXPECT_EQ(i->i_y, row.ny) << row.y;
    }
}

TEST_F(MotionBuiltins, MotionAndMovingTowardsAPoint)
{
    CInstance* i = Add(m_object, 10, 10);
    // Direction 90 points up, and y grows downward, so the vertical speed is -3.
    Game_Call(F_MotionSet, i, {90, 3});
    EXPECT_EQ(i->i_direction, 90);
    EXPECT_EQ(i->i_vspeed, -3);
    // Adding 3 to the right to the 3 upward gives (3, -3), which is direction 45.
    Game_Call(F_MotionAdd, i, {0, 3});
    EXPECT_NEAR(i->i_direction, 45, 1e-4);

    // The way from (10, 10) is (3, 4), of length 5. A speed of 10 doubles it to (6, 8), and
    // because that points down, the angle is 360 - 53.1301 = 306.8699.
    Game_Call(F_MoveTowardsPoint, i, {13, 14, 10});
    EXPECT_NEAR(i->i_direction, 306.8699, 1e-3);
    EXPECT_FLOAT_EQ(i->i_speed, 10);
    EXPECT_FLOAT_EQ(i->i_hspeed, 6);
    EXPECT_FLOAT_EQ(i->i_vspeed, 8);
    // Toward its own place: the direction becomes 0 when there was motion ...
    Game_Call(F_MoveTowardsPoint, i, {10, 10, 4});
    EXPECT_EQ(i->i_direction, 0);
    EXPECT_EQ(i->i_speed, 4);
    // ... and stays when there was none.
    i->i_hspeed = i->i_vspeed = i->i_speed = 0;
    i->i_direction = 45;
    Game_Call(F_MoveTowardsPoint, i, {10, 10, 0});
    EXPECT_EQ(i->i_direction, 45);
}

TEST_F(MotionBuiltins, Distances)
{
    CInstance* i = Add(m_object, 50, 50);
    i->SetSpriteIndex(Square(10));  // box 45..54
    // The distance is measured to the nearest point of the box, whose last pixel is 54. Inside or
    // on the edge it is 0. From (57, 58) it is 3 across and 4 down, which makes 5, and from x = 41
    // it is 45 - 41 = 4.
    EXPECT_EQ(Game_Real(F_DistanceToPoint, i, {50, 52}), 0);
    EXPECT_EQ(Game_Real(F_DistanceToPoint, i, {45, 54}), 0);
    EXPECT_EQ(Game_Real(F_DistanceToPoint, i, {57, 58}), 5);
    EXPECT_EQ(Game_Real(F_DistanceToPoint, i, {41, 50}), 4);

    // 1000000 is the answer when there is nothing to measure to. The caller does not count as its
    // own target, whether it is named by its object or by -3, which takes in instances of both
    // objects.
    EXPECT_EQ(Game_Real(F_DistanceToObject, i, {double(m_wall)}), 1000000);
    EXPECT_EQ(Game_Real(F_DistanceToObject, i, {double(m_object)}), 1000000);  // only the caller
    EXPECT_EQ(Game_Real(F_DistanceToObject, i, {-3}), 1000000);
    CInstance* far = Add(m_wall, 50, 80);
    far->SetSpriteIndex(Square(10));  // box 75..84: 21 below
    CInstance* near = Add(m_wall, 70, 50);
    near->SetSpriteIndex(Square(10)); // box 65..74: 11 right
    // This one stands right on the caller and would give 0 if destroyed instances were counted.
    CInstance* gone = Add(m_wall, 50, 50);
    gone->m_instanceFlags |= INSTANCE_FLAG_DESTROYED;
    // The nearest match wins, 65 - 54 = 11 over 75 - 54 = 21. An instance id picks that one
    // instance even though another is nearer.
    EXPECT_EQ(Game_Real(F_DistanceToObject, i, {double(m_wall)}), 11);
    EXPECT_EQ(Game_Real(F_DistanceToObject, i, {double(far->i_id)}), 21);
    EXPECT_EQ(Game_Real(F_DistanceToObject, i, {-3}), 11);
    EXPECT_TRUE(Builtin_GivesUndefined(Game_Call(F_DistanceToObject, NotInstance(), {-3})));
}

TEST_F(MotionBuiltins, StartingAndEndingPaths)
{
    CInstance* i = Add(m_object, 10, 20);
    // Relative keeps the position; a negative speed starts at the end.
    Game_Call(F_PathStart, i, {double(m_path), -4, 0, 0});
    EXPECT_EQ(i->m_pathTimeline->pathIndex, m_path);
    EXPECT_EQ(i->m_pathTimeline->pathPosition, 1);
    EXPECT_EQ(i->m_pathTimeline->pathSpeed, -4);
    EXPECT_EQ(i->m_pathTimeline->pathScale, 1);
    EXPECT_EQ(i->m_pathTimeline->pathOriginX, 10);
    EXPECT_EQ(i->i_x, 10);
    // Absolute jumps to the path's point at the start.
    Game_Call(F_PathStart, i, {double(m_path), -4, 1, 1});
    EXPECT_EQ(i->i_x, 200);
    EXPECT_EQ(i->i_y, 50);
    EXPECT_EQ(i->m_pathTimeline->pathOriginX, 100);
    EXPECT_EQ(i->m_pathTimeline->pathEndAction, 1);
    Game_Call(F_PathStart, i, {double(m_path), 4, 0, 1});
    EXPECT_EQ(i->i_x, 100);
    // A missing path ends the current one.
    Game_Call(F_PathStart, i, {77, 4, 0, 1});
    EXPECT_EQ(i->m_pathTimeline->pathIndex, -1);
    EXPECT_EQ(i->i_x, 100);
    Game_Call(F_PathStart, i, {double(m_path), 4, 0, 0});
    Game_Call(F_PathEnd, i, {});
    EXPECT_EQ(i->m_pathTimeline->pathIndex, -1);
    // Ending a path clears its index only; the speed of 4 remains in the record.
    EXPECT_EQ(i->m_pathTimeline->pathSpeed, 4);
    // Without an instance nothing is touched.
    Game_Call(F_PathStart, NotInstance(), {double(m_path), 4, 0, 1});
    Game_Call(F_PathEnd, NotInstance(), {});
}

TEST_F(MotionBuiltins, ContactMovesNeedAnInstance)
{
    // All six check the caller first and raise the same error.
    for (BuiltinFunction f : {F_MoveContactSolid, F_MoveContactAll, F_MoveOutsideSolid, F_MoveOutsideAll, F_MoveBounceSolid,
                              F_MoveBounceAll})
        EXPECT_EQ(Raised([&] { Game_Call(f, NotInstance(), {0, 10}); }), "current self is not an instance");
    // Up to a wall, one pixel at a time.
    CInstance* i = Add(m_object, 10, 50);
    i->SetSpriteIndex(Square(10));  // box 5..14
    CInstance* wall = Add(m_wall, 60, 50);
    wall->SetSpriteIndex(Square(10));  // box 55..64
    SetSolid(wall, true);
    // The box's right edge goes from 14 to 54, just short of the wall's left side at 55, so x
    // grows by 40. The distance given is 0, and the move still runs up to the wall, so 0 does not
    // mean no move.
    Game_Call(F_MoveContactSolid, i, {0, 0});
    EXPECT_FLOAT_EQ(i->i_x, 50);
    // At 58 the box covers 53 to 62 and overlaps the wall. Moving left, it is clear when its right
    // edge reaches 54, after 8 of the 100 pixels allowed.
    i->SetPosition(58, 50);
    Game_Call(F_MoveOutsideAll, i, {180, 100});
    EXPECT_FLOAT_EQ(i->i_x, 50);
}

TEST_F(MotionBuiltins, RegistrationOrderAndCounts)
{
    // The count checked below is exact, so rows left by an earlier test have to go first.
    Code_Function_Free();
    // The start-up's "Game.." line runs the six routines in this order.
    Game_RegisterFunctions();
    MotionGridDraw_RegisterFunction();
    Game_RegisterQueryFunctions();
    RoomRequest_RegisterFunctions();
    SaveGame_RegisterFunctions();
    Game_RegisterTransitionAndShapeFunctions();
    // The family's 99 rows in their order with their recorded counts (-1: any number).
    const char* names[] = {"move_random", "place_free", "place_empty", "place_meeting", "place_snapped", "move_snap",
        "move_towards_point", "move_contact_solid", "move_contact_all", "move_outside_solid", "move_outside_all",
        "move_bounce_solid", "move_bounce_all", "move_wrap", "motion_set", "motion_add", "distance_to_point",
        "distance_to_object", "path_start", "path_end", "mp_linear_step", "mp_linear_path", "mp_linear_step_object",
        "mp_linear_path_object", "mp_potential_settings", "mp_potential_step", "mp_potential_path",
        "mp_potential_step_object", "mp_potential_path_object", "mp_grid_create", "mp_grid_destroy",
        "mp_grid_clear_all", "mp_grid_clear_cell", "mp_grid_clear_rectangle", "mp_grid_add_cell", "mp_grid_get_cell",
        "mp_grid_add_rectangle", "mp_grid_add_instances", "mp_grid_path", "mp_grid_draw", "mp_grid_to_ds_grid",
        "collision_point", "collision_point_list", "collision_rectangle", "collision_rectangle_list",
        "collision_circle", "collision_circle_list", "collision_ellipse", "collision_ellipse_list", "collision_line",
        "collision_line_list", "instance_find", "instance_exists", "instance_number", "instance_position",
        "instance_position_list", "instance_nearest", "instance_furthest", "instance_place", "instance_place_list",
        "instance_create_depth", "instance_create_layer", "instance_copy", "instance_change", "instance_destroy",
        "position_empty", "position_meeting", "position_destroy", "position_change", "instance_id_get",
        "instance_deactivate_all", "instance_deactivate_object", "instance_deactivate_region",
        "instance_activate_all", "instance_activate_object", "instance_activate_region", "room_goto",
        "room_goto_previous", "room_goto_next", "room_previous", "room_next", "room_restart", "game_end",
        "game_restart", "game_load", "game_save", "game_save_buffer", "game_load_buffer", "transition_define",
        "transition_exists", "sleep", "scheduler_resolution_set", "scheduler_resolution_get", "point_in_rectangle",
        "point_in_triangle", "point_in_circle", "rectangle_in_rectangle", "rectangle_in_triangle",
        "rectangle_in_circle"};
    // Entry k belongs to names[k]. A new builtin needs its entry at the same place in both lists.
    const int32_t counts[] = {2, 2, 2, 3, 2, 2, 3, 2, 2, 2, 2, 1, 1, 3, 2, 2, 2, 1, 4, 0, 4, 5, 4, 5, 4, 4, 6, 4, 6,
        6, 1, 1, 3, 5, 3, 3, 5, 3, 7, 1, 1, 5, 7, 7, 9, 6, 8, 7, 9, 7, 9, 2, 1, 1, 3, 4, 3, 3, 3, 5, 4, 4, 1, 2, -1,
        2, 3, 2, 4, 1, 1, 1, 6, 0, 1, 5, 1, 0, 0, 1, 1, 0, -1, 0, 1, 1, 1, 1, 2, 1, 1, 1, 0, 6, 8, 5, 8, 10, 7};
    // A missing entry in either list stops the build, before the loop could pair names with the
    // wrong counts.
    static_assert(std::size(names) == std::size(counts));
    static_assert(std::size(names) == 99);
    // This has to stop the test: with fewer rows, the loop would read past the registered ones.
    ASSERT_EQ(Code_Function_Count(), int32_t(std::size(names)));
    for (size_t k = 0; k < std::size(names); k++) {
        EXPECT_STREQ(g_BuiltinFunctions.rows[k].name, names[k]);
        EXPECT_EQ(g_BuiltinFunctions.rows[k].argCount, counts[k]) << names[k];
    }
    // The table is left empty, so a later test has to register the rows it calls.
    Code_Function_Free();
}
