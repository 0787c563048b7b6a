// The path builtins over the path table: getters of missing paths, the shared default point, and the
// errors of append, delete, duplicate and assign.
#include "instance/path_builtins.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "instance/path_table.h"
#include "support/script_values.h"

namespace {

using Builtin = void (*)(RValue&, CInstance*, CInstance*, int, RValue*);

// Gives the tests a path with two points at index 0. They write that index as a literal, which
// holds because the table is empty at set-up.
class PathBuiltins : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_path = Path_Add();
        CPath* path = Path_Data(m_path);
        path->SetKind(PATH_KIND_STRAIGHT);
        path->AddPoint(10, 20, 50);
        path->AddPoint(30, 20, 70);
    }
    void TearDown() override { Path_FreeAll(); }

    // Calls a builtin with real arguments and null instances. The result starts as undefined and
    // stays so if the builtin writes none. A caller that gets a string back has to release it.
    static RValue Call(Builtin f, std::vector<double> numbers, RValue preset = V_Kind(VALUE_UNDEFINED))
    {
        std::vector<RValue> args;
        for (double n : numbers)
            args.push_back(V_Real(n));
        f(preset, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        return preset;
    }
    static double Real(Builtin f, std::vector<double> numbers)
    {
        RValue r = Call(f, numbers);
        // -12345 stands for "no real result", which keeps it apart from the 0 and -1 that builtins
        // do return.
        return RValue_Kind(&r) == VALUE_REAL ? r.real : -12345;
    }
    // The control points as (x, y, speed).
    static std::vector<float> Points(int32_t index)
    {
        std::vector<float> out;
        const CPath* path = Path_Data(index);
        // A missing path gives an empty list, as the null pointer ends the loop before it starts.
        for (int32_t i = 0; path && i < path->GetNumber(); i++)
            out.insert(out.end(), {path->GetPoint(i).x, path->GetPoint(i).y, path->GetPoint(i).speed});
        return out;
    }

    int32_t m_path = -1;
};

TEST_F(PathBuiltins, GettersOfAPathAndOfAMissingOne)
{
    const double missing = 7;
    // The path is 40 long, there and back, so position 0.25 is 10 units from the start and x is 10
    // + 10 = 20. A missing path gives -1, except for the two yes-or-no getters, which give 0.
    struct Case {
        Builtin f;
        std::vector<double> present, absent;
        double value, missingValue;
    } cases[] = {
        {F_PathExists, {0}, {missing}, 1, 0},
        {F_PathGetLength, {0}, {missing}, 40, -1}, // closed by default: there and back
        {F_PathGetKind, {0}, {missing}, 0, -1},
        {F_PathGetClosed, {0}, {missing}, 1, 0},
        {F_PathGetPrecision, {0}, {missing}, 4, -1},
        {F_PathGetNumber, {0}, {missing}, 2, -1},
        {F_PathGetPointX, {0, 1}, {missing, 0}, 30, -1},
        {F_PathGetPointY, {0, 0}, {missing, 0}, 20, -1},
        {F_PathGetPointSpeed, {0, 1}, {missing, 0}, 70, -1},
        {F_PathGetPointX, {0, 2}, {-1, 0}, 0, -1},      // index = count: the shared point
        {F_PathGetPointY, {0, 2}, {-1, 0}, 0, -1},
        {F_PathGetPointSpeed, {0, 2}, {-1, 0}, 1, -1},
        {F_PathGetX, {0, 0.25}, {missing, 0}, 20, -1},
        {F_PathGetY, {0, 0.25}, {missing, 0}, 20, -1},
    };
    for (const Case& c : cases) {
        // The difference of addresses is the row number, shown when a row fails.
        EXPECT_FLOAT_EQ(Real(c.f, c.present), c.value) << &c - cases;
        EXPECT_EQ(Real(c.f, c.absent), c.missingValue) << &c - cases;
    }
    RValue name = Call(F_PathGetName, {missing});
    EXPECT_EQ(V_Text(name), "<undefined>");
    // The text result is owned here and must be released before name is used for the next one.
    RValue_Release(&name);
    name = Call(F_PathGetName, {0});
    EXPECT_EQ(V_Text(name), "__newpath0");
    RValue_Release(&name);
}

