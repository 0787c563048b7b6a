// The matrix builtins: the transform matrices, builders, products, the scripts' matrix stack and the flushes.
#include "gpu/matrix_builtins.h"

#include <cmath>

#include "core/builtin_record.h"
#include "core/rvalue.h"
#include "core/run_state.h"
#include "core/support.h"
#include "gpu/batch.h"
#include "gpu/texture_page.h"
#include "gpu/gpu_setup.h"
#include "gpu/gpu_state_builtins.h"
#include "gpu/lights.h"
#include "gpu/camera.h"
#include "script/builtin_table.h"
#include "core/debugger_link.h"
#include "script/runtime_error.h"

// Lets scripts build, combine and apply matrices, which travel as arrays of 16 numbers. A builtin
// reads its arguments into local Matrix values, raises a script error and returns if they do not
// fit, and otherwise calls the matrix functions and turns the outcome into a new script value. The
// matrix stack is shared state: top is the index of the current entry, not a count, and entry 0 is
// always there. The frustum is separate: Frustum_FromMatrix must fill its planes before
// Frustum_TestSphere gives a meaningful answer.
MatrixStack g_MatrixStack;
Frustum g_Frustum;

// Puts the identity in the bottom entry during static initialisation, so reading the top or
// pushing works before any script has cleared the stack.
static struct MatrixStackStart {
    MatrixStackStart() { MatrixStack_Clear(); }
} s_MatrixStackStart;

void MatrixStack_Clear()
{
    // Resetting the bottom entry is enough: entries above it are out of reach, and a successful
    // push overwrites the one it uses.
    g_MatrixStack.top = 0;
    Matrix_Identity(&g_MatrixStack.entries[0]);
}

static void Frustum_Plane(float* plane, const float* a, const float* b, float sign)
{
    for (int32_t i = 0; i < 4; i++)
        plane[i] = a[i] + sign * b[i];
    // Dividing all four terms by the normal's length makes the plane equation give a true
    // distance, which the sphere test needs in order to compare it with a radius. A plane without
    // a normal is left undivided.
    float length = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
    if (length > 0.0f)
        for (int32_t i = 0; i < 4; i++)
            plane[i] /= length;
}

void Frustum_FromMatrix(const Matrix* m)
{
    // With row vectors, clip coordinate j of a point is its dot product with column j, so the
    // columns are gathered first. The planes lie in the space of the points that m transforms; for
    // world positions m must be view × projection.
    float column[4][4];
    for (int32_t j = 0; j < 4; j++)
        for (int32_t i = 0; i < 4; i++)
            column[j][i] = m->m[i * 4 + j];
    const float zero[4] = {};
    // A point is inside when -w <= x <= w, -w <= y <= w and 0 <= z <= w, and each plane is one of
    // these rewritten as a sum that must not be negative. The near plane uses the z column alone
    // because depth starts at 0. For the identity, plane 0 is (1, 0, 0, 1), that is x >= -1.
    Frustum_Plane(g_Frustum.planes[0], column[3], column[0], 1.0f);
    Frustum_Plane(g_Frustum.planes[1], column[3], column[0], -1.0f);
    Frustum_Plane(g_Frustum.planes[2], column[3], column[1], -1.0f);
    Frustum_Plane(g_Frustum.planes[3], column[3], column[1], 1.0f);
    Frustum_Plane(g_Frustum.planes[4], column[2], zero, 1.0f);
    Frustum_Plane(g_Frustum.planes[5], column[3], column[2], -1.0f);
}

bool Frustum_TestSphere(float x, float y, float z, float radius)
{
    for (const float* p : g_Frustum.planes)
        if (p[0] * x + p[1] * y + p[2] * z + p[3] + radius < 0.0f)
            return false;
    return true;
}

// Releases what result held before storing the new value. Callers do this last, after reading
// their arguments.
static void MatrixBuiltin_Matrix(RValue& result, const Matrix* matrix)
{
    RValue_Release(&result);
    ScriptMatrix_Make(&result, matrix);
}

