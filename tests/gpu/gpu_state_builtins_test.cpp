// The GPU-state builtins: setters and getters through the builtin table, wrong counts and arrays, value
// encodings, the whole state as a map, the lock a failing map call leaves, and a blended quad's pixels.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "camera_support.h"
#include "core/array.h"
#include "core/support.h"
#include "data/ds_map.h"
#include "data/ds_native.h"
#include "gpu/batch.h"
#include "gpu/gpu_setup.h"
#include "gpu/graphics.h"
#include "gpu/matrix_builtins.h"
#include "support/gl_fixture.h"

namespace {

// Drives the GPU-state builtins by name or index through the function table, as a caller would,
// and checks them against their getters, the state block and the texts they raise. SetUp empties
// the table before registering, then resets the state, so both indexes and values start out known.
// Arrays and maps passed in or returned belong to the test, which releases or destroys them. Most
// tests need only the requested state and no window; the last one draws through GL to see the
// pixels.
class GpuStateBuiltins : public ::testing::Test {
protected:
    void SetUp() override
    {
        Code_Function_Free();
        GPU_RegisterFunctions();
        GPUState_Reset();
    }
    // Leaves an empty table and start-up values, so nothing set here reaches the next test.
    void TearDown() override
    {
        Code_Function_Free();
        GPUState_Reset();
    }
    static double Real(const char* name, std::initializer_list<RValue> args = {})
    {
        return CameraTest_Real(name, args);
    }
    static std::vector<double> Reals(const char* name)
    {
        RValue r = Builtin_CallKeeping(name, {});
        std::vector<double> out;
        // A result of another kind gives an empty vector, so the caller's comparison fails instead
        // of reading items that are not there.
        if (RValue_Kind(&r) == VALUE_ARRAY)
            for (int i = 0; i < r.arr->m_length; i++)
                out.push_back(r.arr->m_items[i].real);
        // The numbers are copied out first, because the array may go with this release.
        RValue_Release(&r);
        return out;
    }
    // A new array of the reals; release it.
    template <typename... T>
    static RValue Array(T... items)
    {
        RValue v = V_Kind(VALUE_UNDEFINED);
        // Items are passed as double, so Array(1, 4, 9) with plain integers still makes an array
        // of reals.
        ZyCreateArray(&v, int(sizeof...(items)), double(items)...);
        return v;
    }
};

TEST_F(GpuStateBuiltins, BlendModesReadBackAndSeparateAlphaIsNoMode)
{
    Real("gpu_set_blendmode", {V_Real(1)});
    EXPECT_EQ(Real("gpu_get_blendmode"), 1.0);
    // Mode 1 sets the alpha factors along with the colour ones.
    EXPECT_EQ(GPUState_GetRenderState(RS_SRCBLENDALPHA), 5u);
    EXPECT_EQ(GPUState_GetRenderState(RS_DESTBLENDALPHA), 2u);
    // The alpha pair (1, 4) differs from the colour pair (5, 6). No single mode describes that, so
    // the mode reads as -1.
    Real("gpu_set_blendmode_ext_sepalpha", {V_Real(5), V_Real(6), V_Real(1), V_Real(4)});
    EXPECT_EQ(Real("gpu_get_blendmode"), -1.0);
    EXPECT_EQ(GPUState_GetRenderState(RS_SEPARATEALPHABLENDENABLE), 1u);
    EXPECT_EQ(Reals("gpu_get_blendmode_ext_sepalpha"), (std::vector<double>{5, 6, 1, 4}));
    // One array stands for the separate factors; the first two items count and the 9 is ignored.
    // The pair (1, 4) is that of mode 3, so the mode reads as 3 again, and separate alpha is
    // switched off.
    RValue pair = Array(1, 4, 9);
    Real("gpu_set_blendmode_ext", {pair});
    RValue_Release(&pair);
    EXPECT_EQ(Real("gpu_get_blendmode"), 3.0);
    EXPECT_EQ(GPUState_GetRenderState(RS_SEPARATEALPHABLENDENABLE), 0u);
}

TEST_F(GpuStateBuiltins, ColourMaskFogAndEncodings)
{
    Real("gpu_set_colourwriteenable", {V_Real(1), V_Real(0), V_Real(1), V_Real(0)});
    // Red is bit 0 and blue bit 2, so red and blue alone give 1 + 4 = 5.
    EXPECT_EQ(GPUState_GetRenderState(RS_COLORWRITEENABLE), 5u);
    EXPECT_EQ(Reals("gpu_get_colourwriteenable"), (std::vector<double>{1, 0, 1, 0}));

    Real("gpu_set_fog", {V_Real(1), V_Real(0x123456), V_Real(2.5), V_Real(100)});
    // Switching fog off changes only the switch. The colour, start and end given with it are
    // dropped, so the getter still returns those of the call before, the colour with an alpha of
    // 0xFF added.
    Real("gpu_set_fog", {V_Real(0), V_Real(0xFF), V_Real(0), V_Real(300)});
    EXPECT_EQ(Reals("gpu_get_fog"), (std::vector<double>{0, double(0xFF123456u), 2.5, 100}));

    Real("gpu_set_tex_mip_bias", {V_Real(0.5)});
    EXPECT_EQ(Real("gpu_get_tex_mip_bias"), 0.5);
    // The setter without a stage reaches the other stages too, here stage 7.
    EXPECT_EQ(Real("gpu_get_tex_mip_bias_ext", {V_Real(7)}), 0.5);
    // Stored as an unsigned 32-bit number, so -1 reads back as 2^32 - 1.
    Real("gpu_set_alphatestref", {V_Real(-1)});
    EXPECT_EQ(Real("gpu_get_alphatestref"), 4294967295.0);

    Real("gpu_set_tex_max_aniso", {V_Real(4)});
    testing::internal::CaptureStdout();
    // 0 and 17 lie just outside the range of 1 to 16. Each call prints its line and leaves the 4
    // in place; in the second the stage is out of range too, yet the value is what gets reported.
    Real("gpu_set_tex_max_aniso", {V_Real(0)});
    Real("gpu_set_tex_max_aniso_ext", {V_Real(99), V_Real(17)});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "gpu_set_tex_max_aniso() - value must be between 1 and 16\n"
                                                      "gpu_set_tex_max_aniso() - value must be between 1 and 16\n");
    EXPECT_EQ(Real("gpu_get_tex_max_aniso"), 4.0);

