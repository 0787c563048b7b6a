// CPath: computed points, lengths, position lookup, editing, transformations; the path table.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "instance/path_table.h"
#include "support/script_values.h"

namespace {

// Exercises CPath and the table that owns the paths. Make builds a path from plain points, the
// path derives its computed points and running lengths from them, and the helpers turn those into
// values that can be compared. Most tests edit a path and then check the computed side, since an
// edit that forgot to recompute would leave positions and lengths out of date. The last test
// covers the table: its indices, names and empty slots.
struct P {
    float x, y;
};

class PathTest : public ::testing::Test {
protected:
    void TearDown() override { Path_FreeAll(); }
    // A fresh path of the table with the given points (speed 100).
    CPath* Make(int32_t kind, bool closed, int32_t precision, const std::vector<P>& points)
    {
        // The table owns the path. Tests keep this pointer while they add more paths, so a path
        // must not move when the table grows.
        CPath* path = Path_Data(Path_Add());
        path->SetKind(kind);
        path->SetClosed(closed);
        path->SetPrecision(precision);
        for (const P& p : points)
            path->AddPoint(p.x, p.y, 100);
        return path;
    }
};

std::vector<P> Computed(const CPath* path)
{
    std::vector<P> out;
    for (int32_t i = 0; i < path->m_computedCount; i++)
        out.push_back({path->m_computed[i].x, path->m_computed[i].y});
    return out;
}

// Gives the coordinates with six decimals, so a failed comparison is readable and smaller
// differences are ignored. Negative zero prints with its sign and would not match zero.
std::string Text(const std::vector<P>& points)
{
    std::string s;
    for (const P& p : points)
        s += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
    return s;
}

// Running single-precision sums of the distances between computed points.
void ExpectLengths(const CPath* path)
{
    // Must stay a float and be summed in point order. The comparison is exact, and a sum in double
    // or in another order could differ in the last bits.
    float l = 0;
    for (int32_t i = 0; i < path->m_computedCount; i++) {
        if (i > 0) {
            float dx = path->m_computed[i].x - path->m_computed[i - 1].x;
            float dy = path->m_computed[i].y - path->m_computed[i - 1].y;
            l = l + std::sqrt(dx * dx + dy * dy);
        }
        EXPECT_EQ(path->m_computed[i].l, l) << i;
    }
    // A path with fewer than two computed points has length 0.
    EXPECT_EQ(path->GetLength(), path->m_computedCount >= 2 ? l : 0.0f);
}

}  // namespace

