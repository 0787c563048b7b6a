// Shaders read from "SHDR" chunks written by tools/gamedata and compiled on the GL test window: the
// table, sampler units, attribute usages, uniform arrays, compile and link failures, damaged chunks.
#include "support/game_load_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

#include "support/scratch_home.h"
#include "gamedata/gamedata_shaders.h"
#include "gpu/default_shaders.h"
#include "gpu/gl_api.h"
#include "gpu/graphics.h"
#include "gpu/batch.h"
#include "gpu/shader_manager.h"
#include "support/gl_fixture.h"
#include "support/script_values.h"
#include "support/temp_dir.h"

namespace {

// The position goes through element 4 of qm_Matrices, the same element the matrix test reads back
// and compares with the world-view-projection product.
const char VERTEX_SOURCE[] = "#version 120\n"
                      "attribute vec3 in_Position;\n"
                      "attribute vec2 in_TextureCoord;\n"
                      "attribute vec4 in_Colour;\n"
                      "uniform mat4 qm_Matrices[5];\n"
                      "varying vec2 v_uv;\n"
                      "varying vec4 v_colour;\n"
                      "void main() { v_uv = in_TextureCoord; v_colour = in_Colour;\n"
                      "  gl_Position = qm_Matrices[4] * vec4(in_Position, 1.0); }\n";
// The extra samplers, v, m2 and u_zero all feed the result, because a linker may drop a uniform
// that has no effect and its lookup would then find nothing. These tests leave u_zero at GL's
// initial value of 0, so the added terms do not change the colour.
const char SAMPLERS[] = "#version 120\n"
                        "uniform sampler2D s_first;\n"
                        "uniform sampler2D qm_BaseTexture;\n"
                        "uniform sampler2D s_third;\n"
                        "uniform vec2 v[4];\n"
                        "uniform mat2 m2;\n"
                        "uniform float u_zero;\n"
                        "varying vec2 v_uv;\n"
                        "varying vec4 v_colour;\n"
                        "void main() { gl_FragColor = v_colour * texture2D(qm_BaseTexture, v_uv)\n"
                        "  + texture2D(s_first, v_uv) * u_zero + texture2D(s_third, v_uv) * u_zero\n"
                        "  + vec4(v[0] + v[1] + v[2] + v[3], m2[0]) * u_zero; }\n";
// Reads no sampler at all, so a program built from it has no base texture stage.
const char FLAT[] = "#version 120\n"
                    "varying vec2 v_uv;\n"
                    "varying vec4 v_colour;\n"
                    "void main() { gl_FragColor = v_colour; }\n";
// Fails at the compile step, since the name it reads is not declared.
const char BROKEN[] = "#version 120\nvoid main() { gl_FragColor = undeclared; }\n";
// Compiles on its own, because a fragment shader may read any varying it declares. The failure
// comes at the link, where VERTEX_SOURCE does not write that varying.
const char UNLINKABLE[] = "#version 120\nvarying vec4 v_never_written;\n"
                          "void main() { gl_FragColor = v_never_written; }\n";

// Fills source slots 2 (vertex) and 3 (fragment) and leaves the other slots as GDShader sets them.
// An empty fragment text gives a record that is present but has nothing to compile.
GDShader ShaderRecord(const std::string& name, const char* fragment, std::vector<std::string> attributes = {})
{
    GDShader s;
    s.name = name;
    s.sources[2] = VERTEX_SOURCE;
    s.sources[3] = fragment;
    s.attributes = std::move(attributes);
    return s;
}

// Adds the GL window and the shader clean-up to the game-file fixture. Tests describe records,
// load them through LoadShaders and then inspect g_Shaders and the programs in the shader manager.
class ShaderLoadTest : public GameLoadTest {
protected:
    void SetUp() override
    {
        GameLoadTest::SetUp();
        // A fatal failure in SetUp makes the test framework skip the test body, so no test runs GL
        // calls without a window.
        ASSERT_TRUE(GLFixture_Open(640, 480));
    }
    void TearDown() override
    {
        // The current shader is reset while the table still exists, the table is freed next, and
        // the base fixture goes last, in the reverse order of SetUp.
        F_ShaderReset();
        Shader_FreeAll();
        GameLoadTest::TearDown();
    }
    // Builds a new game file around the records and returns the result of the load, so a test can
    // expect either outcome. The loader's messages are in m_output afterwards.
    bool LoadShaders(const std::vector<GDShader>& shaders)
    {
        GDWriter w = Begin();
        GD_WriteShaders(w, shaders);
        Finish(w);
        return Load();
    }
};

} // namespace

