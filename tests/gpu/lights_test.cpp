// The light builtins against both forms of the light state: table, shader environment, counts, errors.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/rvalue.h"
#include "core/array.h"
#include "gpu/graphics.h"
#include "gpu/lights.h"
#include "script/builtin_table.h"
#include "support/builtin_calls.h"
#include "support/script_values.h"

namespace {

// The builtins write to two globals, the table g_Lights and the shader's g_LightEnv, and the tests
// compare the two after each call. Both outlive a test, so the state is reset on either side of
// it; the tests count on starting with no light enabled and white ambient light.
class LightsTest : public ::testing::Test {
protected:
    void SetUp() override { Lights_Reset(); }
    void TearDown() override { Lights_Reset(); }
};

} // namespace

// The direction (0, 0, 2) is normalised to length 1, then kept with opposite signs: negated in the
// table, as given in the shader environment.
TEST_F(LightsTest, DirectionalLightInBothForms)
{
    Builtin_CallFunction(F_DrawLightDefineDirection, {V_Real(0), V_Real(0), V_Real(0), V_Real(2), V_Real(0xFFFFFF)});
    const float* d = g_Lights.direction[0];
    EXPECT_EQ(d[0], 0.0f);
    EXPECT_EQ(d[1], 0.0f);
    EXPECT_EQ(d[2], -1.0f);
    EXPECT_EQ(d[3], 1.0f);
    const float* v = g_LightEnv.vector[0];
    EXPECT_EQ(v[0], 0.0f);
    EXPECT_EQ(v[2], 1.0f);
    // The fourth component is 0 for a directional light and 1 for a point light, as the point test
    // below shows.
    EXPECT_EQ(v[3], 0.0f);
    EXPECT_EQ(g_LightEnv.range[0], 1000000.0f);
    EXPECT_EQ(g_LightEnv.colour[0][0], 1.0f);
    RValue got = Builtin_CallFunction(F_DrawLightGet, {V_Real(0)});
    ASSERT_EQ(RValue_Kind(&got), uint32_t(VALUE_ARRAY));
    ASSERT_EQ(got.arr->m_length, 7);
    // Elements 2 to 5 repeat the table's four direction floats. The last is the colour 0xFFFFFF
    // with 0xFF added as its top byte, 4294967295.
    const double expected[7] = {0, 0, 0, 0, -1, 1, 4294967295.0};
    for (int i = 0; i < 7; i++)
        EXPECT_EQ(got.arr->m_items[i].real, expected[i]) << i;
    // The returned array belongs to the caller, so it is released here.
    RValue_Release(&got);
}

TEST_F(LightsTest, ZeroDirectionAddsNothing)
{
    // A zero vector has no length to divide by; normalising it blindly would give NaN, so both
    // forms must stay at zero.
    Builtin_CallFunction(F_DrawLightDefineDirection, {V_Real(1), V_Real(0), V_Real(0), V_Real(0), V_Real(0xFF)});
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(g_Lights.direction[1][i], 0.0f) << i;
        EXPECT_EQ(g_LightEnv.vector[1][i], 0.0f) << i;
        EXPECT_FALSE(std::isnan(g_LightEnv.vector[1][i]));
    }
}

TEST_F(LightsTest, PointRangeZeroAndCounts)
{
    Builtin_CallFunction(F_DrawLightDefinePoint, {V_Real(2), V_Real(1), V_Real(2), V_Real(3), V_Real(0), V_Real(0xFF)});
    EXPECT_EQ(g_Lights.posRange[2][3], 0.0f);
    // The table keeps the range of 0 as given, but the shader's copy is raised to 0.001.
    EXPECT_EQ(g_LightEnv.range[2], 0.001f);
    EXPECT_EQ(g_LightEnv.vector[2][3], 1.0f);
    EXPECT_EQ(g_LightEnv.kind[2], 1);
    Builtin_CallFunction(F_DrawLightDefineDirection, {V_Real(5), V_Real(1), V_Real(0), V_Real(0), V_Real(0xFF)});
    // Light 0 was never defined in this test; it still counts as directional, which makes two with
    // light 5.
    for (int light : {0, 2, 5})
        Builtin_CallFunction(F_DrawLightEnable, {V_Real(light), V_Bool(true)});
    EXPECT_EQ(g_LightEnv.directionalCount, 2);
    EXPECT_EQ(g_LightEnv.pointCount, 1);
    // Not the number of enabled lights: it reads 2 with three enabled, and 1 once light 5 is off.
    EXPECT_EQ(g_LightEnv.lightCount, 2);
    EXPECT_EQ(g_LightEnv.lastEnabled, 5);
    // Bits 0, 2 and 5: 1 + 4 + 32 = 0x25.
    EXPECT_EQ(g_LightEnv.enabledMask, 0x25u);
    EXPECT_EQ(g_Lights.enable[2], 1.0f);
    Builtin_CallFunction(F_DrawLightEnable, {V_Real(5), V_Bool(false)});
    // Falls back to the highest light still enabled.
    EXPECT_EQ(g_LightEnv.lastEnabled, 2);
    EXPECT_EQ(g_LightEnv.lightCount, 1);
}

