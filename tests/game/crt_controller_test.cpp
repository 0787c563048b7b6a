// The screen-effect controller on the built game in a real window: its set-up, the uniforms shader 0
// holds after a frame, the picture it presents, the clamps and the animated switching on and off.
#ifdef VANTREL_BUILT_GAME_ASSETS
#include "game_numbers.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "built_game_fixture.h"
#include "core/memory_manager.h"
#include "draw/draw_setup.h"
#include "gpu/gl_api.h"
#include "gpu/graphics.h"
#include "gpu/shader_manager.h"
#include "gpu/camera.h"
#include "script/builtin_variable.h"
#include "script/link_record.h"
#include "script/runtime_error.h"
#include "support/private_x_server.h"
#include "support/temp_dir.h"

namespace {

// Drives the screen-effect controller inside a running game and checks what comes out at the far
// end: its own variables, the uniforms in the GL program, the pixels of the window, and the sizes
// of surface, GUI and window. A case writes a setting, an alarm or a built-in variable, steps the
// game so that the controller's events carry it to the shader, and then reads the result back. The
// fixture's cases share one started game, so what a case changes outside the game's own state must
// be put back by that case. The header-size and centring cases start games of their own, the
// latter in a separate run on a private X server.
constexpr int32_t OBJ_BLACK = 5, ROOM_DEMO = 6;

// The cases play on one started game: the game's restart returns it to the opening's controller.
class CrtController : public BuiltGameTest {
protected:
    CrtController() : BuiltGameTest(true) {}
    void SetUp() override
    {
        // The window is asked for before the base set-up, the same order the stand-alone games
        // below keep ahead of their start.
        m_game.UseWindow();
        BuiltGameTest::SetUp();
        m_game.Step(2); // init passes straight on to the opening, whose controller takes over
        // A fatal failure in SetUp keeps the test body from running, so the cases can use Crt() at
        // once without a null check.
        ASSERT_NE(Crt(), nullptr);
    }
    // Looked up afresh on each call, because several cases destroy the controller and create
    // another; a kept pointer would go on naming the old instance.
    static CInstance* Crt() { return GameHarness::FirstInstanceOf(OBJ_CRT); }
    double CrtVar(const char* name) { return m_game.InstanceReal(Crt(), name); }
    void SetCrt(const char* name, double x) { SetVar(Crt(), name, Real(x)); }
    // The alarm number travels as the array index of the "alarm" variable. A value of 1 makes the
    // alarm due in the very next step, which the step counts in the alarm cases rely on.
    void SetAlarm(int index, double steps)
    {
        RValue value = Real(steps);
        Variable_SetOnObject(reinterpret_cast<ZyObjectBase*>(Crt()), m_game.VariableId("alarm"), index, &value);
    }
    static void SetBuiltin(const char* name, int32_t index, double x)
    {
        RValue value = Real(x);
        Variable_SetOnObject(nullptr, Variable_BuiltIn_Find(name), index, &value);
    }
    static double BuiltinReal(const char* name, int32_t index = ARRAY_INDEX_NONE)
    {
        RValue value = Undefined();
        Variable_GetFromObject(nullptr, Variable_BuiltIn_Find(name), index, &value, false, false);
        // A value that is not a real becomes NaN, which equals nothing, so a comparison fails
        // instead of matching a plausible 0.
        double x = value.kind == VALUE_REAL ? value.real : std::nan("");
        RValue_Release(&value);
        return x;
    }
    static double BuiltinCall(const char* name, std::vector<RValue> arguments = {})
    {
        std::string text = Builtin(name, std::move(arguments));
        // strtod gives 0 for text that does not begin with a number, so callers should compare
        // with nonzero values, as the size checks here do.
        return std::strtod(text.c_str(), nullptr);
    }
    // The values shader 0's program holds for a float uniform (four for a vector).
    static std::vector<float> Uniform(const char* name, int components = 1)
    {
        Shader* shader = g_Shaders.shaders[0];
        ShaderProgram* program = ShaderManager_Get(shader->program);
        // Room for four floats whatever the caller asks for: GL writes as many as the uniform's
        // type has, not as many as requested. A uniform the program lacks has location -1 and
        // leaves the NaNs in place, so comparisons with it fail.
        std::vector<float> out(4, std::nanf(""));
        GLint location = glGetUniformLocation(GLuint(program->program), name);
        if (location >= 0)
            glGetUniformfv(GLuint(program->program), location, out.data());
        // Cut to the requested length only after the query, when GL can no longer write into the
        // vector.
        out.resize(size_t(components));
        return out;
    }
    static uint32_t Pixel(int32_t x, int32_t y) { return GameHarness::WindowPixel(x, y) & 0xFFFFFF; }
    // Shift 0 is red, 8 green and 16 blue; Pixel has already masked off the byte above them.
    static int Channel(uint32_t pixel, int shift) { return int(pixel >> shift & 0xFF); }

