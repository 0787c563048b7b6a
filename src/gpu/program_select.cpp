// Program choice for each batch: the game's current shader or a default program by vertex layout,
// fog, alpha test and lights, fed the values a fixed-function pipeline would have used.
#include "gpu/batch.h"

#include "gpu/gl_api.h"

#include "gpu/default_shaders.h"
#include "gpu/graphics.h"
#include "gpu/lights.h"
#include "gpu/shader_manager.h"
#include "gpu/vertex_format.h"

// Picks and binds a shader program for a vertex layout, sends its fog, alpha-test and light
// values, and enables the attribute arrays it reads. Graphics_SelectProgram is the way in: it
// clears the wanted set, lets Graphics_ChooseProgram bind a program and note locations, then
// changes GL where the wanted and enabled sets differ. Graphics_DisableAttribArrays has to follow
// the draw, because the next selection resets the list of locations past the kept ones without
// disabling them.
constexpr int32_t MAX_ENABLED_ATTRIBUTES = 40;
// One bit per location in the 64-bit masks below, so a larger number needs wider masks.
constexpr int32_t KEPT_LOCATIONS = 64;

// The arrays a batch feeds stay enabled in GL until a batch no longer feeds them: every change of the
// enabled set makes the driver set up its vertex input anew, and runs of batches feed the same arrays.
// Locations past the kept ones are enabled for one draw only.
struct EnabledAttributes {
    // Has to match GL exactly, since Graphics_ApplyAttributes skips locations that look unchanged.
    // Enabling or disabling a kept location elsewhere would break that.
    uint64_t inGL;    // kept locations enabled in GL
    uint64_t wanted;  // kept locations the batch being drawn feeds
    int32_t locations[MAX_ENABLED_ATTRIBUTES]; // the others, disabled after the draw
    int32_t count;
};

static EnabledAttributes s_Enabled;

// Both tables are indexed by the number of lights, 0 to 8. The first picks a group of lit
// programs, the second gives that group's light slots: 3 lights use class 2 with 4 slots, and 0
// lights share the one-light class.
static const int32_t s_LightClass[9] = {0, 0, 1, 2, 2, 3, 3, 3, 3};
static const int32_t s_ShaderLightCount[9] = {1, 1, 2, 4, 4, 8, 8, 8, 8};

// Reduces a layout to bits: 1 position, 2 colour, 4 texture coordinate, 8 normal. Two layouts with
// the same bits get the same default program.
static uint32_t Graphics_AttributeMask(VertexFormatId layout, const VertexFormat* format)
{
    if (layout == VERTEX_LAYOUT_COLOUR)
        return 3;
    if (layout == VERTEX_LAYOUT_TEXTURED)
        return 7;
    if (layout == VERTEX_LAYOUT_3D)
        return 15;
    if (format == nullptr)
        return 0;
    // Indexed by element usage. Usages 3 and 4 map to 8 and 4, so the bits do not follow the usage
    // order.
    static const uint32_t usageBits[5] = {0, 1, 2, 8, 4};
    uint32_t mask = 0;
    for (int32_t i = 0; i < format->elementCount; i++) {
        int32_t usage = format->elements[i].usage;
        // Other usages add nothing, and a repeated usage sets the same bit again.
        mask |= usage >= 1 && usage <= 4 ? usageBits[usage] : 0;
    }
    return mask;
}

// A kept location is just noted here and reaches GL in Graphics_ApplyAttributes; a higher one is
// enabled at once and listed for disabling after the draw. Negative locations, and higher ones
// once the list is full, are ignored.
static void Graphics_EnableAttribute(int32_t location)
{
    if (location >= 0 && location < KEPT_LOCATIONS) {
        s_Enabled.wanted |= uint64_t(1) << location;
        return;
    }
    if (location < 0 || s_Enabled.count == MAX_ENABLED_ATTRIBUTES)
        return;
    glEnableVertexAttribArray(GLuint(location));
    s_Enabled.locations[s_Enabled.count++] = location;
}