static void F_MatrixGet(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    int32_t kind = ZyGetInt32(args, 0);
    // The range check relies on the matrix kinds being consecutive, with the view first and the
    // world last.
    if (kind < MATRIX_VIEW || kind > MATRIX_WORLD)
        return RaiseErrorText("Illegal matrix type");
    Matrix matrix;
    Graphics_GetMatrix(kind, &matrix);
    MatrixBuiltin_Matrix(result, &matrix);
}

static void F_MatrixSet(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    int32_t kind = ZyGetInt32(args, 0);
    if (kind < MATRIX_VIEW || kind > MATRIX_WORLD)
        return RaiseErrorText("Illegal matrix type");
    Matrix matrix;
    // The length must be exactly 16, and both tests come before any state changes, so a bad array
    // leaves the current matrix in force.
    if (ScriptMatrix_Length(&args[1]) != 16 || !ScriptMatrix_Read(&args[1], &matrix))
        return RaiseErrorText("Illegal matrix");
    if (kind == MATRIX_WORLD)
        Graphics_MarkVisibleRectDirty();
    Graphics_SetMatrix(kind, &matrix);
}

static void F_MatrixBuildIdentity(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Matrix matrix;
    Matrix_Identity(&matrix);
    MatrixBuiltin_Matrix(result, &matrix);
}

static void F_MatrixBuild(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc != 9)
        return RaiseErrorText("Illegal argument count or type");
    // Angles arrive in degrees and are negated, which makes a positive angle turn the same way as
    // the single-axis builders.
    float a = ZyGetFloat(args, 3) * -DEG_TO_RAD, b = ZyGetFloat(args, 4) * -DEG_TO_RAD;
    float c = ZyGetFloat(args, 5) * -DEG_TO_RAD;
    float sa = std::sin(a), ca = std::cos(a), sb = std::sin(b), cb = std::cos(b), sc = std::sin(c), cc = std::cos(c);
    float sx = ZyGetFloat(args, 6), sy = ZyGetFloat(args, 7), sz = ZyGetFloat(args, 8);
    Matrix m;
    // This is the product of rotations about Y, then X, then Z, then the scale, then the
    // translation, written out. Each scale factor multiplies a column, so it acts after the
    // rotation: with a Z angle of 90 and scale (2, 3, 1), the point (1, 0, 0) turns to (0, -1, 0)
    // and ends at (0, -3, 0).
    m.m[0] = (cb * cc - sa * sb * sc) * sx;
    m.m[1] = (cb * sc + sa * sb * cc) * sy;
    m.m[2] = -ca * sb * sz;
    m.m[3] = 0.0f;
    m.m[4] = -ca * sc * sx;
    m.m[5] = ca * cc * sy;
    m.m[6] = sa * sz;
    m.m[7] = 0.0f;
    m.m[8] = (sb * cc + sa * cb * sc) * sx;
    m.m[9] = (sb * sc - sa * cb * cc) * sy;
    m.m[10] = ca * cb * sz;
    m.m[11] = 0.0f;
    m.m[12] = ZyGetFloat(args, 0);
    m.m[13] = ZyGetFloat(args, 1);
    m.m[14] = ZyGetFloat(args, 2);
    m.m[15] = 1.0f;
    MatrixBuiltin_Matrix(result, &m);
}

static void F_MatrixBuildLookat(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    float eye[3] = {ZyGetFloat(args, 0), ZyGetFloat(args, 1), ZyGetFloat(args, 2)};
    float target[3] = {ZyGetFloat(args, 3), ZyGetFloat(args, 4), ZyGetFloat(args, 5)};
    float up[3] = {ZyGetFloat(args, 6), ZyGetFloat(args, 7), ZyGetFloat(args, 8)};
    Matrix m;
    // The up vector need not be of unit length or at right angles to the view; the builder derives
    // both from it.
    Matrix_BuildLookAt(&m, eye, target, up);
    MatrixBuiltin_Matrix(result, &m);
}

static void F_MatrixBuildProjectionOrtho(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Matrix m;
    // No check here: a zero width or height, or equal near and far, yields the identity from the
    // builder. The perspective builtins raise an error for a zero size, angle or aspect, but equal
    // planes give the identity there too.
    Matrix_BuildOrtho(&m, ZyGetFloat(args, 0), ZyGetFloat(args, 1), ZyGetFloat(args, 2), ZyGetFloat(args, 3));
    MatrixBuiltin_Matrix(result, &m);
}

