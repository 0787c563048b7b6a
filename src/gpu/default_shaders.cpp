// Texts and building of the default programs.
#include "gpu/default_shaders.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "core/memory_manager.h"
#include "data/load_save_file.h"
#include "gpu/shader_manager.h"

// Builds the sources of the default shader programs by gluing fixed GLSL texts together and hands
// them to the shader manager, keeping the returned ids in this table. A vertex or fragment text is
// a stage prefix, the defines chosen by flag bits, a common block of uniforms and helpers, and a
// short body. The position of an id within its family is the flags value it was built with. An id
// of -1 means not built, which is what lets creation run again after a reset. Programs made from
// files pass through the same assembly with all flags off.
DefaultShaderIds g_DefaultShaders = {{-1, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1},
    {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}};

// The #version line has to come before everything else in a GLSL source, so the prefix is the
// first piece joined. LOWPREC is defined as nothing, which turns "LOWPREC vec4" into a plain
// "vec4".
static const char VERTEX_PREFIX[] = "#version 120\n#define LOWPREC \n";
// Also empties HIGHPREC, because the textured fragment body declares its texture coordinate with
// it and would not compile otherwise.
static const char FRAGMENT_PREFIX[] = "#version 120\n#define HIGHPREC \n#define LOWPREC \n";

// The fog factor is linear in view-space z and leaves here unclamped: with a start of 100 and a
// reciprocal range of 0.01, z = 150 gives 0.5 and z = 250 gives 1.5. DoLighting negates the world
// normal because the light vectors run from the light towards the surface, so a surface facing the
// light gets a positive dot product. With the WIN32 equation defined, a point light has full
// strength inside its range and none outside. Ambient is added after the vertex colour is
// multiplied in, and alpha is put back to that of the vertex.
static const char VERTEX_COMMON[] =
    "#define MATRIX_VIEW                    0\n"
    "#define MATRIX_PROJECTION              1\n"
    "#define MATRIX_WORLD                   2\n"
    "#define MATRIX_WORLD_VIEW              3\n"
    "#define MATRIX_WORLD_VIEW_PROJECTION   4\n"
    "#define MATRICES_MAX                   5\n"
    "uniform mat4 qm_Matrices[MATRICES_MAX];\n"
    "uniform bool qm_LightingEnabled;\n"
    "uniform bool qm_VS_FogEnabled;\n"
    "uniform float qm_FogStart;\n"
    "uniform float qm_RcpFogRange;\n"
    "#ifndef MAX_VS_LIGHTS\n"
    "#define MAX_VS_LIGHTS 8\n"
    "#endif\n"
    "#define MIRROR_WIN32_LIGHTING_EQUATION\n"
    "struct LightEnv {\n"
    "\tvec4 ambientcol;\n"
    "\tvec4 m_dirLights_dir[MAX_VS_LIGHTS];\n"
    "\tvec4 m_dirLights_diffusecol[MAX_VS_LIGHTS];\n"
    "\tvec4 m_pointLights_posrange[MAX_VS_LIGHTS];\n"
    "\tvec4 m_pointLights_diffusecol[MAX_VS_LIGHTS];\n"
    "};\n"
    "uniform LightEnv u_LightEnv;\n"
    "float CalcFogFactor(vec4 pos)\n"
    "{\n"
    "#ifdef USE_FOG\n"
    "\tvec4 viewpos = qm_Matrices[MATRIX_WORLD_VIEW] * pos;\n"
    "\tfloat fogfactor = ((viewpos.z - qm_FogStart) * qm_RcpFogRange);\n"
    "\treturn fogfactor;\n"
    "#else\n"
    "\treturn 0.0;\n"
    "#endif\n"
    "}\n"
    "vec4 DoDirLight(vec3 ws_normal, vec4 dir, vec4 diffusecol)\n"
    "{\n"
    "\tfloat dotresult = max(0.0, dot(ws_normal, dir.xyz));\n"
    "\treturn dotresult * diffusecol;\n"
    "}\n"
    "vec4 DoPointLight(vec3 ws_pos, vec3 ws_normal, vec4 posrange, vec4 diffusecol)\n"
    "{\n"
    "\tvec3 diffvec = ws_pos - posrange.xyz;\n"
    "\tfloat veclen = length(diffvec);\n"
    "\tdiffvec /= veclen;\n"
    "#ifdef MIRROR_WIN32_LIGHTING_EQUATION\n"
    "\tfloat atten = veclen < posrange.w ? 1.0 : 0.0;\n"
    "#else\n"
    "\tfloat atten = clamp(1.0 - veclen / posrange.w, 0.0, 1.0);\n"
    "#endif\n"
    "\tfloat dotresult = max(0.0, dot(ws_normal, diffvec));\n"
    "\treturn dotresult * atten * diffusecol;\n"
    "}\n"
    "vec4 DoLighting(vec4 vertexcolour, vec4 objectspacepos, vec3 objectspacenormal)\n"
    "{\n"
    "\tvec3 ws_normal = (qm_Matrices[MATRIX_WORLD] * vec4(objectspacenormal, 0.0)).xyz;\n"
    "\tws_normal = -normalize(ws_normal);\n"
    "\tvec3 ws_pos = (qm_Matrices[MATRIX_WORLD] * objectspacepos).xyz;\n"
    "\tvec4 accumcol = vec4(0.0, 0.0, 0.0, 0.0);\n"
    "\tfor (int i = 0; i < MAX_VS_LIGHTS; i++)\n"
    "\t{\n"
    "\t\taccumcol += DoDirLight(ws_normal, u_LightEnv.m_dirLights_dir[i], u_LightEnv.m_dirLights_diffusecol[i]);\n"
    "\t}\n"
    "\tfor (int i = 0; i < MAX_VS_LIGHTS; i++)\n"
    "\t{\n"
    "\t\taccumcol += DoPointLight(ws_pos, ws_normal, u_LightEnv.m_pointLights_posrange[i], "
    "u_LightEnv.m_pointLights_diffusecol[i]);\n"
    "\t}\n"
    "\taccumcol *= vertexcolour;\n"
    "\taccumcol += u_LightEnv.ambientcol;\n"
    "\taccumcol = min(vec4(1.0, 1.0, 1.0, 1.0), accumcol);\n"
    "\taccumcol.a = vertexcolour.a;\n"
    "\treturn accumcol;\n"
    "}\n";