// Enables and disables the kept locations so that GL has exactly those `wanted` enabled.
static void Graphics_ApplyAttributes(uint64_t wanted)
{
    // The exclusive or leaves the locations that differ. From 0111 to 1011 it is 1100, so location
    // 2 is disabled and 3 enabled; equal sets make no GL call.
    uint64_t change = s_Enabled.inGL ^ wanted;
    for (int32_t location = 0; change != 0; location++, change >>= 1) {
        if (!(change & 1))
            continue;
        if (wanted & (uint64_t(1) << location))
            glEnableVertexAttribArray(GLuint(location));
        else
            glDisableVertexAttribArray(GLuint(location));
    }
    s_Enabled.inGL = wanted;
}

// Treats a program without a positive GL name as missing, so callers need one null test.
static ShaderProgram* Graphics_DefaultProgram(int32_t id)
{
    ShaderProgram* p = ShaderManager_Get(id);
    return p != nullptr && p->program > 0 ? p : nullptr;
}

static ShaderProgram* Graphics_ChooseProgram(VertexFormatId layout)
{
    // Built-in layouts have no format here and reach the attribute choice by mask at the end.
    const VertexFormat* format = (layout & VERTEX_FORMAT_USER) ? VertexFormat_Find(layout) : nullptr;
    uint32_t mask = Graphics_AttributeMask(layout, format);
    const GLStateMirror& m = g_GLMirror;
    // Index into each group of four default programs: fog adds 1, alpha test adds 2.
    int32_t variant = (m.fog ? 1 : 0) + (m.alphaTest ? 2 : 0);
    ShaderProgram* program = nullptr;
    int32_t lightCount = -1;
    Shader* current = g_ShaderSelection.current;
    ShaderProgram* own = current != nullptr ? ShaderManager_Get(current->program) : nullptr;
    // The current shader wins over the defaults. If it has no usable program, the batch falls back
    // to a default one.
    if (own != nullptr && own->program > 0) {
        program = own;
        ShaderManager_UseProgram(uint32_t(program->program)); // the manager's own bind; kept when it is bound
    } else {
        // Stays -1 for a mask that fits no default, such as 5, which has position and texture
        // coordinate but no colour.
        int32_t id = -1;
        if (mask == 15 && m.lighting) {
            // Limits the count to the nine entries of the light tables.
            int32_t n = g_LightEnv.lightCount < 0 ? 0 : g_LightEnv.lightCount > 8 ? 8 : g_LightEnv.lightCount;
            // Fog with 3 lights picks 1 + 4 * 2 = 9.
            id = g_DefaultShaders.lit[variant + 4 * s_LightClass[n]];
            lightCount = s_ShaderLightCount[n];
        } else if (mask == 15) {
            id = g_DefaultShaders.textured3D[variant];
        } else if (mask == 7) {
            id = g_DefaultShaders.textured[variant];
        } else if (mask == 3) {
            id = g_DefaultShaders.colour[variant];
        }
        program = Graphics_DefaultProgram(id);
        if (program == nullptr)
            return nullptr;
        // The glUniform calls act on the bound program, so binding comes before the uploads below.
        ShaderManager_UseProgram(uint32_t(program->program));
        Graphics_UploadMatricesIfStale(program);
    }
    if (m.fog)
        Graphics_SetFogUniforms(program);
    if (m.alphaTest)
        Graphics_SetAlphaTestUniforms(program);
    // Still -1 unless a lit default was chosen, so other programs get no light values.
    if (lightCount > 0)
        Graphics_SetLightUniforms(program, lightCount);

    if (format != nullptr && program->attrCount > 0) {
        if (program->attrUsages != nullptr) {
            // Pairs program inputs with format elements by usage and usage index, so their order
            // may differ. An input without a match is not enabled.
            for (int32_t a = 0; a < program->attrCount; a++) {
                if (program->attrLocations[a] < 0)
                    continue;
                for (int32_t e = 0; e < format->elementCount; e++) {
                    if (format->elements[e].usage == program->attrUsages[a] && format->glTable != nullptr
                        && format->glTable[e].usageIndex == program->attrUsageIndices[a]) {
                        Graphics_EnableAttribute(program->attrLocations[a]);
                        break;
                    }
                }
            }
        } else {
            // Without usages the two lists are paired by position, as far as the shorter one goes.
            int32_t k = program->attrCount < format->elementCount ? program->attrCount : format->elementCount;
            for (int32_t a = 0; a < k; a++)
                Graphics_EnableAttribute(program->attrLocations[a]);
        }
        return program;
    }
    // Reached by built-in layouts and by programs without an attribute list. An input the program
    // lacks may be -1, which Graphics_EnableAttribute ignores.
    if (mask & 1)
        Graphics_EnableAttribute(program->attrPosition);
    if (mask & 8)
        Graphics_EnableAttribute(program->attrNormal);
    if (mask & 2)
        Graphics_EnableAttribute(program->attrColour);
    if (mask & 4)
        Graphics_EnableAttribute(program->attrTexcoord);
    return program;
}