TEST_F(ShaderLoadTest, EntriesOfZeroTakeNoIndexAndSamplersGetTheirUnits)
{
    GDShader absent;
    absent.present = false;
    // Entries 0 and 2 are absent, so the present ones at positions 1 and 3 become shaders 0 and 1.
    ASSERT_TRUE(LoadShaders({absent, ShaderRecord("shd_a", SAMPLERS), absent, ShaderRecord("shd_b", FLAT)}))
        << m_output;
    ASSERT_EQ(g_Shaders.count, 2);
    // The "Shaders.." line of the function registration enters the vertex-format rows.
    int32_t row = -1;
    ASSERT_TRUE(Code_Function_Find("vertex_format_add_custom", &row));
    EXPECT_EQ(Code_Function_GetArgCount(row), 2);
    EXPECT_NE(m_output.find("Shaders.."), std::string::npos);
    EXPECT_STREQ(Shader_GetName(0), "shd_a");
    EXPECT_STREQ(Shader_GetName(1), "shd_b");
    EXPECT_STREQ(Shader_GetName(2), "<undefined>");
    EXPECT_EQ(Shader_Find("shd_b"), 1);
    Shader* a = g_Shaders.shaders[0];
    // The error text can be null, so an empty string takes its place in the failure message.
    ASSERT_NE(a->program, -1) << (a->error ? a->error : "");
    EXPECT_EQ(a->index, 0);
    EXPECT_EQ(a->baseStage, 0);
    EXPECT_GE(a->uMatrices, 0);

    // The two other samplers take units 1 and 2 in GL's active-uniform order.
    ShaderProgram* p = ShaderManager_Get(a->program);
    // GL leaves the order of active uniforms to the driver, so the expected units are derived from
    // the linked program instead of being written down as constants.
    GLint active = 0;
    glGetProgramiv(GLuint(p->program), GL_ACTIVE_UNIFORMS, &active);
    std::vector<std::string> order;
    for (GLint i = 0; i < active; i++) {
        char name[128];
        GLint size;
        GLenum type;
        glGetActiveUniform(GLuint(p->program), GLuint(i), sizeof name, nullptr, &size, &type, name);
        // The base texture is left out because it takes unit 0 wherever it stands in the order.
        if (type == GL_SAMPLER_2D && std::string(name) != "qm_BaseTexture")
            order.push_back(name);
    }
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(Shader_GetSamplerIndex(a, "qm_BaseTexture"), 0);
    EXPECT_EQ(Shader_GetSamplerIndex(a, order[0].c_str()), 1);
    EXPECT_EQ(Shader_GetSamplerIndex(a, order[1].c_str()), 2);
    GLint unit = -1;
    // Reads the sampler's value from the GL program itself, which shows that the unit was really
    // set there and not just recorded in the sampler table.
    glGetUniformiv(GLuint(p->program), glGetUniformLocation(GLuint(p->program), order[1].c_str()), &unit);
    EXPECT_EQ(unit, 2);
    EXPECT_EQ(p->samplerCount, 3);
    // Shader b has no base texture: its stage stays the one the default programs sample.
    EXPECT_EQ(g_Shaders.shaders[1]->baseStage, -1);
}

TEST_F(ShaderLoadTest, AttributeNamesGiveUsagesAndUsageIndices)
{
    ASSERT_TRUE(LoadShaders(
        {ShaderRecord("shd", FLAT, {"in_Position", "in_TextureCoord", "in_Colour", "in_TextureCoord"})}));
    ShaderProgram* p = ShaderManager_Get(g_Shaders.shaders[0]->program);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->attrCount, 4);
    // Usage 1 is the position, 4 a texture coordinate and 2 a colour. The fourth name repeats
    // in_TextureCoord, so it has usage 4 again with the usage index raised from 0 to 1.
    const int32_t usages[4] = {1, 4, 2, 4}, indices[4] = {0, 0, 0, 1};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(p->attrUsages[i], usages[i]) << i;
        EXPECT_EQ(p->attrUsageIndices[i], indices[i]) << i;
    }
    // A location equals the name's place in the attribute list. FLAT does not read v_uv, so a
    // linker may drop in_TextureCoord, and its location is not compared here.
    EXPECT_EQ(p->attrLocations[0], 0);
    EXPECT_EQ(p->attrLocations[2], 2);

    // Colours are the bare names and the numbered ones 0 to 16 as written; any other name is a
    // texture coordinate.
    const std::vector<std::string> names = {"in_Colour0", "in_Colour16", "in_Color", "in_Color9", "in_Colour17",
        "in_Colour01", "in_Color016", "in_Colour1x", "in_Normal"};
    // The first four names are colours. 17 is past the range, 01 and 016 have a leading zero and
    // 1x has a trailing letter, so those four fall to usage 4. in_Normal has its own usage, 3.
    const int32_t expected[] = {2, 2, 2, 2, 4, 4, 4, 4, 3};
    // Empties the table so that slot 0 below means the new record and not "shd".
    Shader_FreeAll();
    ASSERT_TRUE(LoadShaders({ShaderRecord("named", FLAT, names)}));
    p = ShaderManager_Get(g_Shaders.shaders[0]->program);
    ASSERT_NE(p, nullptr);
    // VERTEX_SOURCE declares none of these nine names, yet each keeps its row: the usage is worked
    // out from the name, not from what the linker kept.
    ASSERT_EQ(p->attrCount, int32_t(names.size()));
    for (size_t i = 0; i < names.size(); i++)
        EXPECT_EQ(p->attrUsages[i], expected[i]) << names[i];
}