static void F_MatrixBuildProjectionPerspective(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    float w = ZyGetFloat(args, 0), h = ZyGetFloat(args, 1);
    if (w == 0.0f || h == 0.0f)
        return RaiseErrorText("matrix_build_projection_perspective() - can't have width or height of zero");
    Matrix m;
    Matrix_BuildPerspective(&m, w, h, ZyGetFloat(args, 2), ZyGetFloat(args, 3));
    MatrixBuiltin_Matrix(result, &m);
}

static void F_MatrixBuildProjectionPerspectiveFov(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    float fov = ZyGetFloat(args, 0), aspect = ZyGetFloat(args, 1);
    if (fov == 0.0f || aspect == 0.0f)
        return RaiseErrorText("matrix_build_projection_perspective_fov() - can't have fov or aspect of zero");
    Matrix m;
    // Scripts give degrees. Signs are kept: an angle of -90 with aspect -2 gives x scale 0.5 and y
    // scale -1, which flips the picture vertically only.
    Matrix_BuildPerspectiveFov(&m, fov * DEG_TO_RAD, aspect, ZyGetFloat(args, 2), ZyGetFloat(args, 3));
    MatrixBuiltin_Matrix(result, &m);
}

static void F_MatrixMultiply(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc != 2)
        return RaiseError("Illegal argument count expected 2 got %d", argc);
    Matrix a, b, product;
    // Both arguments are checked before either is read. A negative length marks a value that is
    // not an array, which gets its own message.
    for (int32_t i = 0; i < 2; i++) {
        int32_t length = ScriptMatrix_Length(&args[i]);
        if (length < 0)
            return RaiseErrorText("Illegal argument type expected array");
        if (length != 16)
            return RaiseErrorText("Illegal matrix expected array with 16 elements");
    }
    ScriptMatrix_Read(&args[0], &a);
    ScriptMatrix_Read(&args[1], &b);
    // The first argument is applied first. The separate product matters because Matrix_Multiply
    // must not write over its inputs.
    Matrix_Multiply(&product, &a, &b);
    MatrixBuiltin_Matrix(result, &product);
}

static void F_MatrixTransformVertex(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Matrix m;
    // Fewer than 16 entries would be read past the array's end.
    if (!ScriptMatrix_Read(&args[0], &m))
        return RaiseErrorText("Illegal argument type");
    float x = ZyGetFloat(args, 1), y = ZyGetFloat(args, 2), z = ZyGetFloat(args, 3);
    const float* e = m.m;
    RValue_Release(&result);
    // Treats the vertex as a row with w = 1, so the translation counts: moving (1, 2, 3) by (10,
    // 20, 30) gives (11, 22, 33). The resulting w is neither computed nor divided by, so a
    // projection matrix gives undivided values.
    ZyCreateArray(&result, 3, double(x * e[0] + y * e[4] + z * e[8] + e[12]),
        double(x * e[1] + y * e[5] + z * e[9] + e[13]), double(x * e[2] + y * e[6] + z * e[10] + e[14]));
}

static void MatrixBuiltin_Zero(RValue& result)
{
    RValue_Release(&result);
    result.kind = VALUE_REAL;
    result.real = 0.0;
}

static void F_DrawTextureFlush(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    MatrixBuiltin_Zero(result);
    // Pending drawing goes out before the textures are released, so that it does not wait until
    // they are gone.
    Graphics_Flush();
    GLTexture_ReleaseAll(false);
    if (GameData_DebuggerHears())
        Debug_AddMessage(4, "Flushed all textures");
}

static void F_DrawFlush(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    MatrixBuiltin_Zero(result);
    Graphics_Flush();
}