ShaderProgram* Graphics_SelectProgram(VertexFormatId layout)
{
    s_Enabled.count = 0;
    s_Enabled.wanted = 0;
    ShaderProgram* program = Graphics_ChooseProgram(layout);
    // Without a program the enabled arrays stay as they were.
    if (program != nullptr)
        Graphics_ApplyAttributes(s_Enabled.wanted);
    return program;
}

void Graphics_SetFogUniforms(ShaderProgram* p)
{
    const GLStateMirror& m = g_GLMirror;
    int32_t on = m.fog ? 1 : 0;
    if (p->uniforms[BU_VS_FOG_ENABLED] != -1)
        glUniform1i(p->uniforms[BU_VS_FOG_ENABLED], on);
    if (p->uniforms[BU_PS_FOG_ENABLED] != -1)
        glUniform1i(p->uniforms[BU_PS_FOG_ENABLED], on);
    if (p->uniforms[BU_FOG_START] != -1)
        glUniform1f(p->uniforms[BU_FOG_START], m.fogStart);
    float range = m.fogEnd - m.fogStart;
    // An end at or before the start would divide by zero or turn negative, so 1 is sent instead.
    // Fog from 100 to 300 sends 1 / 200 = 0.005.
    if (p->uniforms[BU_RCP_FOG_RANGE] != -1)
        glUniform1f(p->uniforms[BU_RCP_FOG_RANGE], range > 0.0f ? 1.0f / range : 1.0f);
    if (p->uniforms[BU_FOG_COLOUR] != -1)
        glUniform4fv(p->uniforms[BU_FOG_COLOUR], 1, m.fogColour);
}

void Graphics_SetAlphaTestUniforms(ShaderProgram* p)
{
    const GLStateMirror& m = g_GLMirror;
    if (p->uniforms[BU_ALPHA_TEST_ENABLED] != -1)
        glUniform1i(p->uniforms[BU_ALPHA_TEST_ENABLED], m.alphaTest ? 1 : 0);
    // Scales the reference from 0..255 to 0..1: 128 becomes about 0.502.
    if (p->uniforms[BU_ALPHA_REF] != -1)
        glUniform1f(p->uniforms[BU_ALPHA_REF], float(double(m.alphaRef) * 0.00392156862745098));
}