TEST_F(LightsTest, IndexAndCountErrors)
{
    // Shared by the enable and define builtins; draw_light_get has texts of its own. The indices
    // tried, 8 and -1, sit just outside the range.
    const char index[] = "Light index out of range - must be between 0 and 7 (inclusive)";
    EXPECT_EQ(Raised([] { Builtin_CallFunction(F_DrawLightEnable, {V_Real(8), V_Bool(true)}); }), index);
    EXPECT_EQ(Raised([] { Builtin_CallFunction(F_DrawLightDefineDirection, {V_Real(-1), V_Real(0), V_Real(0), V_Real(1), V_Real(0)}); }),
        index);
    EXPECT_EQ(Raised([] { Builtin_CallFunction(F_DrawLightDefinePoint, {V_Real(8), V_Real(0), V_Real(0), V_Real(1), V_Real(1), V_Real(0)}); }),
        index);
    // The refused enable must not have touched the mask.
    EXPECT_EQ(g_LightEnv.enabledMask, 0u);
    EXPECT_EQ(Raised([] { Builtin_CallFunction(F_DrawLightGet); }), "draw_light_get() - wrong number of arguments - should take light index");
    EXPECT_EQ(Raised([] { Builtin_CallFunction(F_DrawLightGet, {V_Real(9)}); }), "draw_light_get() - light index out of range");
}

TEST(LightsRegistration, RowsInOrderWithTheirCounts)
{
    // Emptied first so that the count and row positions below come from this registration alone,
    // and again at the end so that no rows are left for other tests.
    Code_Function_Free();
    Lights_RegisterFunctions();
    const std::pair<const char*, int> rows[] = {{"draw_light_define_ambient", 1}, {"draw_light_define_direction", 5},
        {"draw_light_define_point", 6}, {"draw_light_enable", 2}, {"draw_set_lighting", 1},
        {"draw_light_get_ambient", 0}, {"draw_light_get", 1}, {"draw_get_lighting", 0}};
    ASSERT_EQ(g_BuiltinFunctions.count, 8);
    for (int i = 0; i < 8; i++) {
        EXPECT_STREQ(g_BuiltinFunctions.rows[i].name, rows[i].first);
        EXPECT_EQ(g_BuiltinFunctions.rows[i].argCount, rows[i].second) << rows[i].first;
    }
    Code_Function_Free();
}

TEST_F(LightsTest, AmbientAndLightingSwitch)
{
    EXPECT_EQ(Builtin_CallFunction(F_DrawLightGetAmbient).real, 4294967295.0);
    // Red is the low byte: 0xFF gives 1.0 in ambient[0] and 0x80 gives 128 / 255 in ambient[1].
    // Alpha is 1.0 although the top byte is 0.
    Builtin_CallFunction(F_DrawLightDefineAmbient, {V_Real(0x0080FF)});
    EXPECT_EQ(Builtin_CallFunction(F_DrawLightGetAmbient).real, double(0x0080FF));
    EXPECT_EQ(g_LightEnv.ambient[0], 1.0f);
    EXPECT_FLOAT_EQ(g_LightEnv.ambient[1], 128.0f / 255.0f);
    EXPECT_EQ(g_LightEnv.ambient[3], 1.0f);
    EXPECT_EQ(Builtin_CallFunction(F_DrawGetLighting).real, 0.0);
    Builtin_CallFunction(F_DrawSetLighting, {V_Bool(true)});
    EXPECT_EQ(Builtin_CallFunction(F_DrawGetLighting).real, 1.0);
    EXPECT_EQ(GPUState_GetRenderState(RS_LIGHTING), 1u);
    // Switched off again so that the render state does not stay on for later tests.
    Builtin_CallFunction(F_DrawSetLighting, {V_Bool(false)});
}