// Every matrix set while a shader is current reaches its "qm_Matrices" at once, the products included.
TEST_F(ShaderLoadTest, MatricesSetUnderAShaderReachItsUniform)
{
    ASSERT_TRUE(LoadShaders({ShaderRecord("shd", FLAT)}));
    // The shader has to be current before the matrices change, since the upload under test happens
    // inside Graphics_SetMatrix.
    F_ShaderSet(0);
    ShaderProgram* p = ShaderManager_Get(g_Shaders.shaders[0]->program);
    ASSERT_NE(p, nullptr);
    GLint location = glGetUniformLocation(GLuint(p->program), "qm_Matrices[4]");
    ASSERT_GE(location, 0);
    Matrix saved[3];
    // The matrices are global state, so the three source matrices are kept here and put back at
    // the end of the test.
    for (int32_t i = 0; i < 3; i++)
        Graphics_GetMatrix(i, &saved[i]);
    for (int32_t index : {MATRIX_VIEW, MATRIX_PROJECTION, MATRIX_WORLD}) {
        SCOPED_TRACE(index);
        Matrix m;
        // The angle differs for each index, so each pass changes the product and a value left over
        // from the pass before would not match.
        Matrix_BuildRotationZ(&m, 0.5f + float(index));
        Graphics_SetMatrix(index, &m);
        Matrix product;
        Graphics_GetMatrix(MATRIX_WORLD_VIEW_PROJECTION, &product);
        GLfloat read[16] = {};
        glGetUniformfv(GLuint(p->program), location, read);
        // Exact equality holds because the upload copies the floats without arithmetic. Comparing
        // index by index also shows that the product is not transposed on the way.
        for (int32_t k = 0; k < 16; k++)
            EXPECT_EQ(read[k], product.m[k]) << k;
    }
    Graphics_SetMatrices(&saved[MATRIX_WORLD], &saved[MATRIX_VIEW], &saved[MATRIX_PROJECTION]);
}