TEST_F(PathTest, ComputedPoints)
{
    // A smooth corner is a curve between the middles of its two sides, (50,0) and (100,50), pulled
    // towards (100,0). Half way, x = 0.25*50 + 0.5*100 + 0.25*100 = 87.5 and y = 0.25*50 = 12.5,
    // the inner point for precision 1. Precision 2 adds the points at a quarter and three
    // quarters.
    const std::vector<P> corner = {{0, 0}, {100, 0}, {100, 100}};
    struct Row {
        const char* what;
        int32_t kind;
        bool closed;
        int32_t precision;
        std::vector<P> control;
        // Closing a straight path repeats its first point at the end, even if it has only one. An
        // open smooth path keeps its two end points at precision 0, while a closed one then has no
        // computed points at all.
        std::vector<P> computed;
    } rows[] = {
        {"open straight, one point", 0, false, 4, {{3, 4}}, {{3, 4}}},
        {"closed straight, one point", 0, true, 4, {{3, 4}}, {{3, 4}, {3, 4}}},
        {"closed straight", 0, true, 4, {{0, 0}, {10, 0}}, {{0, 0}, {10, 0}, {0, 0}}},
        {"open smooth, one point", 1, false, 4, {{3, 4}}, {{3, 4}, {3, 4}}},
        {"open smooth, two points", 1, false, 4, {{3, 4}, {9, 9}}, {{3, 4}, {9, 9}}},
        {"open smooth, precision 0", 1, false, 0, corner, {{0, 0}, {100, 100}}},
        {"closed smooth, precision 0", 1, true, 0, corner, {}},
        {"open smooth, precision 1", 1, false, 1, corner, {{0, 0}, {87.5f, 12.5f}, {100, 100}}},
        {"open smooth, precision 2", 1, false, 2, corner,
         {{0, 0}, {71.875f, 3.125f}, {87.5f, 12.5f}, {96.875f, 28.125f}, {100, 100}}},
        {"no points", 1, true, 4, {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CPath* path = Make(row.kind, row.closed, row.precision, row.control);
        EXPECT_EQ(Text(Computed(path)), Text(row.computed));
        ExpectLengths(path);
    }
    CPath* single = Make(0, false, 4, {{3, 4}});
    EXPECT_EQ(single->GetLength(), 0);
    // The length is 0 here, so a position cannot be scaled by it; inside and outside 0 to 1 the
    // answer is the one point.
    for (float pos : {-1.0f, 0.0f, 0.3f, 1.0f, 2.0f}) {
        PathPoint at = single->GetPosition(pos);
        EXPECT_EQ(at.x, 3);
        EXPECT_EQ(at.y, 4);
    }
}

TEST_F(PathTest, ClosedSmoothPathEndsOnItsFirstComputedPoint)
{
    CPath* path = Make(1, true, 3, {{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    // Makes sure that the curve was really subdivided; otherwise equal ends would say little.
    ASSERT_GT(path->m_computedCount, 4);
    const PathComputedPoint& first = path->m_computed[0];
    const PathComputedPoint& last = path->m_computed[path->m_computedCount - 1];
    EXPECT_EQ(first.x, last.x);
    EXPECT_EQ(first.y, last.y);
    // The first piece starts between P0 and P1: its first subdivision point lies right of the middle.
    EXPECT_GT(first.x, 50);
    ExpectLengths(path);
}

TEST_F(PathTest, PositionByLength)
{
    CPath* path = Path_Data(Path_Add());
    // New paths are closed, and the way back from the last point would add to the length the rows
    // below rely on.
    path->SetClosed(false);
    path->AddPoint(0, 0, 50);
    path->AddPoint(100, 0, 150);
    path->AddPoint(100, 100, 50);
    // The length is 200. Position 0.25 is 50 units along the first side, so x is 50 and the speed
    // is half way from 50 to 150, which is 100. Position 0.75 is 150 units, half way down the
    // second side. Positions outside 0 to 1 give the ends.
    struct Row {
        float pos, x, y, speed;
    } rows[] = {
        {1.5f, 100, 100, 50}, {-1, 0, 0, 50}, {0, 0, 0, 50}, {1, 100, 100, 50},
        {0.25f, 50, 0, 100}, {0.5f, 100, 0, 150}, {0.75f, 100, 50, 100},
    };
    for (const Row& row : rows) {
        PathPoint at = path->GetPosition(row.pos);
        EXPECT_FLOAT_EQ(at.x, row.x) << row.pos;
        EXPECT_FLOAT_EQ(at.y, row.y) << row.pos;
        EXPECT_FLOAT_EQ(at.speed, row.speed) << row.pos;
    }
    // An empty path answers the origin with speed 100, unlike GetPoint outside the range, which
    // answers speed 1.
    PathPoint none = Path_Data(Path_Add())->GetPosition(0.5f);
    EXPECT_EQ(none.x, 0);
    EXPECT_EQ(none.y, 0);
    EXPECT_EQ(none.speed, 100);
    // A zero-length segment answers its start.
    CPath* still = Make(0, false, 4, {{5, 5}, {5, 5}, {15, 5}});
    // The first segment has length 0 and must not be divided by. The whole length is 10, so
    // position 0.5 is 5 units past x = 5.
    EXPECT_FLOAT_EQ(still->GetX(0.5f), 10);
}

TEST_F(PathTest, SettersClampAndPointsStayInRange)
{
    CPath* path = Make(1, false, 4, {});
    // A kind that is not known falls back to 0, while a precision out of range goes to the nearer
    // limit, 0 or 8.
    path->SetKind(5);
    EXPECT_EQ(path->GetKind(), 0);
    path->SetPrecision(12);
    EXPECT_EQ(path->GetPrecision(), 8);
    path->SetPrecision(-3);
    EXPECT_EQ(path->GetPrecision(), 0);

    path->AddPoint(1, 1, 100);
    path->InsertPoint(1, 2, 2, 100);   // at count: appends
    path->InsertPoint(3, 9, 9, 100);   // at count + 1: nothing
    path->InsertPoint(-1, 9, 9, 100);
    path->InsertPoint(0, 0, 0, 100);
    ASSERT_EQ(path->GetNumber(), 3);
    EXPECT_EQ(path->GetPoint(0).x, 0);
    EXPECT_EQ(path->GetPoint(2).x, 2);
    for (int32_t n : {-1, 3, 1000}) {
        const PathPoint& p = path->GetPoint(n);
        EXPECT_EQ(p.x, 0);
        EXPECT_EQ(p.y, 0);
        EXPECT_EQ(p.speed, 1);
    }
    // This change and the delete after it aim at index 3, one past the last point, and must do
    // nothing. The next two leave (50,0) and (2,2).
    path->ChangePoint(3, 7, 7, 7);
    path->DeletePoint(3);
    path->ChangePoint(1, 50, 0, 100);
    path->DeletePoint(0);
    EXPECT_EQ(Text(Computed(path)), Text({{50, 0}, {2, 2}}));
    ExpectLengths(path);
}

TEST_F(PathTest, TransformsWorkAboutTheCentreAndKeepSpeeds)
{
    // The centre is (5,0). A turn of 90 degrees takes the offset (-5,0) to (0,5) and (5,0) to
    // (0,-5), so a positive angle is counter-clockwise with y pointing down.
    CPath* path = Make(0, false, 4, {{0, 0}, {10, 0}});
    path->Rotate(90);
    EXPECT_NEAR(path->GetPoint(0).x, 5, 1e-5);
    EXPECT_NEAR(path->GetPoint(0).y, 5, 1e-5);
    EXPECT_NEAR(path->GetPoint(1).x, 5, 1e-5);
    EXPECT_NEAR(path->GetPoint(1).y, -5, 1e-5);
    EXPECT_NEAR(path->GetY(1), -5, 1e-5);  // recomputed

    // The three points span x 10 to 20 and y 10 to 30, so the centre is (15,20), the middle of
    // that box and not the mean of the points. Mirror gives x = 30 - x and flip gives y = 40 - y.
    // Scaling the first point gives 15 + 2*(10 - 15) = 5 and 20 + 0.5*(10 - 20) = 15.
    struct Row {
        const char* what;
        void (*apply)(CPath*);
        std::vector<P> after;
    } rows[] = {
        {"mirror", [](CPath* p) { p->Mirror(); }, {{20, 10}, {10, 10}, {10, 30}}},
        {"flip", [](CPath* p) { p->Flip(); }, {{10, 30}, {20, 30}, {20, 10}}},
        {"scale", [](CPath* p) { p->Scale(2, 0.5f); }, {{5, 15}, {25, 15}, {25, 25}}},
        {"shift", [](CPath* p) { p->Shift(-10, 5); }, {{0, 15}, {10, 15}, {10, 35}}},
        {"reverse", [](CPath* p) { p->Reverse(); }, {{20, 30}, {20, 10}, {10, 10}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CPath* p = Make(0, false, 4, {});
        p->AddPoint(10, 10, 10);
        p->AddPoint(20, 10, 20);
        p->AddPoint(20, 30, 30);
        row.apply(p);
        EXPECT_EQ(Text(Computed(p)), Text(row.after));
        float speeds[] = {10, 20, 30};
        // Reversing moves whole points, so their speeds change places with them; the other
        // operations leave the speeds where they were.
        bool reversed = std::string(row.what) == "reverse";
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(p->GetPoint(i).speed, speeds[reversed ? 2 - i : i]);
        ExpectLengths(p);
    }
    // Without points there is no box to take a centre from, so these calls have to leave the path
    // as it is.
    CPath* empty = Make(0, false, 4, {});
    empty->Rotate(45);
    empty->Scale(2, 2);
    EXPECT_EQ(empty->GetNumber(), 0);
}

TEST_F(PathTest, AppendAndAssign)
{
    CPath* a = Make(1, false, 2, {{0, 0}, {10, 0}});
    CPath* b = Make(0, true, 7, {{10, 10}, {0, 10}});
    a->Append(b);
    // Only points are taken over; the target keeps its own kind, closing and precision.
    EXPECT_EQ(a->GetNumber(), 4);
    EXPECT_EQ(a->GetKind(), 1);
    EXPECT_FALSE(a->GetClosed());
    EXPECT_EQ(a->GetPrecision(), 2);
    EXPECT_EQ(a->GetPoint(3).y, 10);
    CPath* empty = Make(0, true, 4, {});
    a->Append(empty);
    EXPECT_EQ(a->GetNumber(), 4);

    // A path appended to itself doubles.
    b->Append(b);
    // The number of points to copy has to be fixed before the first one is added, or the source
    // would grow along with the target. Points 2 and 3 repeat points 0 and 1.
    ASSERT_EQ(b->GetNumber(), 4);
    EXPECT_EQ(b->GetPoint(2).x, 10);
    EXPECT_EQ(b->GetPoint(3).x, 0);
    ExpectLengths(b);

    // Unlike Append, this also takes over kind, closing and precision.
    empty->Assign(a);
    EXPECT_EQ(empty->GetKind(), 1);
    EXPECT_FALSE(empty->GetClosed());
    EXPECT_EQ(empty->GetPrecision(), 2);
    EXPECT_EQ(Text(Computed(empty)), Text(Computed(a)));
}

// Open straight paths take the short way when a point is appended; the result must be what a full
// recomputation gives.
TEST_F(PathTest, AppendingToAnOpenStraightPathMatchesARecomputation)
{
    CPath* grown = Make(0, false, 4, {});
    // The remainders make the points jump about, and 0.3f brings fractions that floats round, so
    // lengths summed in a different way would show.
    for (int i = 0; i < 50; i++)
        grown->AddPoint(float(i * 7 % 13), float(i * i % 17) * 0.3f, float(i));
    CPath* copy = Path_Data(Path_Add());
    // Assign builds the computed points of the copy in one go, which gives the reference for the
    // path grown point by point.
    copy->Assign(grown);
    ASSERT_EQ(copy->m_computedCount, grown->m_computedCount);
    for (int32_t i = 0; i < grown->m_computedCount; i++) {
        EXPECT_EQ(grown->m_computed[i].x, copy->m_computed[i].x);
        EXPECT_EQ(grown->m_computed[i].speed, copy->m_computed[i].speed);
        // Compared exactly: both ways have to add the same floats in the same order.
        EXPECT_EQ(grown->m_computed[i].l, copy->m_computed[i].l) << i;
    }
    EXPECT_EQ(grown->GetLength(), copy->GetLength());
    // After a clear the short way starts again from the first point.
    grown->Clear();
    grown->AddPoint(1, 1, 100);
    EXPECT_EQ(grown->GetLength(), 0);
    grown->AddPoint(4, 5, 100);
    // From (1,1) to (4,5) is 3 across and 4 down, so 5. A length left over from before the clear
    // would be added to it.
    EXPECT_EQ(grown->GetLength(), 5);
}

TEST_F(PathTest, Table)
{
    int32_t a = Path_Add();
    int32_t b = Path_Add();
    EXPECT_TRUE(Path_Delete(a));
    EXPECT_FALSE(Path_Delete(a));
    EXPECT_FALSE(Path_Exists(a));
    EXPECT_STREQ(Path_GetName(a), "<undefined>");
    int32_t c = Path_Add();
    // The slot freed by deleting a is not used again; new paths go to the end, so old indices
    // never come to mean another path.
    EXPECT_EQ(c, b + 1);
    EXPECT_EQ(Path_GetName(c), "__newpath" + std::to_string(c));
    // Three slots, of which the one of a is empty.
    EXPECT_EQ(Path_Count(), 3);
    EXPECT_EQ(Path_CountLive(), 2);
    EXPECT_EQ(Path_Find(Path_GetName(c)), c);
    EXPECT_EQ(Path_Find("missing"), -1);

    EXPECT_EQ(Path_Duplicate(a), -1);
    EXPECT_EQ(Path_Duplicate(99), -1);
    Path_Data(b)->AddPoint(1, 2, 3);
    int32_t d = Path_Duplicate(b);
    // The copy also goes to a new slot at the end, not into the empty one, and its name is made
    // from its own index.
    EXPECT_EQ(d, 3);
    EXPECT_EQ(Path_Count(), 4);
    EXPECT_EQ(Path_GetName(d), std::string("__newpath3"));
    EXPECT_EQ(Path_Data(d)->GetPoint(0).y, 2);

    {
        CatchingScope catching;
        // With errors caught, assigning a path to itself returns false and sets the flag; without
        // that it raises the message checked next.
        EXPECT_FALSE(Path_Assign(b, b));
        EXPECT_TRUE(g_ErrorFlag);
    }
    EXPECT_EQ(Raised([&] { Path_Assign(b, b); }), "ERROR: Can not assign a path to itself!");
    EXPECT_FALSE(Path_Assign(b, a));   // empty source
    EXPECT_FALSE(Path_Assign(9, b));   // invalid target
    EXPECT_TRUE(Path_Assign(a, b));    // the empty slot gets a new path
    ASSERT_TRUE(Path_Exists(a));
    EXPECT_EQ(Path_Data(a)->GetPoint(0).x, 1);
    // Filling the empty slot copies the points but gives the path no name, so it still reads as
    // undefined although it exists.
    EXPECT_STREQ(Path_GetName(a), "<undefined>");
    EXPECT_EQ(Path_CountLive(), 4);
    Path_FreeAll();
    EXPECT_EQ(Path_Count(), 0);
    // Freeing drops the slots themselves, so numbering starts at 0 again.
    EXPECT_EQ(Path_Add(), 0);
}
