// Motion grids: the table, cells and rectangles, instances, copies to ds_grids, and the search.
#include <cmath>
#include <string>
#include <vector>

#include "data/ds_grid.h"
#include "data/ds_native.h"
#include "game_call.h"
#include "instance/collision_builtins.h"
#include "instance/game_builtins.h"
#include "instance/motion_grid.h"
#include "support/instance_world.h"

namespace {

// Builds small motion grids, runs native functions and script builtins on them, and compares the
// outcome as text. Blocked lists the cells that read -1 and Route lists the points of a path, so a
// whole grid or route is checked in one comparison. Grids and ds_grids are reached by index in
// shared tables, so TearDown frees both tables before the base class's own TearDown runs. After a
// search, ExpectNoWave checks that the grid's cells hold nothing but 0 and -1 again.
class Grid : public InstanceWorld {
protected:
    void TearDown() override
    {
        MPGrid_FreeAll();
        DS_FreeAll();
        InstanceWorld::TearDown();
    }
    // The blocked cells, column by column, as "i,j " pairs.
    std::string Blocked(int32_t grid)
    {
        std::string out;
        const CGrid* g = MPGrid_Data(grid);
        // Columns are the outer loop, and the expected strings depend on that order: a 2 × 2 block
        // reads "1,0 1,1 2,0 2,1 ", with a space after the last pair too.
        for (int32_t i = 0; i < g->m_h; i++)
            for (int32_t j = 0; j < g->m_v; j++)
                if (MPGrid_GetCell(grid, i, j) == -1)
                    out += std::to_string(i) + "," + std::to_string(j) + " ";
        return out;
    }
    void ExpectNoWave(int32_t grid)
    {
        const CGrid* g = MPGrid_Data(grid);
        // Reads the raw array instead of MPGrid_GetCell, so a number left behind by a search shows
        // up together with its position in the array.
        for (int32_t k = 0; k < g->m_cellCount; k++)
            EXPECT_TRUE(g->m_cells[k] == 0 || g->m_cells[k] == -1) << k << ": " << g->m_cells[k];
    }
};

std::string Route(const CPath* path)
{
    std::string out;
    // Coordinates are cut to whole numbers, so a fraction in a point would not show in the text.
    for (int32_t n = 0; n < path->GetNumber(); n++)
        out += "(" + std::to_string(int(path->GetPoint(n).x)) + "," + std::to_string(int(path->GetPoint(n).y)) + ")";
    return out;
}

}  // namespace

TEST_F(Grid, CreateReusesSlotsAndRefusesBadSizes)
{
    EXPECT_EQ(MPGrid_Create(0, 0, 4, 4, 10, 10), 0);
    EXPECT_EQ(MPGrid_Create(0, 0, 4, 4, 10, 10), 1);
    MPGrid_Destroy(0);
    // A destroyed grid reads as -1, the same value as a blocked cell.
    EXPECT_EQ(MPGrid_GetCell(0, 0, 0), -1);
    // The freed slot 0 is handed out again before the table grows; with 0 and 1 both taken, the
    // next grid gets 2.
    EXPECT_EQ(Game_Real(F_MpGridCreate, nullptr, {5, 5, 2, 3, 8, 8}), 0);
    EXPECT_EQ(MPGrid_Data(0)->m_left, 5);
    EXPECT_EQ(MPGrid_Create(0, 0, 4, 4, 10, 10), 2);
    struct Row {
        int32_t h, v, w, hh;
    } bad[] = {{0, 4, 10, 10}, {4, -1, 10, 10}, {4, 4, 0, 10}, {4, 4, 10, -3}, {5000, 5000, 1, 1}, {65536, 65536, 1, 1}};
    // 5000 × 5000 is 25,000,000 cells, above the 16,777,216 allowed. 65536 × 65536 is 2^32, which
    // wraps to 0 in 32 bits, so a product taken at that width would slip under the limit.
    for (const Row& row : bad)
        EXPECT_EQ(MPGrid_Create(0, 0, row.h, row.v, row.w, row.hh), -1) << row.h << "x" << row.v;
    // The refused sizes took no slot: the count is still the three grids made above, and the next
    // one gets index 3.
    EXPECT_EQ(MPGrid_Count(), 3);
    EXPECT_EQ(MPGrid_Create(0, 0, 4096, 4096, 1, 1), 3);  // exactly 2^24 cells
}