void Graphics_UploadMatricesIfStale(ShaderProgram* p)
{
    // Each program remembers the transform generation it last received, so a run of batches under
    // unchanged matrices uploads them once per program.
    if (p->matrixStamp == int32_t(g_Transform.generation))
        return;
    if (p->uniforms[BU_MATRICES] != -1) {
        glUniformMatrix4fv(p->uniforms[BU_MATRICES], MATRIX_COUNT, GL_FALSE, g_Transform.matrices[0].m);
        g_UniformCalls.matrixUploads++;
    }
    // Stamped even when the program has no matrix uniform, so the next call returns at the first
    // test.
    p->matrixStamp = int32_t(g_Transform.generation);
}

// Sorts the enabled lights into a directional and a point list of c slots each and sends both. The
// arrays hold LIGHT_COUNT entries, so c must not exceed that.
void Graphics_SetLightUniforms(ShaderProgram* p, int32_t c)
{
    float dirVector[LIGHT_COUNT][4], dirColour[LIGHT_COUNT][4];
    float pointVector[LIGHT_COUNT][4], pointColour[LIGHT_COUNT][4];
    int32_t dirs = 0, points = 0;
    const LightEnvironment& e = g_LightEnv;
    for (int32_t i = 0; i < LIGHT_COUNT; i++) {
        if (!(e.enabledMask & (1u << i)))
            continue;
        float (*vector)[4] = nullptr;
        float (*colour)[4] = nullptr;
        // Slots are filled in light order without gaps: directional lights 0 and 5 take slots 0
        // and 1, point light 2 takes point slot 0. A light whose list is full, or whose kind is
        // neither 0 nor 1, is skipped.
        if (e.kind[i] == 0 && dirs < c) {
            vector = &dirVector[dirs], colour = &dirColour[dirs++];
        } else if (e.kind[i] == 1 && points < c) {
            vector = &pointVector[points], colour = &pointColour[points++];
        } else {
            continue;
        }
        // The first three components are the direction or position; the fourth is the range for a
        // point light.
        for (int32_t k = 0; k < 3; k++)
            (*vector)[k] = e.vector[i][k];
        (*vector)[3] = e.kind[i] == 0 ? e.vector[i][3] : e.range[i];
        for (int32_t k = 0; k < 4; k++)
            (*colour)[k] = e.colour[i][k];
    }
    // Spare slots get a black colour, with a vector of length 1 and a range of 1 instead of zeros.
    // Without this filling, uninitialised stack values would be sent.
    static const float EMPTY_VECTOR[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    for (; dirs < c; dirs++)
        for (int32_t k = 0; k < 4; k++)
            dirVector[dirs][k] = EMPTY_VECTOR[k], dirColour[dirs][k] = 0.0f;
    for (; points < c; points++)
        for (int32_t k = 0; k < 4; k++)
            pointVector[points][k] = EMPTY_VECTOR[k], pointColour[points][k] = 0.0f;
    GLUniform_SetFloatVec(p->uniforms[BU_AMBIENT], 4, 1, e.ambient);
    GLUniform_SetFloatVec(p->uniforms[BU_DIR_LIGHTS_DIR], 4, c, &dirVector[0][0]);
    GLUniform_SetFloatVec(p->uniforms[BU_DIR_LIGHTS_COLOUR], 4, c, &dirColour[0][0]);
    GLUniform_SetFloatVec(p->uniforms[BU_POINT_LIGHTS_POSRANGE], 4, c, &pointVector[0][0]);
    GLUniform_SetFloatVec(p->uniforms[BU_POINT_LIGHTS_COLOUR], 4, c, &pointColour[0][0]);
}

// Ends a draw: turns off the higher locations and leaves the kept ones enabled for the next batch.
void Graphics_DisableAttribArrays()
{
    for (int32_t i = 0; i < s_Enabled.count; i++)
        glDisableVertexAttribArray(GLuint(s_Enabled.locations[i]));
    s_Enabled.count = 0;
}

// Clears both groups, leaving none of the arrays tracked here enabled; the next selection enables
// what it needs again.
void Graphics_DisableAllAttribArrays()
{
    Graphics_DisableAttribArrays();
    Graphics_ApplyAttributes(0);
}