static void F_MatrixStackPush(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    MatrixStack& s = g_MatrixStack;
    // top is an index, so the last usable value is MATRIX_STACK_SIZE - 1. This check precedes the
    // increment, and a push on a full stack leaves the depth as it was.
    if (s.top >= MATRIX_STACK_SIZE - 1)
        return RaiseErrorText("matrix_stack_push() - stack is full");
    if (argc == 0) {
        // Without an argument the current matrix is duplicated, so a later set or pop can change
        // the copy and return to the original.
        s.entries[s.top + 1] = s.entries[s.top];
        s.top++;
        return;
    }
    // The top grows before the checks, so a script that catches the error and pops stays balanced.
    s.top++;
    int32_t length = ScriptMatrix_Length(&args[0]);
    if (length < 0)
        return RaiseErrorText("matrix_stack_push() - argument must be matrix");
    if (length != 16)
        return RaiseErrorText("matrix_stack_push() - matrix not valid");
    Matrix pushed;
    ScriptMatrix_Read(&args[0], &pushed);
    // The new matrix is applied first and the previous top after it, so nested pushes place a
    // child relative to its parent. The two stack entries differ, as Matrix_Multiply requires of
    // its output and inputs.
    Matrix_Multiply(&s.entries[s.top], &pushed, &s.entries[s.top - 1]);
}

static void F_MatrixStackPop(RValue&, CInstance*, CInstance*, int, RValue*)
{
    // A pop at the bottom cannot take the index below 0; it puts the identity back in entry 0
    // instead, undoing any matrix set there.
    if (g_MatrixStack.top > 0)
        g_MatrixStack.top--;
    else
        Matrix_Identity(&g_MatrixStack.entries[0]);
}

static void F_MatrixStackSet(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc != 1 || ScriptMatrix_Length(&args[0]) < 0)
        return RaiseErrorText("matrix_stack_set() - expects matrix");
    if (ScriptMatrix_Length(&args[0]) != 16)
        return RaiseErrorText("matrix_stack_set() - Illegal matrix");
    // Replaces the top outright; unlike a push, it is not combined with the entry below.
    ScriptMatrix_Read(&args[0], &g_MatrixStack.entries[g_MatrixStack.top]);
}

static void F_MatrixStackClear(RValue&, CInstance*, CInstance*, int, RValue*)
{
    MatrixStack_Clear();
}

static void F_MatrixStackTop(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    MatrixBuiltin_Matrix(result, &g_MatrixStack.entries[g_MatrixStack.top]);
}

static void F_MatrixStackIsEmpty(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_Release(&result);
    result.kind = VALUE_REAL;
    // Empty means that the bottom entry is current, even if matrix_stack_set has put something
    // other than the identity in it.
    result.real = g_MatrixStack.top == 0 ? 1.0 : 0.0;
}

void GPU_RegisterFunctions()
{
    Code_Function_Add("matrix_get", F_MatrixGet, 1, true);
    Code_Function_Add("matrix_set", F_MatrixSet, 2, true);
    Code_Function_Add("matrix_build_identity", F_MatrixBuildIdentity, 0, true);
    Code_Function_Add("matrix_build", F_MatrixBuild, 9, true);
    Code_Function_Add("matrix_build_lookat", F_MatrixBuildLookat, 9, true);
    Code_Function_Add("matrix_build_projection_ortho", F_MatrixBuildProjectionOrtho, 4, true);
    Code_Function_Add("matrix_build_projection_perspective", F_MatrixBuildProjectionPerspective, 4, true);
    Code_Function_Add("matrix_build_projection_perspective_fov", F_MatrixBuildProjectionPerspectiveFov, 4, true);
    Code_Function_Add("matrix_multiply", F_MatrixMultiply, 2, true);
    Code_Function_Add("matrix_transform_vertex", F_MatrixTransformVertex, 4, true);
    Code_Function_Add("draw_texture_flush", F_DrawTextureFlush, 0, true);
    Code_Function_Add("draw_flush", F_DrawFlush, 0, true);
    Code_Function_Add("matrix_stack_push", F_MatrixStackPush, 0, true);
    Code_Function_Add("matrix_stack_pop", F_MatrixStackPop, 0, true);
    Code_Function_Add("matrix_stack_set", F_MatrixStackSet, 1, true);
    Code_Function_Add("matrix_stack_clear", F_MatrixStackClear, 0, true);
    Code_Function_Add("matrix_stack_top", F_MatrixStackTop, 0, true);
    Code_Function_Add("matrix_stack_is_empty", F_MatrixStackIsEmpty, 0, true);
    GPUStateBuiltins_Register();
    Lights_RegisterFunctions();
    // Resets the bottom entry's matrix but not top, so this is not a full clear of the stack.
    Matrix_Identity(&g_MatrixStack.entries[0]);
}