// The alpha test also discards a fragment whose alpha equals the reference value, so a reference
// of 0 removes fully transparent ones. Fog is clamped here, after interpolation between the
// vertices, and blends only the colour; alpha passes through unchanged. Without their defines both
// helpers still exist but do nothing, so bodies can call them unconditionally.
static const char FRAGMENT_COMMON[] =
    "uniform sampler2D qm_BaseTexture;\n"
    "uniform bool qm_PS_FogEnabled;\n"
    "uniform vec4 qm_FogColour;\n"
    "uniform bool qm_AlphaTestEnabled;\n"
    "uniform float qm_AlphaRefValue;\n"
    "void DoAlphaTest(vec4 SrcColour)\n"
    "{\n"
    "#ifdef USE_ALPHATEST\n"
    "\tif (SrcColour.a <= qm_AlphaRefValue)\n"
    "\t{\n"
    "\t\tdiscard;\n"
    "\t}\n"
    "#endif\n"
    "}\n"
    "vec4 DoFog(vec4 SrcColour, float fogval)\n"
    "{\n"
    "#ifdef USE_FOG\n"
    "\tvec4 retCol;\n"
    "\tretCol.rgb = mix(SrcColour.rgb, qm_FogColour.rgb, clamp(fogval, 0.0, 1.0));\n"
    "\tretCol.a = SrcColour.a;\n"
    "\treturn retCol;\n"
    "#else\n"
    "\treturn SrcColour;\n"
    "#endif\n"
    "}\n";

// Leaves main() open: a body that uses it must declare its attributes before it, then write
// v_vColour and v_vTexcoord and add the closing brace. It expects in_Position as a vec3 and gives
// the rest of main() the variable objectspacepos.
#define DEFAULT_VERTEX_HEAD                                                                                            \
    "varying vec2 v_vTexcoord;\n"                                                                                      \
    "varying vec4 v_vColour;\n"                                                                                        \
    "varying float v_fFog;\n"                                                                                          \
    "void main()\n"                                                                                                    \
    "{\n"                                                                                                              \
    "\tvec4 objectspacepos = vec4(in_Position, 1.0);\n"                                                               \
    "\tv_fFog = CalcFogFactor(objectspacepos);\n"                                                                      \
    "\tvec4 pos = qm_Matrices[MATRIX_WORLD_VIEW_PROJECTION] * objectspacepos;\n"                                       \
    "\tgl_Position = pos;\n"                                                                                           \
    "\tgl_PointSize = 1.0;\n"

static const char TEXTURED_VERTEX[] = "attribute vec3 in_Position;\n"
                                      "attribute vec2 in_TextureCoord;\n"
                                      "attribute vec4 in_Colour;\n" DEFAULT_VERTEX_HEAD
                                      "\tv_vColour = in_Colour;\n"
                                      "\tv_vTexcoord = in_TextureCoord;\n"
                                      "}\n";