    Real("gpu_set_tex_filter", {V_Real(1)});
    Real("gpu_set_tex_filter_ext", {V_Real(3), V_Real(0)});
    // Stage 9 does not exist, so this call has no effect. A getter asked for such a stage answers
    // -1, as for stage 8 below.
    Real("gpu_set_tex_filter_ext", {V_Real(9), V_Real(0)});
    EXPECT_EQ(GPUState_GetSamplerState(3, SS_MINFILTER), 0u);
    EXPECT_EQ(Real("gpu_get_texfilter_ext", {V_Real(3)}), 0.0);
    EXPECT_EQ(Real("gpu_get_texfilter_ext", {V_Real(2)}), 1.0);
    EXPECT_EQ(Real("gpu_get_tex_mip_filter_ext", {V_Real(8)}), -1.0);
    Real("gpu_set_texrepeat", {V_Real(0)});
    // Repeat off is stored as address mode 1.
    EXPECT_EQ(GPUState_GetSamplerState(5, SS_ADDRESSV), 1u);
    EXPECT_EQ(Real("gpu_get_tex_repeat"), 0.0);
}

TEST_F(GpuStateBuiltins, WrongCountsAndArraysRaiseTheirTexts)
{
    struct Case {
        const char* name;
        int argc;
        const char* message;
    };
    // The texts carry a fixed spelling, not the name called: gpu_set_colorwriteenable reports
    // itself with "colour". The first literal is split after \x0c because a hex escape takes in
    // the hex digits that follow it, and the a of "alse" is one.
    const Case cases[] = {
        {"gpu_set_blendenable", 2, "gpu_set_blendenable() - wrong number of parameters (takes a single true\x0c"
                                   "alse parameter)"},
        {"gpu_set_zfunc", 0, "gpu_set_zfunc() - should be passed a single parameter"},
        {"gpu_set_fog", 3, "gpu_set_fog() - wrong number of parameters (parameters are (enable, color, start, end))"},
        {"gpu_set_blendmode_ext", 3, "gpu_set_blendmode_ext() - should be passed two parameters"},
        {"gpu_set_colorwriteenable", 2, "gpu_set_colourwriteenable() - should be passed four parameters"},
        {"gpu_set_tex_mip_filter", 0, "gpu_set_texmipfilter() - should be passed a single parameter"},
        {"gpu_set_tex_max_aniso_ext", 1,
            "gpu_set_texmaxaniso_ext() - incorrect number of parameters, should be (stage,maxaniso)"},
        {"gpu_get_colourwriteenable", 1, "gpu_get_colorwriteenable_r() - shouldn't take any arguments"},
        {"gpu_get_tex_max_mip_ext", 0, "gpu_get_texmaxmip_ext() - should take stage index"},
        {"gpu_set_state", 0, "gpu_set_state() - wrong number of arguments - should take ds_map"},
    };
    for (const Case& c : cases) {
        std::string message = Raised([&] {
            // Four slots are filled whatever the case's argc, so a function that looked past its
            // count would still find valid values.
            RValue args[4] = {V_Real(1), V_Real(1), V_Real(1), V_Real(1)};
            RValue result = Builtin_CallIndex(Builtin_Index(c.name), c.argc, args);
            RValue_Release(&result);
        });
        EXPECT_EQ(message, c.message) << c.name;
    }
    EXPECT_EQ(GPUState_GetRenderState(RS_ALPHABLENDENABLE), 1u); // the start-up value, untouched
    RValue three = Array(1, 2, 3);
    EXPECT_EQ(Raised([&] { Builtin_CallKeeping("gpu_set_fog", {three}); }), "gpu_set_fog() - invalid array (must be 4 values)");
    // A lone argument is taken to be the array form, so a plain real gets the array text and not
    // the one about the count.
    EXPECT_EQ(Raised([&] { Builtin_CallKeeping("gpu_set_blendmode_ext_sepalpha", {V_Real(3)}); }),
        "gpu_set_blendmode_ext_sepalpha() - invalid array (must be 4 values)");
    RValue_Release(&three);
}