TEST_F(Grid, CellsAndRectangles)
{
    int32_t g = MPGrid_Create(100, 50, 5, 4, 10, 10);
    MPGrid_AddCell(g, 1, 2);
    MPGrid_AddCell(g, 5, 0);   // outside: ignored
    MPGrid_AddCell(g, -1, 0);
    MPGrid_AddCell(7, 0, 0);   // no such grid
    EXPECT_EQ(Blocked(g), "1,2 ");
    struct Probe {
        int32_t grid, i, j, value;
    } probes[] = {{g, 1, 2, -1}, {g, 0, 0, 0}, {g, 5, 0, -1}, {g, 0, 4, -1}, {g, -1, 0, -1}, {-1, 0, 0, -1}, {9, 0, 0, -1}};
    // A cell outside the grid and a grid that does not exist both read -1, so a caller cannot tell
    // them from a blocked cell. Of these probes, 0,0 alone is free.
    for (const Probe& p : probes)
        EXPECT_EQ(Game_Real(F_MpGridGetCell, nullptr, {double(p.grid), double(p.i), double(p.j)}), p.value)
            << p.grid << ":" << p.i << "," << p.j;
    MPGrid_ClearCell(g, 1, 2);
    EXPECT_EQ(Blocked(g), "");

    // Positions are taken relative to the corner (100, 50): x gives 15 / 10 = 1 and 25 / 10 = 2, y
    // gives 5 / 10 = 0 and 15 / 10 = 1. Both end cells are included.
    MPGrid_AddRectangle(g, 115, 55, 125, 65);
    std::string straight = Blocked(g);
    EXPECT_EQ(straight, "1,0 1,1 2,0 2,1 ");
    MPGrid_ClearAll(g);
    MPGrid_AddRectangle(g, 125, 65, 115, 55);  // corners swapped
    EXPECT_EQ(Blocked(g), straight);
    // Other pixels, with only x swapped, but the same cells: 26 / 10 = 2 and 16 / 10 = 1 across, 6
    // / 10 = 0 and 16 / 10 = 1 down.
    MPGrid_ClearRectangle(g, 126, 56, 116, 66);
    EXPECT_EQ(Blocked(g), "");
    // Slightly left of the grid still reaches column 0: the division truncates toward zero.
    MPGrid_AddRectangle(g, 95, 50, 99, 50);
    EXPECT_EQ(Blocked(g), "0,0 ");
    MPGrid_ClearAll(g);
    MPGrid_AddRectangle(g, 0, 0, 5000, 5000);  // clamped to the grid
    // Each index has one digit, so a cell takes four characters and the 5 × 4 cells give 80.
    EXPECT_EQ(Blocked(g).size(), std::string("0,0 ").size() * 20);
    MPGrid_ClearAll(g);
    // The columns would be 10 to 20 while the last one is 4; clamping must leave nothing here, not
    // pull the rectangle onto the edge column.
    MPGrid_AddRectangle(g, 200, 0, 300, 10);   // wholly outside
    EXPECT_EQ(Blocked(g), "");
}

