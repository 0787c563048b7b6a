// The shader builtins on game shaders written by tools/gamedata: uniform uploads and their refusals,
// selection, texture arguments and texel sizes, and the pixels a uniform colour and a second sampler give.
#include "support/game_load_fixture.h"

#include <initializer_list>
#include <vector>

#include "camera_support.h"
#include "core/support.h"
#include "gamedata/gamedata_chunks.h"
#include "gamedata/gamedata_shaders.h"
#include "gpu/batch.h"
#include "gpu/gl_api.h"
#include "gpu/graphics.h"
#include "gpu/shader_manager.h"
#include "gpu/texture_page.h"
#include "support/gl_fixture.h"

namespace {

// The position goes through element 4 of the matrix array alone, so the rectangles in the tests
// land at their window coordinates.
const char VERTEX[] = "#version 120\n"
                      "attribute vec3 in_Position;\n"
                      "attribute vec2 in_TextureCoord;\n"
                      "attribute vec4 in_Colour;\n"
                      "uniform mat4 qm_Matrices[5];\n"
                      "varying vec2 v_uv;\n"
                      "void main() { v_uv = in_TextureCoord;\n"
                      "  gl_Position = qm_Matrices[4] * vec4(in_Position, 1.0); }\n";
// The linker drops uniforms that cannot affect the output, and their locations become -1.
// Multiplying by u_zero keeps u_pair and u_m active. No test sets u_zero, and GL starts uniforms
// at 0, so the pixel is exactly u_colour.
const char UNIFORMS[] = "#version 120\n"
                        "uniform vec4 u_colour;\n"
                        "uniform vec2 u_pair;\n"
                        "uniform mat4 u_m;\n"
                        "uniform float u_zero;\n"
                        "void main() { gl_FragColor = u_colour + vec4(u_pair, 0.0, 0.0) * u_zero + u_m[0] * u_zero; }\n";
// The same product with u_zero keeps the base sampler active, while the visible colour comes from
// s_second alone.
const char SECOND[] = "#version 120\n"
                      "uniform sampler2D qm_BaseTexture;\n"
                      "uniform sampler2D s_second;\n"
                      "uniform float u_zero;\n"
                      "varying vec2 v_uv;\n"
                      "void main() { gl_FragColor = texture2D(s_second, v_uv) + texture2D(qm_BaseTexture, v_uv) * u_zero; }\n";

// Of the record's sources, entry 2 takes the vertex text and entry 3 the fragment text. Both
// shaders share one vertex text.
GDShader Record(const char* name, const char* fragment)
{
    GDShader s;
    s.name = name;
    s.sources[2] = VERTEX;
    s.sources[3] = fragment;
    return s;
}

// Builds a small game file with two shaders, loads it with a window open and calls the builtins by
// name, as a script would. The order of the records fixes the indices: 0 is the uniform shader and
// 1 the one with two samplers.
class ShaderBuiltins : public GameLoadTest {
protected:
    void SetUp() override
    {
        GameLoadTest::SetUp();
        // The window opens before Load because shaders cannot be compiled without a GL context.
        ASSERT_TRUE(GLFixture_Open(640, 480));
        GDWriter w = Begin();
        GD_WriteShaders(w, {Record("shd_uniforms", UNIFORMS), Record("shd_second", SECOND)});
        Finish(w);
        ASSERT_TRUE(Load()) << m_output;
        ASSERT_EQ(g_Shaders.count, 2);
    }
    void TearDown() override
    {
        // The first flush draws what is waiting with the shader still selected. After the reset,
        // the second one leaves nothing waiting before the shaders are freed.
        Graphics_Flush();
        F_ShaderReset();
        Graphics_Flush();
        Shader_FreeAll();
        TextureEntries_Clear();
        GameLoadTest::TearDown();
    }
    static double Real(const char* name, std::initializer_list<RValue> args)
    {
        return CameraTest_Real(name, args);
    }
    // Goes from the shader's index to its program id and from there to the GL name. Values GL does
    // not write stay -1.
    static std::vector<float> Uniform(int32_t shader, const char* name, int32_t n)
    {
        ShaderProgram* p = ShaderManager_Get(g_Shaders.shaders[shader]->program);
        std::vector<float> out(size_t(n), -1.0f);
        glGetUniformfv(GLuint(p->program), glGetUniformLocation(GLuint(p->program), name), out.data());
        return out;
    }
    // Each item is cast to double because a variadic call does not turn an int into one. The
    // caller has to release the array.
    template <typename... T>
    static RValue Array(T... items)
    {
        RValue v = V_Kind(VALUE_UNDEFINED);
        ZyCreateArray(&v, int(sizeof...(items)), double(items)...);
        return v;
    }
};

TEST_F(ShaderBuiltins, UniformUploadsTakeWhatTheUniformHolds)
{
    Real("shader_set", {V_Real(0)});
    EXPECT_EQ(Real("shader_current", {}), 0.0); // pending, nothing drawn yet
    double pair = Real("shader_get_uniform", {V_Real(0), V_String("u_pair")});
    ASSERT_GE(pair, 0.0);
    // Three values for a vec2: the uniform's own size decides, so two are uploaded and the third
    // is ignored.
    Real("shader_set_uniform_f", {V_Real(pair), V_Real(1), V_Real(2), V_Real(3)});
    EXPECT_EQ(g_UniformCalls.lastWidth, 2);
    EXPECT_EQ(Uniform(0, "u_pair", 2), (std::vector<float>{1, 2}));
    int64_t uploads = g_UniformCalls.uploads;
    // Without any values there is nothing to upload, and the counter must stand still.
    Real("shader_set_uniform_i", {V_Real(pair)});
    EXPECT_EQ(g_UniformCalls.uploads, uploads);

    double m = Real("shader_get_uniform", {V_Real(0), V_String("u_m")});
    // Twenty elements hold one whole matrix of 16; the four left over are dropped, so the upload
    // count is 1.
    RValue twenty = V_Kind(VALUE_UNDEFINED);
    ZyCreateArray(&twenty, 20, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0, 11.0, 12.0, 13.0, 14.0, 15.0, 16.0,
        17.0, 18.0, 19.0, 20.0);
    Real("shader_set_uniform_matrix_array", {V_Real(m), twenty});
    RValue_Release(&twenty);
    EXPECT_EQ(g_UniformCalls.lastCount, 1);
    std::vector<float> read = Uniform(0, "u_m", 16);
    EXPECT_EQ(read[0], 1.0f);
    EXPECT_EQ(read[15], 16.0f);

    RValue empty = Array();
    // A plain number where an array is expected is refused for its type, an empty array for its
    // count.
    EXPECT_EQ(Raised([&] { Builtin_CallKeeping("shader_set_uniform_f_array", {V_Real(pair), V_Real(3)}); }),
        "Illegal argument type");
    EXPECT_EQ(Raised([&] { Builtin_CallKeeping("shader_set_uniform_f_array", {V_Real(pair), empty}); }),
        "Illegal array count");
    // Three elements, fewer than the 16 that one matrix needs.
    RValue fifteen = Array(1, 2, 3);
    EXPECT_EQ(Raised([&] { Builtin_CallKeeping("shader_set_uniform_matrix_array", {V_Real(m), fifteen}); }),
        "Illegal array count");
    RValue_Release(&empty);
    RValue_Release(&fifteen);
    EXPECT_EQ(Raised([] { Builtin_CallKeeping("shader_get_name", {V_Real(99)}); }), "Illegal shader index 99");
    EXPECT_EQ(Raised([] { Builtin_CallKeeping("shader_set", {V_Real(99)}); }), "Illegal shader handle");
    // The refused selection above must leave shader 0 current.
    EXPECT_EQ(Real("shader_current", {}), 0.0);
    EXPECT_EQ(Real("shader_is_compiled", {V_Real(1)}), 1.0);
    RValue name = Builtin_CallKeeping("shader_get_name", {V_Real(1)});
    EXPECT_EQ(V_Text(name), "shd_second");
    RValue_Release(&name);
}

TEST_F(ShaderBuiltins, RegisteredFirstInTheShaderGroup)
{
    // Starting at -1 keeps a name that was not found from looking like the first index.
    int32_t first = -1, formats = -1, buffers = -1, vertex = -1;
    ASSERT_TRUE(Code_Function_Find("shader_set", &first));
    ASSERT_TRUE(Code_Function_Find("vertex_format_begin", &formats));
    ASSERT_TRUE(Code_Function_Find("buffer_create", &buffers));
    ASSERT_TRUE(Code_Function_Find("vertex_create_buffer", &vertex));
    // The distance is exact: adding or removing a function between these two names changes it. The
    // checks after it place the vertex buffer functions between the buffer group and the shaders.
    EXPECT_EQ(formats - first, 17);
    EXPECT_GT(vertex, buffers);
    EXPECT_LT(vertex, first);
}

// Only pages and the entries this runtime knows are textures; any other number names none.
TEST_F(ShaderBuiltins, TexelSizesOfPagesEntriesAndStrayNumbers)
{
    int32_t page = Texture_Create(2048, 16, false, false, 0);
    ASSERT_GE(page, 0);
    TexturePageEntry known{0, 0, 16, 16, 0, 0, 16, 16, 16, 16, int16_t(page)};
    // The copy has the same contents as the registered entry, so only its address tells them
    // apart. It must not be taken for a texture.
    TexturePageEntry stranger = known;
    TextureEntry_Register(&known);
    struct Case {
        double value;
        double width;
    } cases[] = {
        {double(page), 1.0 / 2048},
        {double(reinterpret_cast<intptr_t>(&known)), 1.0 / 2048},
        {double(reinterpret_cast<intptr_t>(&stranger)), 1.0},
        {-1, 1.0},
        {123456789, 1.0},
    };
    // Entries are passed as their address in a double, which is exact up to 2 to the power 53. A
    // number that names no texture gives a texel size of 1.
    for (const Case& c : cases)
        EXPECT_EQ(Real("texture_get_texel_width", {V_Real(c.value)}), c.width) << c.value;
    EXPECT_EQ(Real("texture_get_texel_height", {V_Real(page)}), 1.0 / 16);
    // The entry lives on this function's stack, so it has to be unregistered before the test
    // returns. The same address must then count as unknown.
    TextureEntry_Unregister(&known);
    EXPECT_EQ(Real("texture_get_texel_width", {V_Real(double(reinterpret_cast<intptr_t>(&known)))}), 1.0);
    Texture_Free(page);
}

TEST_F(ShaderBuiltins, AUniformColourAndASecondSamplerReachThePixels)
{
    Graphics_Clear(0xFF000000u, 0, CLEAR_COLOUR, 1.0f);
    Real("shader_set", {V_Real(0)});
    double colour = Real("shader_get_uniform", {V_Real(0), V_String("u_colour")});
    // Red 0, green 0, blue 1, alpha 1. Blue lies in the third byte of the colour word, hence
    // 0xFFFF0000 below.
    Real("shader_set_uniform_f", {V_Real(colour), V_Real(0), V_Real(0), V_Real(1), V_Real(1)});
    Graphics_DrawTexturedRect(nullptr, 0xFFFFFFFFu, 10, 10, 50, 50, 0, 0, 1, 1);
    Graphics_Flush();
    EXPECT_EQ(GLFixture_Pixel(30, 30), 0xFFFF0000u);

    std::vector<uint8_t> green(4 * 4 * 4);
    // Only green and alpha are written; the vector has already set red and blue to 0.
    for (size_t i = 0; i < green.size(); i += 4) {
        green[i + 1] = 0xFF;
        green[i + 3] = 0xFF;
    }
    int32_t page = Texture_CreateFromData(4, 4, green.data(), int64_t(green.size()));
    ASSERT_GE(page, 0);
    Real("shader_set", {V_Real(1)});
    double stage = Real("shader_get_sampler_index", {V_Real(1), V_String("s_second")});
    // The second sampler must get a stage of its own above 0, or it would share one with the base
    // texture.
    ASSERT_GT(stage, 0.0);
    Real("texture_set_stage", {V_Real(stage), V_Real(page)});
    Graphics_DrawTexturedRect(nullptr, 0xFFFFFFFFu, 60, 10, 100, 50, 0, 0, 1, 1);
    Graphics_Flush();
    EXPECT_EQ(GLFixture_Pixel(80, 30), 0xFF00FF00u);
    // The stage is cleared before the page is freed, so it does not go on naming a freed texture.
    Real("texture_set_stage", {V_Real(stage), V_Real(-1)});
    Texture_Free(page);
}

} // namespace