TEST_F(GpuStateBuiltins, RegisteredAfterTheMatrixRowsWithAnyAsMinusOne)
{
    int32_t matrixEnd = -1, first = -1, last = -1, lights = -1;
    ASSERT_TRUE(Code_Function_Find("matrix_stack_is_empty", &matrixEnd));
    ASSERT_TRUE(Code_Function_Find("gpu_set_blendenable", &first));
    ASSERT_TRUE(Code_Function_Find("gpu_set_state", &last));
    ASSERT_TRUE(Code_Function_Find("draw_light_define_ambient", &lights));
    // The rows must lie without a gap between the matrix and the light functions. A row added,
    // removed or moved changes the indexes of those behind it.
    EXPECT_EQ(first, matrixEnd + 1);
    EXPECT_EQ(last - first + 1, 74);
    EXPECT_EQ(lights, last + 1);
    for (const char* any : {"gpu_set_fog", "gpu_set_blendmode_ext", "gpu_set_colourwriteenable"}) {
        int32_t index = -1;
        ASSERT_TRUE(Code_Function_Find(any, &index));
        // An argCount of -1 leaves the count to the function itself, which is how
        // gpu_set_blendmode_ext can take either two factors or one array.
        EXPECT_EQ(g_BuiltinFunctions.rows[index].argCount, -1) << any;
    }
}

TEST_F(GpuStateBuiltins, WholeStateRoundTripsThroughAMap)
{
    double index = Real("gpu_get_state");
    ASSERT_GE(index, 0.0);
    {
        // The lock is held just long enough to look at the map, and freed by the closing brace
        // before the builtins run.
        DsMutexGuard lock;
        ASSERT_EQ(DsMap_Get(int32_t(index))->Size(), 18 + 80);
    }
    Real("gpu_set_blendmode", {V_Real(3)});
    Real("gpu_set_fog", {V_Real(1), V_Real(0xFF), V_Real(7.25), V_Real(9)});
    Real("gpu_set_tex_mip_bias_ext", {V_Real(6), V_Real(-1.5)});
    Real("gpu_set_tex_max_aniso_ext", {V_Real(7), V_Real(8)});
    Real("gpu_set_alphatestref", {V_Real(-1)});
    GPUStateEntry changed = g_GPUState.requested;
    Real("gpu_set_state", {V_Real(index)});
    // The reset only supplies the reference values. The changed state is then put back, so the
    // last gpu_set_state has something to undo, and it is that call's result the loops compare.
    GPUState_Reset();
    GPUStateEntry start = g_GPUState.requested;
    g_GPUState.requested = changed;
    Real("gpu_set_state", {V_Real(index)});
    // These are the 18 render states the map carries; the others are not restored from it, so they
    // are not compared.
    for (int32_t i : {1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 17, 18, 24, 33, 34, 35})
        EXPECT_EQ(g_GPUState.requested.render[i], start.render[i]) << "render " << i;
    for (int32_t i = 0; i < SAMPLER_ENTRY_COUNT; i++)
        EXPECT_EQ(g_GPUState.requested.sampler[i], start.sampler[i]) << "sampler " << i;
    DsMap_Destroy(int32_t(index));
}