// Precise: the instance's shape must meet the cell. Not precise: a mask, no sprite, or a sprite
// without per-pixel demands blocks the box's cells outright; a per-pixel sprite is still tested cell by cell.
TEST_F(Grid, InstancesFollowThePreciseAndPlainRules)
{
    int32_t object = Object_Add("block");
    int32_t sprite = Sprite_Create();
    CSprite* s = Sprite_Data(sprite);
    s->m_frameCount = 1;
    s->m_width = 12;
    s->m_height = 12;
    // At (15, 15) this box covers pixels 15 to 26 on both axes, which is columns 1 and 2 and rows
    // 1 and 2.
    s->m_bbox = SpriteBox{0, 0, 11, 11};
    // Solid only in its top-left 5 × 5 pixels, which at (15, 15) lie in cell 1,1 alone.
    int32_t corner = Sprite_Create();
    CSprite* c = Sprite_Data(corner);
    c->m_frameCount = 1;
    c->m_width = 12;
    c->m_height = 12;
    c->m_bbox = SpriteBox{0, 0, 11, 11};
    const uint8_t runs[] = {0x84, 6, 0x84, 6, 0x84, 6, 0x84, 6, 0x84, 6, 83};
    const uint8_t* runList[] = {runs};
    const int32_t runLength[] = {int32_t(sizeof runs)};
    c->MasksFromRuns(runList, runLength, 1);
    int32_t boxOnly = Sprite_Create();
    Sprite_Data(boxOnly)->m_frameCount = 1;
    Sprite_Data(boxOnly)->m_width = Sprite_Data(boxOnly)->m_height = 12;
    Sprite_Data(boxOnly)->m_bbox = SpriteBox{0, 0, 11, 11};
    Sprite_Data(boxOnly)->MasksFromRuns(runList, runLength, 1);
    // The masks stay in place but are not asked for, so the rows below expect the full box of four
    // cells, unlike the sprite with the same masks above.
    Sprite_Data(boxOnly)->m_precise = false;
    // The frame count is not set here. Plain mode needs just the box and blocks four cells;
    // precise mode finds no shape to meet and blocks none.
    int32_t frameless = Sprite_Create();
    Sprite_Data(frameless)->m_width = Sprite_Data(frameless)->m_height = 12;
    Sprite_Data(frameless)->m_bbox = SpriteBox{0, 0, 11, 11};

    // In the sprite and mask columns -1 means none. The same per-pixel sprite blocks one cell as
    // the sprite but four as the mask in plain mode. With neither, the box shrinks to the
    // position, cell 1,1.
    struct Row {
        const char* what;
        int32_t sprite, mask;
        bool precise;
        const char* blocked;
    } rows[] = {
        {"sprite, plain", sprite, -1, false, "1,1 1,2 2,1 2,2 "},
        {"sprite, precise", sprite, -1, true, "1,1 1,2 2,1 2,2 "},
        {"per-pixel sprite, plain", corner, -1, false, "1,1 "},
        {"per-pixel sprite, precise", corner, -1, true, "1,1 "},
        {"box-only sprite with masks, plain", boxOnly, -1, false, "1,1 1,2 2,1 2,2 "},
        {"box-only sprite with masks, precise", boxOnly, -1, true, "1,1 1,2 2,1 2,2 "},
        {"per-pixel mask sprite, plain", -1, corner, false, "1,1 1,2 2,1 2,2 "},
        {"no sprite, plain", -1, -1, false, "1,1 "},
        {"no sprite, precise", -1, -1, true, ""},
        {"frameless mask, plain", -1, frameless, false, "1,1 1,2 2,1 2,2 "},
        {"frameless mask, precise", -1, frameless, true, ""},
    };
    // Each row removes its instance and grid again; an instance left over would be added along
    // with the next row's, since all share one object.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        int32_t g = MPGrid_Create(0, 0, 5, 5, 10, 10);
        CInstance* i = Add(object, 15, 15);
        i->SetSpriteIndex(row.sprite);
        i->SetMaskIndex(row.mask);
        EXPECT_TRUE(std::isnan(Game_Real(F_MpGridAddInstances, i, {double(g), double(object), row.precise ? 1.0 : 0.0})));
        EXPECT_EQ(Blocked(g), row.blocked);
        Destroy(i);
        MPGrid_Destroy(g);
    }

    // Destroyed and deactivated instances are not added; self names the caller.
    int32_t g = MPGrid_Create(0, 0, 5, 5, 10, 10);
    // Each instance stands in a cell of its own (0,0, then 4,4, then 2,3), so a wrongly added one
    // can be told from the result.
    CInstance* gone = Add(object, 5, 5);
    gone->m_instanceFlags |= INSTANCE_FLAG_DESTROYED;
    CInstance* asleep = AddDeactivated(object);
    asleep->SetPosition(45, 45);
    CInstance* me = Add(object, 25, 35);
    Game_Call(F_MpGridAddInstances, me, {double(g), -3, 0});
    EXPECT_EQ(Blocked(g), "2,3 ");
    Game_Call(F_MpGridAddInstances, me, {double(g), -1, 0});
    EXPECT_EQ(Blocked(g), "2,3 ");
}

