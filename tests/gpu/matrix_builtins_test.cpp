// The matrix builtins: builders, products, vertex transforms, the scripts' matrix stack and the frustum.
#include <gtest/gtest.h>

#include <cmath>

#include "camera_support.h"
#include "core/array.h"
#include "gpu/camera.h"
#include "gpu/gpu_setup.h"
#include "gpu/matrix_builtins.h"

namespace {

// Calls the matrix builtins by name, as scripts do, and compares the resulting arrays with
// matrices built directly in C++. The function table and the matrix stack are global, so both are
// set up afresh for every test and cleared after it. Argument arrays live in m_values until
// TearDown.
class MatrixBuiltins : public ::testing::Test {
protected:
    void SetUp() override
    {
        Code_Function_Free();
        GPU_RegisterFunctions();
        MatrixStack_Clear();
    }
    void TearDown() override
    {
        for (RValue& v : m_values)
            RValue_Release(&v);
        Code_Function_Free();
        MatrixStack_Clear();
    }
    // The result as a matrix (must be an array of 16).
    Matrix Call(const char* name, std::initializer_list<RValue> args)
    {
        // The result is kept for the caller, so it is released once its numbers have been copied
        // into m.
        RValue result = Builtin_CallKeeping(name, args);
        Matrix m{};
        EXPECT_EQ(ScriptMatrix_Length(&result), 16) << name;
        ScriptMatrix_Read(&result, &m);
        RValue_Release(&result);
        return m;
    }
    // A shorter `length` only lowers m_length after a full 16-element array is made, which gives
    // the error tests an array that claims to be too short. Callers don't release the value;
    // TearDown does so through m_values.
    RValue Array(const Matrix& m, int32_t length = 16)
    {
        RValue v = V_Kind(VALUE_UNDEFINED);
        ScriptMatrix_Make(&v, &m);
        v.arr->m_length = length;
        m_values.push_back(v);
        return v;
    }
    static Matrix Translation(float x, float y, float z)
    {
        Matrix m;
        Matrix_BuildTranslation(&m, x, y, z);
        return m;
    }
    // Arrays handed out by Array, released once each in TearDown.
    std::vector<RValue> m_values;
};

RValue R(double x)
{
    return V_Real(x);
}

} // namespace

TEST_F(MatrixBuiltins, BuildNegatesItsAnglesAndPutsTheTranslationLast)
{
    Matrix m = Call("matrix_build", {R(10), R(20), R(30), R(0), R(0), R(0), R(1), R(1), R(1)});
    ExpectMatrixNear(m, Translation(10, 20, 30), 0.0f);
    // 90 degrees about z gives m[1] = -1 and m[4] = 1. With the translation in m[12] to m[14],
    // points are row vectors, so (1, 0, 0) goes to (0, -1, 0): a turn by -90.
    Matrix z = Call("matrix_build", {R(0), R(0), R(0), R(0), R(0), R(90), R(1), R(1), R(1)});
    EXPECT_NEAR(z.m[0], 0.0f, 1e-6f);
    EXPECT_NEAR(z.m[1], -1.0f, 1e-6f);
    EXPECT_NEAR(z.m[4], 1.0f, 1e-6f);
    EXPECT_NEAR(z.m[5], 0.0f, 1e-6f);
    EXPECT_EQ(Raised([] { CameraTest_Real("matrix_build", {R(1), R(2)}); }), "Illegal argument count or type");
}