TEST_F(ShaderLoadTest, UniformArraysUploadWholeVectorsWithinTheirSize)
{
    ASSERT_TRUE(LoadShaders({ShaderRecord("shd", SAMPLERS)}));
    F_ShaderSet(0);
    Shader* s = g_Shaders.shaders[0];
    int32_t v = Shader_GetUniform(s, "v");
    ASSERT_GE(v, 0);
    EXPECT_EQ(Shader_GetUniform(s, "v[0]"), v); // found by location
    const float values[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0};
    // The count is in floats and v is made of vec2, so the vectors are the count divided by 2 and
    // rounded up: 8 gives 4, 5 gives 3 and 2 gives 1.
    struct Case {
        int32_t count;
        int32_t vectors;
    } cases[] = {{8, 4}, {5, 3}, {2, 1}};
    for (const Case& c : cases) {
        EXPECT_TRUE(Shader_SetUniformFArray(v, c.count, values));
        EXPECT_EQ(g_UniformCalls.lastCount, c.vectors) << c.count;
        EXPECT_EQ(g_UniformCalls.lastWidth, 2) << c.count;
    }
    GLfloat read[2] = {};
    ShaderProgram* p = ShaderManager_Get(s->program);
    glGetUniformfv(GLuint(p->program), glGetUniformLocation(GLuint(p->program), "v[1]"), read);
    // The 8-float and 5-float uploads both wrote 3 and 4 into v[1]; the 2-float upload touched
    // v[0] alone.
    EXPECT_EQ(read[0], 3.0f); // the last upload (2 values) left v[1] from the one before
    int64_t uploads = g_UniformCalls.uploads;
    // Nine floats round up to 5 vectors and v has 4, so the call raises. The upload counter below
    // shows that nothing was sent first.
    EXPECT_EQ(Raised([&] { Shader_SetUniformFArray(v, 9, values); }),
        "shader_set_uniform_f_array: Array too large for shader");
    EXPECT_EQ(g_UniformCalls.uploads, uploads);
    // The count of 5 does not widen the upload: the uniform's own type decides, so one vector of
    // width 2 goes up.
    EXPECT_TRUE(Shader_SetUniformF(v, 5, 7.0f, 8.0f, 9.0f, 10.0f));
    EXPECT_EQ(g_UniformCalls.lastWidth, 2);
    EXPECT_EQ(g_UniformCalls.lastCount, 1);
    // A matrix uniform takes whole matrices only.
    int32_t m2 = Shader_GetUniform(s, "m2");
    ASSERT_GE(m2, 0);
    // A mat2 has 4 floats, so 9 floats give 2 matrices and the ninth is dropped. Vectors would
    // have been rounded up instead.
    EXPECT_TRUE(Shader_SetUniformFArray(m2, 9, values));
    EXPECT_EQ(g_UniformCalls.lastCount, 2);
    // -1 and uniformCount are the nearest indices on either side of the valid range.
    EXPECT_FALSE(Shader_SetUniformF(-1, 1, 0, 0, 0, 0));
    EXPECT_FALSE(Shader_SetUniformF(p->uniformCount, 1, 0, 0, 0, 0));
}

TEST_F(ShaderLoadTest, CompileAndLinkFailuresKeepTheirSlotAndDrawWithTheDefaults)
{
    // A failed build must leave no program behind in the manager, so the count before the load is
    // compared with the count after it.
    int32_t programs = g_ShaderManager.count;
    // One record for each way to fail: at the compile, at the link, and with no fragment text at
    // all.
    ASSERT_TRUE(LoadShaders({ShaderRecord("shd_broken", BROKEN), ShaderRecord("shd_unlinkable", UNLINKABLE),
                             ShaderRecord("shd_none", "")}));
    EXPECT_EQ(g_ShaderManager.count, programs);
    ASSERT_EQ(g_Shaders.count, 3);
    for (int i = 0; i < 3; i++) {
        Shader* s = g_Shaders.shaders[i];
        EXPECT_EQ(s->program, -1) << i;
        EXPECT_EQ(s->baseStage, 0) << i;
        EXPECT_EQ(s->uMatrices, -1) << i;
        EXPECT_EQ(s->uLightingEnabled, -1) << i;
        // Fatal, because the error texts are used as strings below.
        ASSERT_NE(s->error, nullptr) << i;
    }
    Shader* broken = g_Shaders.shaders[0];
    EXPECT_NE(m_output.find(std::string("Error compiling shader:\n") + broken->error + "\n"), std::string::npos);
    EXPECT_NE(m_output.find(std::string("Error linking program:\n") + g_Shaders.shaders[1]->error + "\n"),
        std::string::npos);
    EXPECT_STREQ(g_Shaders.shaders[2]->error, "Invalid shader");
    EXPECT_NE(m_output.find("Invalid shader (is it marked as incompatible type for this target?) \"shd_none\":\n"),
        std::string::npos);

    int64_t draws = g_BatchCalls.drawCalls;
    // Selecting a shader without a program is allowed. The draw still makes one draw call and the
    // pixel inside the rectangle has the plain draw colour.
    F_ShaderSet(0);
    Graphics_DrawTexturedRect(nullptr, 0xFF00FF00u, 10, 10, 50, 50, 0, 0, 1, 1);
    Graphics_Flush();
    EXPECT_EQ(g_BatchCalls.drawCalls, draws + 1);
    EXPECT_EQ(GLFixture_Pixel(30, 30), 0xFF00FF00u);
    EXPECT_FALSE(Shader_SetUniformF(0, 1, 1, 0, 0, 0));
    // Three records were loaded, so 3 is the first handle past the table.
    EXPECT_EQ(Raised([] { F_ShaderSet(3); }), "Illegal shader handle");
}