// An instance that moved since its box was made is added by its new box, and the collision tree
// learns that box too: a later query finds the instance where it now stands, not where it stood.
TEST_F(Grid, AddingAMovedInstanceKeepsTheCollisionTreeTrue)
{
    int32_t object = Object_Add("block");
    int32_t sprite = Sprite_Create();
    CSprite* s = Sprite_Data(sprite);
    s->m_frameCount = 1;
    s->m_width = s->m_height = 10;
    // The box spans ten pixels, 10 to 19 at first and 40 to 49 after the move, so it fills exactly
    // one cell each time.
    s->m_bbox = SpriteBox{0, 0, 9, 9};
    CInstance* i = Add(object, 10, 10);
    i->m_instanceFlags |= INSTANCE_FLAG_SOLID;
    i->SetSpriteIndex(sprite);
    // A query of every instance puts the box into the tree.
    EXPECT_EQ(Game_Real(F_CollisionRectangle, nullptr, {14, 14, 16, 16, -3, 0, 0}), i->i_id);
    i->SetPosition(40, 40);
    int32_t g = MPGrid_Create(0, 0, 6, 6, 10, 10);
    // This call has to come between the move and the queries, as it is the step under test: if it
    // renewed the box without telling the tree, the query at 44 could still search by the old
    // place.
    Game_Call(F_MpGridAddInstances, i, {double(g), -1, 0});
    EXPECT_EQ(Blocked(g), "4,4 ");
    EXPECT_EQ(Game_Real(F_CollisionRectangle, nullptr, {44, 44, 46, 46, -3, 0, 0}), i->i_id);
    EXPECT_EQ(Game_Real(F_CollisionRectangle, nullptr, {14, 14, 16, 16, -3, 0, 0}), -4);
}

TEST_F(Grid, CopyToDsGrid)
{
    int32_t g = MPGrid_Create(0, 0, 3, 2, 10, 10);
    MPGrid_AddCell(g, 2, 1);
    MPGrid_AddCell(g, 0, 0);
    int32_t ds = DsGrid_Create(3, 2);
    // Same six cells with the sides exchanged, so comparing cell counts would not be enough to
    // refuse it.
    int32_t wrong = DsGrid_Create(2, 3);
    Game_Call(F_MpGridToDsGrid, nullptr, {double(g), double(ds)});
    CDS_Grid* grid = DsGrid_Get(ds);
    for (int32_t i = 0; i < 3; i++)
        for (int32_t j = 0; j < 2; j++) {
            EXPECT_EQ(grid->Cell(i, j)->kind, uint32_t(VALUE_REAL));
            // In a 3 × 2 grid the sum is 3 at 2,1 alone and 0 at 0,0 alone, the two blocked cells.
            EXPECT_EQ(grid->Cell(i, j)->real, (i + j == 3 || i + j == 0) ? -1 : 0) << i << "," << j;
        }
    EXPECT_EQ(Raised([&] { MPGrid_ToDsGrid(g, 99); }), "Invalid source or destination grid");
    EXPECT_EQ(Raised([&] { MPGrid_ToDsGrid(5, ds); }), "Invalid source or destination grid");
    EXPECT_EQ(Raised([&] { MPGrid_ToDsGrid(g, wrong); }), "Error, grid sizes do not match (mp_grid_to_ds_grid) ");
}