TEST_F(GpuStateBuiltins, SamplerKeysNameTheirStage)
{
    int32_t map = DsMap_Create();
    // The digits at the end choose the stage and a key without digits means stage 0. Stage 99, an
    // unknown name and a key that is a number are passed over without an error.
    DsMap_AddReal(map, "magfilter3", 0);
    DsMap_AddReal(map, "mipbias", 2.5);
    DsMap_AddReal(map, "magfilter99", 0);
    DsMap_AddReal(map, "unknown", 0);
    RValue key = V_Real(12), value = V_Real(0);
    DsMap_AddByIndex(map, &key, &value);
    // Filtering goes on everywhere first, so the single 0 from the map stands out at stage 3.
    Real("gpu_set_tex_filter", {V_Real(1)});
    Real("gpu_set_state", {V_Real(map)});
    for (int32_t stage = 0; stage < SAMPLER_STAGE_COUNT; stage++)
        EXPECT_EQ(GPUState_GetSamplerState(stage, SS_MAGFILTER), stage == 3 ? 0u : 1u) << stage;
    EXPECT_EQ(Real("gpu_get_tex_mip_bias_ext", {V_Real(0)}), 2.5);
    EXPECT_EQ(Real("gpu_get_tex_mip_bias_ext", {V_Real(1)}), 0.0);
    DsMap_Destroy(map);
}

// A caught error from gpu_set_state must not keep the data-structure lock from other threads.
TEST_F(GpuStateBuiltins, AnInvalidMapRaisesAndLeavesTheLockFree)
{
    EXPECT_EQ(Raised([] { Builtin_CallKeeping("gpu_set_state", {V_Real(9999)}); }),
        "gpu_set_state() - ds_map index is invalid");
    // Shared with the thread, because a detached thread can outlive this test and must not write
    // to a variable that is gone.
    auto took = std::make_shared<std::atomic<bool>>(false);
    std::thread other([took] {
        DsMutexGuard lock;
        *took = true;
    });
    // Waits at most 6000 × 10 ms, one minute, so a lock that was never freed fails the test
    // instead of hanging it.
    for (int i = 0; i < 6000 && !*took; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(*took) << "the lock is still held";
    if (*took)
        other.join();
    else
        other.detach();
}

// Reading pixels needs a GL window, which the fixture above does not have, so tests here register
// and free the functions themselves.
class GpuStatePixels : public GLWindowTest {};

TEST_F(GpuStatePixels, AdditiveBlendingAddsHalfRedToGreen)
{
    Code_Function_Free();
    GPU_RegisterFunctions();
    // Opaque green at half strength: 0x80 = 128 in the second byte.
    Graphics_Clear(0xFF008000u, 0, CLEAR_COLOUR, 1.0f);
    CameraTest_Real("gpu_set_blendmode", {V_Real(1)});
    // Full red with alpha 0x80. Adding gives red 255 × 128 / 255 = 128 on top of 0, while green
    // stays at 0 + 128. The checks allow 2 for rounding.
    Graphics_DrawTexturedRect(nullptr, 0x800000FFu, 0, 0, 64, 64, 0, 0, 1, 1);
    // Sends the batched rectangle to GL before the pixel is read.
    Graphics_Flush();
    uint32_t p = GLFixture_Pixel(32, 32);
    EXPECT_NEAR(int(p & 0xFF), 128, 2);
    EXPECT_NEAR(int((p >> 8) & 0xFF), 128, 2);
    EXPECT_EQ((p >> 16) & 0xFF, 0u);
    // Must come before the table is freed, since the builtin is found through it.
    CameraTest_Real("gpu_set_blendmode", {V_Real(0)});
    Code_Function_Free();
}

} // namespace