    // The demo room emptied but for its controller, on white, with black over its right half.
    void HalfWhiteHalfBlack()
    {
        Builtin("room_goto", {Real(ROOM_DEMO)});
        // The steps let the room change take effect before the room is checked and its instances
        // are looked up.
        m_game.Step(2);
        ASSERT_EQ(Room(), ROOM_DEMO);
        for (int32_t object : {60, 61})
            for (CInstance* instance : GameHarness::InstancesOf(object))
                Builtin("instance_destroy", {Real(instance->i_id)});
        SetBuiltin("background_colour", ARRAY_INDEX_NONE, 0xFFFFFF);
        SetBuiltin("background_showcolour", ARRAY_INDEX_NONE, 1);
        // x = 512 is the middle of the 1024-pixel picture. With the scales below, 512 / 16 and 768
        // / 24 are both 32, so a sprite 32 pixels square covers exactly the right half.
        Builtin("instance_create_depth", {Real(512), Real(0), Real(0), Real(OBJ_BLACK)});
        ASSERT_EQ(GameHarness::InstanceCountOf(OBJ_BLACK), 1);
        for (CInstance* instance : GameHarness::InstancesOf(OBJ_BLACK)) {
            for (auto [name, scale] : {std::pair{"image_xscale", 16.0}, {"image_yscale", 24.0}}) {
                RValue value = Real(scale);
                Variable_SetOnObject(reinterpret_cast<ZyObjectBase*>(instance), Variable_BuiltIn_Find(name),
                                     ARRAY_INDEX_NONE, &value);
            }
        }
        // Frames with the new scene have to be drawn before a case reads pixels from the window.
        m_game.Step(2);
    }
};

TEST_F(CrtController, CreateTakesThePictureOverAndUploadsTheSettingsEveryFrame)
{
    EXPECT_FALSE(g_AppSurfaceRequests.drawEnabled);
    double camera = BuiltinReal("view_camera", 0);
    EXPECT_EQ(BuiltinCall("camera_get_view_width", {Real(camera)}), 1024);
    EXPECT_EQ(BuiltinCall("camera_get_view_height", {Real(camera)}), 768);
    EXPECT_EQ(BuiltinCall("window_get_width"), 1024);
    EXPECT_EQ(BuiltinCall("window_get_height"), 768);
    EXPECT_EQ(BuiltinCall("display_get_gui_width"), 1024);
    EXPECT_EQ(BuiltinCall("display_get_gui_height"), 768);
    EXPECT_EQ(CrtVar("crt_shader_enabled"), 1);

    // The first pair is the surface's size and the second the window's; they are equal here, and
    // the 800 by 600 case tells them apart.
    EXPECT_EQ(Uniform("uni_crt_sizes", 4), (std::vector<float>{1024, 768, 1024, 768}));
    const std::pair<const char*, float> settings[] = {
        {"uni_radial_distortion_amount", 0.12f}, {"uni_use_radial_distortion", 0}, {"uni_use_border", 1},
        {"uni_use_RGB_separation", 1},          {"uni_use_scanlines", 0},         {"uni_border_corner_size", 0.03f},
        {"uni_border_corner_smoothness", 80},   {"uni_brightness", 1},            {"uni_use_noise", 0},
        {"uni_noise_strength", 0.175f},
    };
    for (auto [name, value] : settings)
        EXPECT_FLOAT_EQ(Uniform(name)[0], value) << name;
    float timer = Uniform("uni_timer")[0];
    // The timer uniform must have grown by the next frame, so some real time is made to pass
    // between the two readings.
    usleep(2000);
    m_game.Step();
    EXPECT_GT(Uniform("uni_timer")[0], timer);
    EXPECT_GT(timer, 0);
}

TEST_F(CrtController, AnEightHundredBySixHundredPortKeepsTheWindowButSizesTheSurfaceAndGui)
{
    // The ports are changed while no controller exists, since it is the new controller's creation
    // that picks them up.
    Builtin("instance_destroy", {Real(Crt()->i_id)});
    SetBuiltin("view_wport", 0, 800);
    SetBuiltin("view_hport", 0, 600);
    Builtin("instance_create_depth", {Real(0), Real(0), Real(10000), Real(OBJ_CRT)});
    ASSERT_EQ(GameHarness::InstanceCountOf(OBJ_CRT), 1);
    m_game.Step();
    double camera = BuiltinReal("view_camera", 0);
    EXPECT_EQ(BuiltinCall("camera_get_view_width", {Real(camera)}), 800);
    EXPECT_EQ(BuiltinCall("camera_get_view_height", {Real(camera)}), 600);
    EXPECT_EQ(BuiltinCall("surface_get_width", {Real(BuiltinReal("application_surface"))}), 800);
    EXPECT_EQ(BuiltinCall("surface_get_height", {Real(BuiltinReal("application_surface"))}), 600);
    EXPECT_EQ(BuiltinCall("display_get_gui_width"), 800);
    EXPECT_EQ(BuiltinCall("display_get_gui_height"), 600);
    // The window keeps its size although the surface and the GUI follow the port.
    EXPECT_EQ(BuiltinCall("window_get_width"), 1024);
    EXPECT_EQ(BuiltinCall("window_get_height"), 768);
    EXPECT_EQ(Uniform("uni_crt_sizes", 4), (std::vector<float>{800, 600, 1024, 768}));
}

TEST_F(CrtController, OutOfRangeSettingsAreClampedAndStoredButSwitchesPassAsTheyAre)
{
    // Each of the first three lies outside its range: 5 comes down to 2, -1 up to 0 and -3 up to
    // -2. The border switch gets 0.5 to show that it is neither rounded nor forced to 0 or 1.
    SetCrt("var_brightness", 5);
    SetCrt("var_noise_strength", -1);
    SetCrt("var_radial_distortion_ammount", -3);
    SetCrt("var_use_border", 0.5);
    m_game.Step();
    // The instance variables are read as well as the uniforms, because the clamped value is
    // written back and not merely uploaded.
    EXPECT_EQ(CrtVar("var_brightness"), 2);
    EXPECT_EQ(CrtVar("var_noise_strength"), 0);
    EXPECT_EQ(CrtVar("var_radial_distortion_ammount"), -2);
    EXPECT_FLOAT_EQ(Uniform("uni_brightness")[0], 2);
    EXPECT_FLOAT_EQ(Uniform("uni_noise_strength")[0], 0);
    EXPECT_FLOAT_EQ(Uniform("uni_radial_distortion_amount")[0], -2);
    EXPECT_FLOAT_EQ(Uniform("uni_use_border")[0], 0.5f);
}

// Shader 0 rebuilt from its own program text without "uni_timer": the noise's phase is then 0.
TEST_F(CrtController, AShaderWithoutTheTimerUniformGivesItsHandleMinusOneAndStillDraws)
{
    HalfWhiteHalfBlack();
    Shader* shader = g_Shaders.shaders[0];
    std::string fragment = shader->sources[3];
    // The declaration has to go before the uses are replaced, or it would turn into "uniform float
    // 0.0;", which does not compile. The erase stops short of the newline, so the later lines keep
    // their numbers.
    size_t declaration = fragment.find("uniform float uni_timer;");
    ASSERT_NE(declaration, std::string::npos);
    fragment.erase(declaration, fragment.find('\n', declaration) - declaration);
    // Nine is the length of "uni_timer". The loop ends because the replacement does not contain
    // the name it searches for.
    for (size_t at; (at = fragment.find("uni_timer")) != std::string::npos;)
        fragment.replace(at, 9, "0.0");
    // The restart keeps the loaded programs: shader 0 is built again from the game's own text when the
    // case ends, however it ends, so the next case of the suite draws with the game's effect.
    struct Rebuild {
        Shader* shader;
        ~Rebuild() { EXPECT_TRUE(Shader_Load(shader)) << (shader->error ? shader->error : ""); }
    } rebuild{shader};
    // The shader borrows the local string's characters only for the load. The original pointer
    // goes back before the result is asserted, so an early return leaves no pointer into a dead
    // string and the Rebuild guard loads the game's own text.
    const char* original = shader->sources[3];
    shader->sources[3] = fragment.c_str();
    bool loaded = Shader_Load(shader);
    shader->sources[3] = original;
    ASSERT_TRUE(loaded) << (shader->error ? shader->error : "");

    // The controller is made anew so that it looks up its uniform handles in the rebuilt program.
    Builtin("instance_destroy", {Real(Crt()->i_id)});
    Builtin("instance_create_depth", {Real(0), Real(0), Real(10000), Real(OBJ_CRT)});
    m_game.Step();
    ASSERT_NE(Crt(), nullptr);
    EXPECT_EQ(CrtVar("uni_timer"), -1);
    // Another uniform still has a handle, so the -1 above comes from the missing timer and not
    // from a shader that failed to load.
    EXPECT_NE(CrtVar("uni_brightness"), -1);
    m_game.Step();
    EXPECT_EQ(Pixel(256, 384), 0xFFFFFFu) << "the picture is still drawn";
    EXPECT_EQ(Pixel(768, 384), 0u);
    EXPECT_NEAR(Channel(Pixel(6, 384), 8), 255 * 0.51, 4) << "and framed";
}

// The results' statistics are drawn after the picture, at the results' alpha: at 1 the first line's
// text stands in its band, at 0 nothing of it.
TEST_F(CrtController, TheResultsTextShowsAtFullAlphaAboveThePicture)
{
    Builtin("room_goto", {Real(ROOM_RESULTS)});
    m_game.Step(2);
    ASSERT_EQ(Room(), ROOM_RESULTS);
    CInstance* end = GameHarness::FirstInstanceOf(OBJ_END);
    ASSERT_NE(end, nullptr);
    // Sets the results' alpha, draws one frame and returns the 160 by 20 pixel rectangle at (90,
    // 81), so the two readings differ in alpha.
    auto band = [&](double alpha) {
        SetVar(end, "alpha", Real(alpha));
        m_game.Step();
        return GameHarness::WindowPixels(90, 81, 160, 20);
    };
    std::vector<uint32_t> shown = band(1), hidden = band(0);
    int bright = 0, differing = 0;
    for (size_t i = 0; i < shown.size(); i++) {
        uint32_t pixel = shown[i] & 0xFFFFFF;
        // Counts a pixel only when all three channels exceed 200; the second count takes pixels
        // that change with the alpha, which rules out brightness belonging to the background.
        bright += Channel(pixel, 0) > 200 && Channel(pixel, 8) > 200 && Channel(pixel, 16) > 200;
        differing += pixel != (hidden[i] & 0xFFFFFF);
    }
    EXPECT_GT(bright, 40) << "white text";
    EXPECT_GT(differing, 40);
}

// The border's mask at the centre of pixel (x, y) on a 1024 × 768 screen with corner 0.03, smoothness 80.
double BorderMask(int x, int y)
{
    // Distance to a rounded rectangle, negative inside, with 0.03 as the corner radius. For pixel
    // (6, 384), u[0] is 6.5 / 1024 = 0.00635, q[0] is 0.02365 and q[1] is far below 0, so d is
    // 0.02365 - 0.03 = -0.00635, and -d * 80 gives 0.51. At x = 13 the product is 1.05 and is
    // clamped to 1.
    double u[2] = {(x + 0.5) / 1024, (y + 0.5) / 768}, q[2];
    for (int i = 0; i < 2; i++)
        q[i] = std::fabs(u[i] - 0.5) - 0.5 + 0.03;
    double d = std::hypot(std::max(q[0], 0.0), std::max(q[1], 0.0)) + std::min(std::max(q[0], q[1]), 0.0) - 0.03;
    return std::clamp(-d * 80, 0.0, 1.0);
}

TEST_F(CrtController, ThePictureIsFramedByTheRoundedBorderAndItsRedAndBlueSeparated)
{
    HalfWhiteHalfBlack();
    EXPECT_EQ(Pixel(256, 384), 0xFFFFFFu);
    // The listed masks check BorderMask itself against worked values; only then is it used to
    // judge the pixels, within 2 of 255.
    for (auto [x, mask] : {std::pair{0, 0.04}, {6, 0.51}, {12, 0.98}, {13, 1.0}}) {
        EXPECT_NEAR(BorderMask(x, 384), mask, 0.01) << x;
        uint32_t pixel = Pixel(x, 384);
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(Channel(pixel, shift), 255 * BorderMask(x, 384), 2) << x << " " << shift;
    }
    // Near the corner both q terms are positive and add up: their length is about 0.0368, more
    // than the radius 0.03, so the mask is 0. On the middle row x = 3 would still give about 0.27.
    EXPECT_EQ(Pixel(3, 3), 0u);
    // Red comes from one pixel to the right, blue from one to the left.
    uint32_t edge = Pixel(511, 384), right = Pixel(512, 384);
    // Pixel 511 is the last white one, so its red comes from black 512 while its green and blue
    // stay white. Pixel 512 is black, but its blue comes from white 511.
    EXPECT_NEAR(Channel(edge, 0), 0, 2);
    EXPECT_NEAR(Channel(edge, 8), 255, 2);
    EXPECT_NEAR(Channel(edge, 16), 255, 2);
    EXPECT_NEAR(Channel(right, 0), 0, 2);
    EXPECT_NEAR(Channel(right, 8), 0, 2);
    EXPECT_NEAR(Channel(right, 16), 255, 2);

    SetCrt("crt_shader_enabled", 0);
    m_game.Step();
    // With the effect off neither the border nor the colour separation remains: the outermost
    // pixel is full white and the edge is sharp.
    EXPECT_EQ(Pixel(0, 384), 0xFFFFFFu);
    EXPECT_EQ(Pixel(511, 384), 0xFFFFFFu);
    EXPECT_EQ(Pixel(512, 384), 0u);
}

TEST_F(CrtController, TheAlarmsSwitchTheEffectOffAndOnInAHundredStepsEach)
{
    HalfWhiteHalfBlack();
    SetAlarm(1, 1);
    // The alarm runs in each of these steps. At 0.02 a step, 99 increases take the corner from
    // 0.03 to 0.03 + 1.98 = 2.01, yet the state only changes in the hundredth step.
    m_game.Step(99);
    EXPECT_EQ(CrtVar("_crt_on_off_state"), 1) << "still switching off";
    m_game.Step();
    EXPECT_NEAR(CrtVar("var_border_corner_size"), 2.01, 0.001);
    EXPECT_EQ(CrtVar("_crt_on_off_state"), 0);
    m_game.Step();
    // By BorderMask's formula a corner of 2.01 blackens the whole picture: even at the centre both
    // q terms are 1.51, their length is about 2.14, and d stays above 0.
    EXPECT_EQ(Pixel(256, 384), 0u);
    EXPECT_NEAR(Uniform("uni_border_corner_size")[0], 2.01, 0.001);

    SetAlarm(0, 1);
    m_game.Step(99);
    EXPECT_EQ(CrtVar("_crt_on_off_state"), 0) << "still switching on";
    m_game.Step();
    // The tolerance is far tighter than on the way off, since the corner must return to its
    // starting value without drift.
    EXPECT_NEAR(CrtVar("var_border_corner_size"), 0.03, 1e-9);
    EXPECT_EQ(CrtVar("_crt_on_off_state"), 1);
    m_game.Step();
    EXPECT_EQ(Pixel(256, 384), 0xFFFFFFu);
    EXPECT_NEAR(Channel(Pixel(6, 384), 8), 255 * BorderMask(6, 384), 2);
}

TEST_F(CrtController, AnAlarmInItsTargetStateRunsOnceAndBothDueRunAlarmZeroFirst)
{
    // On: alarm 0 completes at once and is not re-armed.
    SetAlarm(0, 1);
    m_game.Step();
    EXPECT_EQ(CrtVar("_crt_on_off_state"), 1);
    EXPECT_EQ(CrtVar("var_border_corner_size"), 0.03);
    m_game.Step();
    EXPECT_EQ(CrtVar("var_border_corner_size"), 0.03);
    // Both due while on: alarm 0 completes, alarm 1 starts switching off and goes on.
    SetAlarm(0, 1);
    SetAlarm(1, 1);
    m_game.Step(2);
    // Two increases of 0.02 from 0.03: alarm 1 moves the corner in both steps, while alarm 0 finds
    // its target state already reached.
    EXPECT_NEAR(CrtVar("var_border_corner_size"), 0.07, 1e-9);
    EXPECT_EQ(CrtVar("_crt_on_off_state"), 1);
    // Together with the two steps above this makes the hundred that switching off takes.
    m_game.Step(98);
    EXPECT_EQ(CrtVar("_crt_on_off_state"), 0);
    // Kept as found, so the next check asks for an exactly unchanged value and not for one near a
    // constant.
    double off = CrtVar("var_border_corner_size");
    // Off: alarm 1 runs once and changes nothing visible; both due: alarm 0 goes on switching on.
    SetAlarm(1, 1);
    m_game.Step(3);
    EXPECT_EQ(CrtVar("var_border_corner_size"), off);
    SetAlarm(0, 1);
    SetAlarm(1, 1);
    m_game.Step(2);
    // The corner is already shrinking, so the due alarm 1 has not stopped alarm 0 from switching
    // on, and the state stays 0 until that ends.
    EXPECT_NEAR(CrtVar("var_border_corner_size"), 1.96, 1e-9);
    EXPECT_EQ(CrtVar("_crt_on_off_state"), 0);
}

#if VANTREL_CHECKED_HEAP
// Every frame runs the effect: after the first call it asks the memory manager for nothing.
TEST_F(CrtController, ApplyingTheEffectAllocatesNothingAfterTheFirstCall)
{
    // The function is found by name in the game's link record, so the case can call it directly,
    // without the rest of a frame.
    CompiledFunction apply = nullptr;
    const CompiledCodeLinkRecord* record = m_game.Record();
    for (int32_t i = 0; i < record->gameFunctionCount; i++)
        if (std::string(record->gameFunctions[i].name) == "qsl_Script_scr_CRT_appy_to_surface")
            apply = record->gameFunctions[i].function;
    ASSERT_NE(apply, nullptr);
    RValue surface = Real(BuiltinReal("application_surface")), camera = Real(BuiltinReal("view_camera", 0));
    RValue* arguments[] = {&surface, &camera};
    RValue result = Undefined();
    // The direct calls happen outside a step, so the case opens and closes the scene around them
    // itself.
    Graphics_BeginScene();
    apply(Crt(), Crt(), result, 2, arguments);
    // Changed before the count is taken, so that the cost of setting the variable is not measured.
    // The new value also proves at the end that the counted calls reached the shader.
    SetCrt("var_border_corner_size", 0.05);
    int64_t before = MemoryManager::ThreadRequestCount();
    for (int i = 0; i < 10; i++)
        apply(Crt(), Crt(), result, 2, arguments);
    // Taken before the scene ends and the result is released, so only the ten calls lie between
    // the two readings.
    int64_t requests = MemoryManager::ThreadRequestCount() - before;
    Graphics_EndScene(false);
    RValue_Release(&result);
    EXPECT_EQ(requests, 0);
    EXPECT_FLOAT_EQ(Uniform("uni_border_corner_size")[0], 0.05f) << "the calls set the effect";
}
#endif

// A game file whose header asks for another window size that fits the screen starts, plays into the
// main room and draws every frame through the effect: the controller's port sizes the application
// surface, the GUI and the effect's sizes as with the usual header.
TEST(CrtHeaderSize, AnotherWindowSizeInTheHeaderStartsAndDrawsThroughTheEffect)
{
    const struct {
        int32_t width, height;
    } sizes[] = {{1280, 768}, {1024, 1024}};
    for (auto size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        // The header is altered in a temporary copy, which leaves the built assets as they are for
        // the other cases.
        TempDir assets;
        for (const char* name : {"game.unx", "audiogroup1.dat", "audiogroup2.dat"})
            std::filesystem::copy_file(std::string(VANTREL_BUILT_GAME_ASSETS) + "/" + name, assets.File(name));
        std::string file = ReadWholeFile(assets.File("game.unx"));
        // The header is the first chunk; its window size is the pair of words 60 bytes into it.
        ASSERT_EQ(file.compare(8, 4, "GEN8"), 0);
        // The first chunk's tag stands at byte 8 and is followed by its four-byte length, so its
        // contents begin at 16: the width is at byte 76 and the height at 80.
        std::memcpy(&file[16 + 60], &size.width, 4);
        std::memcpy(&file[16 + 64], &size.height, 4);
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete before the game opens it.
        std::ofstream(assets.File("game.unx"), std::ios::binary | std::ios::trunc) << file;

        struct Game : BuiltGameTest {
            // The empty body makes the fixture a concrete class, so it can be used as a plain
            // object with a start and stop of its own.
            void TestBody() override {}
        } game;
        game.m_game.UseWindow();
        game.m_game.UseBuiltGame(assets.Path());
        ASSERT_TRUE(game.StartGame()) << game.m_game.Output();
        EXPECT_EQ(BuiltGameTest::Builtin("window_get_width"), std::to_string(size.width)) << "the header's window";
        // -1 stays in the room the game has reached by itself; 7 is entered through room_goto.
        for (int32_t room : {-1, 7}) {
            SCOPED_TRACE(room);
            if (room >= 0)
                BuiltGameTest::Builtin("room_goto", {Real(room)});
            game.m_game.Step(3);
            ASSERT_NE(GameHarness::FirstInstanceOf(OBJ_CRT), nullptr);
            EXPECT_FALSE(g_ErrorOccurred) << game.m_game.Output();
            EXPECT_EQ(game.m_game.Output().find("non-existing surface"), std::string::npos) << game.m_game.Output();
            RValue id = Undefined();
            Variable_GetFromObject(nullptr, Variable_BuiltIn_Find("application_surface"), ARRAY_INDEX_NONE, &id, false,
                                   false);
            EXPECT_EQ(BuiltGameTest::Builtin("surface_exists", {id}), "1");
            // The surface and the GUI have the port's 1024 by 768 whichever size the header gave
            // the window.
            EXPECT_EQ(BuiltGameTest::Builtin("surface_get_width", {id}), "1024");
            EXPECT_EQ(BuiltGameTest::Builtin("surface_get_height", {id}), "768");
            EXPECT_EQ(BuiltGameTest::Builtin("display_get_gui_width"), "1024");
            EXPECT_EQ(BuiltGameTest::Builtin("display_get_gui_height"), "768");
        }
        // One game must be stopped before the loop starts the next with another header.
        game.m_game.Stop();
    }
}

// A 1920 × 1080 screen of its own: the window is centred as if it had the room's size.
TEST(CrtCentring, OnAFullHdScreenTheWindowIsCentredByTheRoomsSize)
{
    // In the separate run this case skips itself, so it does not start a server and a run of its
    // own again.
    if (RunningAlone())
        GTEST_SKIP() << "the parent's case";
    PrivateXServer server("1920x1080x24");
    ASSERT_TRUE(server.Start()) << "Xvfb did not start";
    // The server object outlives this call, so the screen is there for as long as the separate run
    // needs it.
    bool passed = RunAlone("CrtCentringAlone.*");
    EXPECT_TRUE(passed);
}

void CrtCentringAlone()
{
    struct Game : BuiltGameTest {
        void TestBody() override {}
    } game;
    game.m_game.UseWindow();
    ASSERT_TRUE(game.Start()) << game.m_game.Output();
    game.m_game.Step(2);
    // The positions below hold only for this screen, so its size is checked first.
    ASSERT_EQ(BuiltGameTest::Builtin("display_get_width"), "1920");
    ASSERT_EQ(BuiltGameTest::Builtin("display_get_height"), "1080");
    // Half of what the room leaves free, with fractions dropped: (1920 - 1024) / 2 = 448 and (1080
    // - 768) / 2 = 156; (1920 - 1001) / 2 = 459.5 becomes 459 and (1080 - 701) / 2 = 189.5 becomes
    // 189.
    const struct {
        double width, height, x, y;
    } rooms[] = {{1024, 768, 448, 156}, {1001, 701, 459, 189}};
    for (auto room : rooms) {
        SCOPED_TRACE(room.width);
        for (CInstance* crt : GameHarness::InstancesOf(OBJ_CRT))
            BuiltGameTest::Builtin("instance_destroy", {Real(crt->i_id)});
        // The room's size is set between removing the old controller and creating the new one,
        // whose set-up places the window.
        for (auto [name, value] : {std::pair{"room_width", room.width}, {"room_height", room.height}}) {
            RValue size = Real(value);
            Variable_SetOnObject(nullptr, Variable_BuiltIn_Find(name), ARRAY_INDEX_NONE, &size);
        }
        BuiltGameTest::Builtin("instance_create_depth", {Real(0), Real(0), Real(10000), Real(OBJ_CRT)});
        game.m_game.Step();
        EXPECT_EQ(BuiltGameTest::Builtin("window_get_x"), std::to_string(int(room.x)));
        EXPECT_EQ(BuiltGameTest::Builtin("window_get_y"), std::to_string(int(room.y)));
        // The window itself stays 1024 wide even for the 1001-wide room, so only the position
        // follows the room's size.
        EXPECT_EQ(BuiltGameTest::Builtin("window_get_width"), "1024");
    }
    game.m_game.Stop();
}
// The initialiser registers the case before main runs. Its suite name has to match the pattern
// given to RunAlone above.
const bool s_crtCentringAlone = RegisterAloneCase("CrtCentringAlone", "TheControllerPlacesTheWindow", CrtCentringAlone, __FILE__, __LINE__);

} // namespace
#endif