TEST_F(MatrixBuiltins, MultiplyAppliesTheFirstMatrixFirst)
{
    Matrix scale;
    Matrix_BuildScaling(&scale, 2, 2, 2);
    // Moving by 1 and then doubling gives 2 in m[12]; in the other order the translation would
    // stay 1.
    Matrix product = Call("matrix_multiply", {Array(Translation(1, 0, 0)), Array(scale)});
    EXPECT_EQ(product.m[12], 2.0f);
    EXPECT_EQ(product.m[13], 0.0f);
    EXPECT_EQ(product.m[0], 2.0f);
    // The three errors cover the argument count, the type, and then the length of an array that
    // has only 12 elements.
    EXPECT_EQ(Raised([&] { CameraTest_Real("matrix_multiply", {Array(scale)}); }),
        "Illegal argument count expected 2 got 1");
    EXPECT_EQ(Raised([&] { CameraTest_Real("matrix_multiply", {Array(scale), R(3)}); }),
        "Illegal argument type expected array");
    EXPECT_EQ(Raised([&] { CameraTest_Real("matrix_multiply", {Array(scale), Array(scale, 12)}); }),
        "Illegal matrix expected array with 16 elements");
}

TEST_F(MatrixBuiltins, TransformVertexRefusesArraysShorterThanAMatrix)
{
    // The point (1, 2, 3) moved by (1, 2, 3) is (2, 4, 6), which the loop writes as 2 * (i + 1).
    RValue result = Builtin_CallKeeping("matrix_transform_vertex", {Array(Translation(1, 2, 3)), R(1), R(2), R(3)});
    ASSERT_EQ(result.kind, uint32_t(VALUE_ARRAY));
    ASSERT_EQ(RefDynamicArrayOfRValue::Length(result.arr), 3);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(RefDynamicArrayOfRValue::ElementAt(result.arr, i)->real, 2.0 * (i + 1));
    RValue_Release(&result);
    Matrix identity;
    Matrix_Identity(&identity);
    // An array of 3 gets the same message as a plain number, unlike matrix_multiply, which has a
    // separate text for length.
    EXPECT_EQ(Raised([&] { CameraTest_Real("matrix_transform_vertex", {Array(identity, 3), R(1), R(2), R(3)}); }),
        "Illegal argument type");
    EXPECT_EQ(Raised([&] { CameraTest_Real("matrix_transform_vertex", {R(0), R(1), R(2), R(3)}); }),
        "Illegal argument type");
}

TEST_F(MatrixBuiltins, TheStackHoldsFiftyPushesOnItsBase)
{
    Matrix step = Translation(1, 0, 0);
    for (int i = 0; i < 50; i++)
        ASSERT_EQ(Raised([&] { CameraTest_Real("matrix_stack_push", {Array(step)}); }), "<none>") << i;
    // Each push multiplies onto the entry below, so fifty steps of 1 add up to 50. Entry 0 is the
    // base, which makes 51 entries in use when the stack is full.
    EXPECT_EQ(g_MatrixStack.entries[50].m[12], 50.0f);
    EXPECT_EQ(Raised([] { CameraTest_Real("matrix_stack_push", {}); }), "matrix_stack_push() - stack is full");
    EXPECT_EQ(g_MatrixStack.top, 50);
    EXPECT_EQ(CameraTest_Real("matrix_stack_is_empty", {}), 0.0);

    CameraTest_Real("matrix_stack_clear", {});
    // Set replaces the current top without going deeper, so the base itself now holds (5, 5, 5)
    // and the pop has something to reset.
    CameraTest_Real("matrix_stack_set", {Array(Translation(5, 5, 5))});
    CameraTest_Real("matrix_stack_pop", {});
    EXPECT_EQ(g_MatrixStack.top, 0);
    // A pop at the base resets it.
    ExpectMatrixNear(Call("matrix_stack_top", {}), Translation(0, 0, 0), 0.0f);
    EXPECT_EQ(CameraTest_Real("matrix_stack_is_empty", {}), 1.0);
}