// The game data's TPAG items are textures by their address; an address inside an item is not.
TEST_F(GameLoadTest, GameDataItemsAreKnownTexturesByTheirAddress)
{
    GDWriter w = Begin();
    // The returned offsets show where each item lies in the file, and the test turns them into
    // addresses inside the loaded data.
    std::vector<size_t> items = GD_WriteTexturePageItems(w, {0, 0});
    GD_WriteTextures(w, {{0, 0, GD_PngImage(8, 4, {})}}, true);
    Finish(w);
    ASSERT_TRUE(Load()) << m_output;
    auto texel = [&](const uint8_t* address) {
        return CameraTest_Real("texture_get_texel_width", {V_Real(double(reinterpret_cast<intptr_t>(address)))});
    };
    // Both items lead to the page that is 8 wide, so one texel is 1 / 8 = 0.125.
    EXPECT_EQ(texel(m_file.data() + items[0]), 0.125);
    EXPECT_EQ(texel(m_file.data() + items[1]), 0.125);
    // Two bytes into the first item is no item's start, so the lookup must match whole addresses
    // and not ranges.
    EXPECT_EQ(texel(m_file.data() + items[0] + 2), 1.0);
    ChunkWalk_FreeGameData();
    // The bytes are still in m_file, but once the game data is freed the address must no longer be
    // known.
    EXPECT_EQ(texel(m_file.data() + items[0]), 1.0);
}