TEST_F(PathBuiltins, SettersAndEditsReachThePath)
{
    // After the insert the points are (0,0), (10,20) and (30,20), so index 2 in the change is the
    // old second point. The shift by (1,2) then moves all three: (1,2), (11,22), (41,42). Speeds
    // are not shifted.
    Call(F_PathSetClosed, {0, 0});
    Call(F_PathSetKind, {0, 1});
    Call(F_PathSetPrecision, {0, 2});
    Call(F_PathInsertPoint, {0, 0, 0, 0, 100});
    Call(F_PathChangePoint, {0, 2, 40, 40, 90});
    Call(F_PathShift, {0, 1, 2});
    const CPath* path = Path_Data(0);
    EXPECT_FALSE(path->GetClosed());
    EXPECT_EQ(path->GetKind(), 1);
    EXPECT_EQ(path->GetPrecision(), 2);
    EXPECT_EQ(Points(0), (std::vector<float>{1, 2, 100, 11, 22, 50, 41, 42, 90}));
    // Leaves two points, and the clear aimed at the missing path 7 must not touch them.
    Call(F_PathDeletePoint, {0, 0});
    Call(F_PathClearPoints, {7}); // missing: nothing
    EXPECT_EQ(path->GetNumber(), 2);
    Call(F_PathClearPoints, {0});
    EXPECT_EQ(path->GetNumber(), 0);
}

TEST_F(PathBuiltins, AppendDeleteDuplicateAndAssignRefuseMissingPaths)
{
    std::vector<float> before = Points(0);
    struct Case {
        Builtin f;
        std::vector<double> args;
        const char* message;
        double caughtResult; // -12345: no result
    } cases[] = {
        {F_PathAppend, {0, 5}, "Appending a non-existing path.", -12345},
        {F_PathAppend, {5, 0}, "Appending to non-existing path.", -12345},
        {F_PathDelete, {5}, "Trying to delete non-existing path.", 0},
        {F_PathDuplicate, {5}, "Trying to duplicate non-existing path.", 0},
        {F_PathAssign, {0, 5}, "Error assigning a path.", -12345},
        {F_PathAssign, {5, 0}, "Error assigning a path.", -12345},
    };
    // Runs each call twice: once to compare the error it raises, and once with errors caught,
    // where it returns and its result can be seen. Delete and duplicate answer 0 then; append and
    // assign set no result.
    for (const Case& c : cases) {
        EXPECT_EQ(Raised([&] { Call(c.f, c.args); }), c.message);
        CatchingScope catching;
        EXPECT_EQ(Real(c.f, c.args), c.caughtResult) << c.message;
    }
    // None of the refused calls may have changed the path or added a slot.
    EXPECT_EQ(Points(0), before);
    EXPECT_EQ(Path_Count(), 1);
    // Here the "ERROR: " prefix is part of the text, unlike the messages above.
    EXPECT_EQ(Raised([&] { Call(F_PathAssign, {0, 0}); }), "ERROR: Can not assign a path to itself!");
    {
        CatchingScope catching;
        Call(F_PathAssign, {0, 0});
        EXPECT_TRUE(g_ErrorFlag);
    }

    EXPECT_EQ(Real(F_PathDuplicate, {0}), 1);
    // The copy has 2 points and gains the 2 of the original.
    Call(F_PathAppend, {1, 0});
    EXPECT_EQ(Path_Data(1)->GetNumber(), 4);
    EXPECT_EQ(Real(F_PathAdd, {}), 2);
    Call(F_PathAssign, {2, 1});
    EXPECT_EQ(Points(2), Points(1));
    // Deleting answers 1 on success, against 0 for the missing path above.
    EXPECT_EQ(Real(F_PathDelete, {1}), 1);
    EXPECT_FALSE(Path_Exists(1));
}

}  // namespace