// Outputs the same varyings as the textured vertex text, so it can be paired with the same
// fragment text. The lighting is worked out per vertex and reaches the fragment stage as an
// ordinary vertex colour.
static const char LIT_VERTEX[] = "attribute vec3 in_Position;\n"
                                 "attribute vec3 in_Normal;\n"
                                 "attribute vec2 in_TextureCoord;\n"
                                 "attribute vec4 in_Colour;\n" DEFAULT_VERTEX_HEAD
                                 "\tv_vColour = DoLighting(in_Colour, objectspacepos, in_Normal);\n"
                                 "\tv_vTexcoord = in_TextureCoord;\n"
                                 "}\n";

// Spells out its own main() because the shared head would declare a texture coordinate varying,
// for which this vertex format has no attribute.
static const char COLOUR_VERTEX[] = "attribute vec3 in_Position;\n"
                                    "attribute vec4 in_Colour;\n"
                                    "varying vec4 v_vColour;\n"
                                    "varying float v_fFog;\n"
                                    "void main()\n"
                                    "{\n"
                                    "\tvec4 objectspacepos = vec4(in_Position, 1.0);\n"
                                    "\tv_fFog = CalcFogFactor(objectspacepos);\n"
                                    "\tvec4 pos = qm_Matrices[MATRIX_WORLD_VIEW_PROJECTION] * objectspacepos;\n"
                                    "\tgl_Position = pos;\n"
                                    "\tgl_PointSize = 1.0;\n"
                                    "\tv_vColour = in_Colour;\n"
                                    "}\n";

// The alpha test sees the texel alpha multiplied by the vertex alpha, so fading a sprite through
// its vertex colour can push it below the reference value. The varyings must match those of the
// vertex text by name and type.
static const char TEXTURED_FRAGMENT[] = "varying HIGHPREC vec2 v_vTexcoord;\n"
                                        "varying vec4 v_vColour;\n"
                                        "varying float v_fFog;\n"
                                        "void main()\n"
                                        "{\n"
                                        "\tLOWPREC vec4 texelColour = texture2D( qm_BaseTexture, v_vTexcoord );\n"
                                        "\tvec4 combinedColour = v_vColour * texelColour;\n"
                                        "\tDoAlphaTest(combinedColour);\n"
                                        "\tcombinedColour = DoFog(combinedColour, v_fFog);\n"
                                        "\tgl_FragColor = combinedColour;\n"
                                        "}\n";

static const char COLOUR_FRAGMENT[] = "varying vec4 v_vColour;\n"
                                      "varying float v_fFog;\n"
                                      "void main()\n"
                                      "{\n"
                                      "\tLOWPREC vec4 combinedColour = v_vColour;\n"
                                      "\tDoAlphaTest(combinedColour);\n"
                                      "\tcombinedColour = DoFog(combinedColour, v_fFog);\n"
                                      "\tgl_FragColor = combinedColour;\n"
                                      "}\n";

// The order of the pieces matters: the defines must stand after the #version line of the prefix,
// yet before the common text, whose #ifdef and #ifndef lines test them. The body comes last since
// it calls helpers from the common text.
char* DefaultShader_BuildSource(int32_t flags, const char* prefix, const char* common, const char* body,
    bool withLights)
{
    char lights[48] = "";
    // The two class bits give 1, 2, 4 or 8 slots per light type: flags 13 (binary 1101) means fog,
    // no alpha test and class 3, so 1 << 3 = 8. When this line is left out, the vertex common text
    // falls back to 8 by itself.
    if (withLights)
        std::snprintf(lights, sizeof lights, "#define MAX_VS_LIGHTS %d\n", 1 << ((flags >> 2) & 3));
    const char* fog = (flags & 1) ? "#define USE_FOG\n" : "";
    const char* alpha = (flags & 2) ? "#define USE_ALPHATEST\n" : "";
    // Must add up the same pieces that the snprintf below joins, plus one byte for the terminator.
    // A piece added there but not here would cut off the end of the body.
    size_t size = std::strlen(prefix) + std::strlen(fog) + std::strlen(alpha) + std::strlen(lights)
                  + std::strlen(common) + std::strlen(body) + 1;
    char* text = static_cast<char*>(MemoryManager::Alloc(size, __FILE__, __LINE__, false));
    std::snprintf(text, size, "%s%s%s%s%s%s", prefix, fog, alpha, lights, common, body);
    return text;
}