TEST_F(MatrixBuiltins, ACaughtPushErrorLeavesTheStackOneDeeper)
{
    CameraTest_Real("matrix_stack_push", {Array(Translation(3, 0, 0))});
    Matrix identity;
    Matrix_Identity(&identity);
    // The depth has already gone up when the matrix is refused, so top reads 2 after this failed
    // push and 3 after the next.
    EXPECT_EQ(Raised([&] { CameraTest_Real("matrix_stack_push", {Array(identity, 15)}); }),
        "matrix_stack_push() - matrix not valid");
    EXPECT_EQ(g_MatrixStack.top, 2);
    {
        // Inside this scope the error is caught and the call returns, as it would for a script
        // that handles it.
        CatchingScope catching;
        CameraTest_Real("matrix_stack_push", {R(1)});
    }
    EXPECT_EQ(g_MatrixStack.top, 3);
    // One pop for each of the two failed pushes; only then is the translation by 3 on top again.
    CameraTest_Real("matrix_stack_pop", {});
    CameraTest_Real("matrix_stack_pop", {});
    EXPECT_EQ(Call("matrix_stack_top", {}).m[12], 3.0f) << "the former top is back";
    EXPECT_EQ(Raised([] { CameraTest_Real("matrix_stack_set", {R(1)}); }), "matrix_stack_set() - expects matrix");
    EXPECT_EQ(Raised([&] { CameraTest_Real("matrix_stack_set", {Array(identity, 4)}); }),
        "matrix_stack_set() - Illegal matrix");
}

TEST_F(MatrixBuiltins, KindsAndBuilderErrors)
{
    EXPECT_EQ(Raised([] { CameraTest_Real("matrix_get", {R(3)}); }), "Illegal matrix type");
    // Both arguments are bad here and the kind is reported, so it is checked before the matrix.
    // Kind 2 passes that check on the next line and fails on the matrix.
    EXPECT_EQ(Raised([] { CameraTest_Real("matrix_set", {R(-1), R(0)}); }), "Illegal matrix type");
    EXPECT_EQ(Raised([] { CameraTest_Real("matrix_set", {R(2), R(0)}); }), "Illegal matrix");
    EXPECT_EQ(Raised([] { CameraTest_Real("matrix_build_projection_perspective", {R(0), R(1), R(1), R(10)}); }),
        "matrix_build_projection_perspective() - can't have width or height of zero");
    EXPECT_EQ(Raised([] { CameraTest_Real("matrix_build_projection_perspective_fov", {R(60), R(0), R(1), R(9)}); }),
        "matrix_build_projection_perspective_fov() - can't have fov or aspect of zero");
    Matrix identity;
    Matrix_Identity(&identity);
    // Equal near and far planes would mean dividing by their difference of 0; the builder gives
    // the identity instead and raises nothing.
    ExpectMatrixNear(Call("matrix_build_projection_perspective", {R(4), R(3), R(5), R(5)}), identity, 0.0f);
    EXPECT_EQ(CameraTest_Real("draw_flush", {}), 0.0);
}

TEST(Frustum, PlanesOfAnOrthoBoxKeepSpheresInsideAndRejectThoseBeyond)
{
    Matrix ortho;
    // The box spans x from -100 to 100, y from -50 to 50 and z from 1 to 101.
    Matrix_BuildOrtho(&ortho, 200, 100, 1, 101);
    // Stores the planes that the Frustum_TestSphere calls below use, so it has to come first.
    Frustum_FromMatrix(&ortho);
    EXPECT_TRUE(Frustum_TestSphere(0, 0, 50, 1));
    // The centre is outside, but 105 - 10 = 95 reaches back past the plane at 100; at 120 the
    // nearest point is 110 and the sphere is rejected.
    EXPECT_TRUE(Frustum_TestSphere(105, 0, 50, 10)) << "a sphere crossing the right plane";
    EXPECT_FALSE(Frustum_TestSphere(120, 0, 50, 10));
    // The top of this sphere is at -70 + 10 = -60, still below the plane at -50.
    EXPECT_FALSE(Frustum_TestSphere(0, -70, 50, 10));
    EXPECT_FALSE(Frustum_TestSphere(0, 0, 200, 1));
}