TEST_F(ShaderLoadTest, OffsetsOutsideTheFileFailTheLoad)
{
    // Each case overwrites one 32-bit word of a valid file, and that alone has to make the load
    // fail.
    struct Damage {
        const char* what;
        int64_t word;      // in the record, from its start; -1 for the count, -2 for the first entry
        // A count of 0x40000000 four-byte entries comes to 2^32 bytes, which is 0 in 32-bit
        // arithmetic. The offsets of 0x7FFFFFF0 lie far past the end of the small file.
        uint32_t value;
    } damages[] = {
        {"count", -1, 0x40000000u},
        {"entry", -2, 0x7FFFFFF0u},
        {"source", 4, 0x7FFFFFF0u},
        {"attribute count", 10, 0x10000000u},
        {"extension blob", 12, 0x7FFFFFF0u},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        GDShader s = ShaderRecord("shd", FLAT);
        // The record gets a real extension blob, so that the last case damages an offset that is
        // in use.
        s.extensionVersion = 1;
        s.blob = {1, 2, 3, 4};
        s.blobSize = 4;
        GDWriter w = Begin();
        std::vector<size_t> records = GD_WriteShaders(w, {s});
        Finish(w);
        const uint8_t id[4] = {'S', 'H', 'D', 'R'};
        // The 8 skips the chunk's id and its length, four bytes each, which leaves chunk at the
        // entry count.
        size_t chunk = size_t(std::search(m_file.begin(), m_file.end(), id, id + 4) - m_file.begin()) + 8;
        // The count comes first and the first entry right behind it. Other words are counted from
        // the record, so word 4, the source, is 16 bytes into it.
        size_t at = d.word == -1 ? chunk : d.word == -2 ? chunk + 4 : records[0] + size_t(d.word) * 4;
        std::memcpy(m_file.data() + at, &d.value, 4);
        EXPECT_FALSE(Load()) << m_output;
        // A load that fails part way may already have filled some tables, so both are cleared
        // before the next case.
        Shader_FreeAll();
        ChunkWalk_FreeGameData();
    }
}

// Programs from two files: each text follows its stage's default prefix and common text (the bodies
// below use the common uniforms), the save area's copy of a name wins over the bundle's, and a missing
// file or a text that does not compile gives -1.
TEST_F(ShaderLoadTest, ProgramsFromFilesUseTheCommonTextsAndTheSaveAreaFirst)
{
    TempDir dir;
    ScratchHome home;
    // A fatal assertion inside Open would return from Open alone; the wrapper makes it end the
    // test as well.
    ASSERT_NO_FATAL_FAILURE(home.Open(dir.File("home"), "shaders", dir.File("bundle")));
    // An ofstream does not create folders, and put does not report a failed write, so the bundle
    // folder has to exist before the first put.
    ASSERT_EQ(std::system(("mkdir -p " + dir.File("bundle")).c_str()), 0);
    auto put = [](const std::string& path, const char* text) { std::ofstream(path, std::ios::binary) << text; };
    const char* vertex = "attribute vec3 in_Position;\n"
                         "void main() { gl_Position = qm_Matrices[MATRIX_WORLD_VIEW_PROJECTION] * vec4(in_Position, 1.0); }\n";
    const char* fragment = "void main() { gl_FragColor = texture2D(qm_BaseTexture, vec2(0.5)); }\n";
    const char* broken = "void main() { this is not a shader }\n";
    put(SaveArea_PathOf("v.vsh"), vertex);
    put(dir.File("bundle/f.fsh"), fragment);
    // The bundle's both.fsh is broken and the save area's copy is good, so the "both.fsh" case can
    // succeed only if the save area is looked at first.
    put(dir.File("bundle/both.fsh"), broken);
    put(SaveArea_PathOf("both.fsh"), fragment);
    put(dir.File("bundle/broken.fsh"), broken);
    const struct {
        const char* vertexFile;
        const char* fragmentFile;
        bool made;
    } cases[] = {
        {"v.vsh", "f.fsh", true},
        {"v.vsh", "both.fsh", true},
        {"v.vsh", "broken.fsh", false},
        {"v.vsh", "missing.fsh", false},
        {"missing.vsh", "f.fsh", false},
    };
    for (const auto& c : cases) {
        // A new program goes to the end of the manager's list, so its index equals the count from
        // before the call.
        int32_t before = g_ShaderManager.count;
        int32_t index = ShaderManager_CreateProgramFromFiles(c.vertexFile, c.fragmentFile);
        EXPECT_EQ(index >= 0, c.made) << c.vertexFile << " " << c.fragmentFile;
        if (c.made) {
            EXPECT_EQ(index, before) << "appended";
            ASSERT_NE(ShaderManager_Get(index), nullptr);
        }
    }
    home.Close();
}