// Fills the table by using each index as the flags value, so table[3] has both fog and alpha test.
// The table must have room for 16 ids with lights and 4 without.
void DefaultShader_BuildFamily(int32_t* table, const char* vertexBody, const char* fragmentBody, bool withLights)
{
    // The first id stands for the whole family: once it is set, another call leaves the table
    // alone and makes no duplicate programs.
    if (table[0] != -1)
        return;
    int32_t count = withLights ? 16 : 4;
    for (int32_t i = 0; i < count; i++) {
        char* vertex = DefaultShader_BuildSource(i, VERTEX_PREFIX, VERTEX_COMMON, vertexBody, withLights);
        // The fragment source gets the light define too, though its common text does not use it;
        // the four light classes of a lit program differ in the vertex stage alone.
        char* fragment = DefaultShader_BuildSource(i, FRAGMENT_PREFIX, FRAGMENT_COMMON, fragmentBody, withLights);
        table[i] = ShaderManager_CreateProgram(vertex, fragment, nullptr, 0, nullptr);
        // BuildSource gives a new block for each stage, and this loop owns both, so they are
        // released on every pass whether or not the program was made.
        MemoryManager::Free(vertex);
        MemoryManager::Free(fragment);
    }
}

// A file's whole text from the save area, else the bundle, as a new terminated block; null when missing.
static char* DefaultShader_ReadFile(const char* name)
{
    int64_t length = 0;
    // A null name is treated like a missing file.
    uint8_t* bytes = name ? SaveOrBundle_Read(name, &length) : nullptr;
    if (!bytes)
        return nullptr;
    // One byte more than the file for the terminator, because the source is later measured and
    // joined with string functions. For the same reason a zero byte inside the file would end the
    // text there.
    char* text = static_cast<char*>(MemoryManager::Alloc(size_t(length) + 1, __FILE__, __LINE__, false));
    std::memcpy(text, bytes, size_t(length));
    text[length] = '\0';
    MemoryManager::Free(bytes);
    return text;
}

int32_t ShaderManager_CreateProgramFromFiles(const char* vertexFile, const char* fragmentFile)
{
    char* vertexBody = DefaultShader_ReadFile(vertexFile);
    // The second file is read only if the first was found, since no program can be made without
    // both.
    char* fragmentBody = vertexBody ? DefaultShader_ReadFile(fragmentFile) : nullptr;
    int32_t index = -1;
    if (vertexBody && fragmentBody) {
        // Flags 0 leaves USE_FOG and USE_ALPHATEST undefined, so in these programs CalcFogFactor
        // returns 0.0, DoFog returns its input and DoAlphaTest does nothing. The file itself needs
        // no #version line and can use the matrices and helpers of the common text.
        char* vertex = DefaultShader_BuildSource(0, VERTEX_PREFIX, VERTEX_COMMON, vertexBody, false);
        char* fragment = DefaultShader_BuildSource(0, FRAGMENT_PREFIX, FRAGMENT_COMMON, fragmentBody, false);
        index = ShaderManager_CreateProgram(vertex, fragment, nullptr, 0, nullptr);
        MemoryManager::Free(vertex);
        MemoryManager::Free(fragment);
    }
    // Reached on success and failure alike, so the file texts do not outlive the call.
    MemoryManager::Free(vertexBody);
    MemoryManager::Free(fragmentBody);
    return index;
}

void DefaultShaders_Create()
{
    // The textured and textured 3-D families are built from the same texts but as separate
    // programs, so each has ids of its own.
    DefaultShader_BuildFamily(g_DefaultShaders.textured, TEXTURED_VERTEX, TEXTURED_FRAGMENT, false);
    DefaultShader_BuildFamily(g_DefaultShaders.textured3D, TEXTURED_VERTEX, TEXTURED_FRAGMENT, false);
    DefaultShader_BuildFamily(g_DefaultShaders.lit, LIT_VERTEX, TEXTURED_FRAGMENT, true);
    DefaultShader_BuildFamily(g_DefaultShaders.colour, COLOUR_VERTEX, COLOUR_FRAGMENT, false);
}

// Only forgets the ids; no program is deleted here. The next DefaultShaders_Create then finds -1
// in every first entry and builds all families again.
void Graphics_ResetDefaultShaderIds()
{
    // The lit table has its own loop below because this one covers four entries per table.
    for (int32_t* table : {g_DefaultShaders.textured, g_DefaultShaders.textured3D, g_DefaultShaders.colour})
        for (int32_t i = 0; i < 4; i++)
            table[i] = -1;
    for (int32_t& id : g_DefaultShaders.lit)
        id = -1;
}