TEST_F(Grid, Routes)
{
    int32_t path = Path_Add();
    CPath* p = Path_Data(path);
    int32_t line = MPGrid_Create(0, 0, 3, 1, 10, 10);
    EXPECT_EQ(Game_Real(F_MpGridPath, nullptr, {double(line), double(path), 5, 5, 25, 5, 0}), 1);
    // The middle point is the centre of cell 1: 1 × 10 + 5 = 15.
    EXPECT_EQ(Route(p), "(5,5)(15,5)(25,5)");
    EXPECT_EQ(p->GetKind(), 0);
    EXPECT_FALSE(p->GetClosed());
    ExpectNoWave(line);

    // Start and goal in one cell.
    EXPECT_TRUE(MPGrid_Path(line, p, 11, 2, 18, 7, true));
    // The ends are the positions as given, not cell centres, and no centre is added between them.
    EXPECT_EQ(Route(p), "(11,2)(18,7)");

    // Refusals leave the path as it was.
    int32_t walled = MPGrid_Create(0, 0, 3, 3, 10, 10);
    // Blocks all of column 1, rows 0 to 2, which cuts column 0 off from column 2.
    MPGrid_AddRectangle(walled, 10, 0, 10, 29);
    MPGrid_AddCell(walled, 0, 0);
    // A start at x = -1 would truncate to column 0, where row 1 is free, so the refusal has to
    // come from the position itself. In the exhausted row both ends are free and the wall
    // separates them.
    struct Row {
        const char* what;
        int32_t grid, xs, ys, xg, yg;
    } refusals[] = {
        {"start left of the grid", walled, -1, 15, 5, 15},
        {"goal below the grid", walled, 5, 15, 5, 30},
        {"start on a blocked cell", walled, 15, 15, 5, 15},
        {"goal on a blocked cell", walled, 5, 15, 5, 5},
        {"exhausted", walled, 5, 15, 25, 15},
        {"no grid", 9, 5, 15, 5, 25},
    };
    for (const Row& row : refusals) {
        SCOPED_TRACE(row.what);
        EXPECT_FALSE(MPGrid_Path(row.grid, p, row.xs, row.ys, row.xg, row.yg, true));
        EXPECT_EQ(Route(p), "(11,2)(18,7)");
        // Grid 9 has no data, and ExpectNoWave would dereference null.
        if (MPGrid_Data(row.grid))
            ExpectNoWave(row.grid);
    }

    {
        // Inside this scope the error sets g_ErrorFlag and the call returns undefined; outside it,
        // Raised below receives the message.
        CatchingScope catching;
        RValue r = Game_Call(F_MpGridPath, nullptr, {double(line), 77, 5, 5, 25, 5, 0});
        EXPECT_TRUE(Builtin_GivesUndefined(r));
        EXPECT_TRUE(g_ErrorFlag);
    }
    EXPECT_EQ(Raised([&] { Game_Call(F_MpGridPath, nullptr, {double(line), 77, 5, 5, 25, 5, 0}); }),
              "Trying to assign to a non-existing path.");
}

// Two blocked cells touching at a corner: neither the search nor the walk back passes between them.
TEST_F(Grid, DiagonalsNeverCutBetweenBlockedCells)
{
    // The start is cell 3,2 and the goal 1,1. The direct step to 2,1 runs between 3,1 and 2,2. The
    // way below reaches 0,2 in five steps, as many as 2,0 above, but its last step runs between
    // 0,1 and 1,2, so the upper way must win.
    int32_t g = MPGrid_Create(0, 0, 5, 4, 10, 10);
    for (auto [i, j] : {std::pair{0, 1}, {3, 1}, {1, 2}, {2, 2}})
        MPGrid_AddCell(g, i, j);
    CPath* p = Path_Data(Path_Add());
    ASSERT_TRUE(MPGrid_Path(g, p, 35, 25, 15, 15, true));
    EXPECT_EQ(Route(p), "(35,25)(45,25)(45,15)(45,5)(35,5)(25,5)(15,15)");
    ExpectNoWave(g);
    // Without diagonals the route takes straight steps only.
    ASSERT_TRUE(MPGrid_Path(g, p, 35, 25, 15, 15, false));
    // From 2,0 the goal is two straight steps away through either 1,0 or 2,1; the expected text
    // also fixes that choice.
    EXPECT_EQ(Route(p), "(35,25)(45,25)(45,15)(45,5)(35,5)(25,5)(25,15)(15,15)");
    // An open diagonal is taken.
    int32_t open = MPGrid_Create(0, 0, 3, 3, 10, 10);
    ASSERT_TRUE(MPGrid_Path(open, p, 5, 5, 25, 25, true));
    EXPECT_EQ(Route(p), "(5,5)(15,15)(25,25)");
}

TEST_F(Grid, ASearchOfManyCellsGrowsTheQueue)
{
    int32_t g = MPGrid_Create(0, 0, 300, 300, 1, 1);
    CPath* p = Path_Data(Path_Add());
    ASSERT_TRUE(MPGrid_Path(g, p, 0, 0, 299, 299, false));
    // 299 steps across and 299 down make 598 steps, hence 599 points. The length is 598 only if
    // the centre of a cell one unit wide is offset by 0, not by 0.5.
    EXPECT_EQ(p->GetNumber(), 599);
    EXPECT_FLOAT_EQ(p->GetLength(), 598);
    ExpectNoWave(g);
}
