// The light table, the shader light environment and the light builtins.
#include "gpu/lights.h"

#include <cmath>

#include "core/builtin_record.h"
#include "core/rvalue.h"
#include "core/support.h"
#include "gpu/graphics.h"
#include "script/builtin_table.h"
#include "script/runtime_error.h"

// Keeps two records of the same eight lights in step: g_Lights holds what scripts defined and can
// read back, g_LightEnv the unpacked form with its enable mask and counts. A script call that
// defines or enables a light checks the index, writes g_Lights, then hands the same values to a
// Lights_Set function that writes g_LightEnv. The getters read g_Lights alone. Defining a light
// does not switch it on: that is a separate call, and the one that rebuilds the counts.
LightTable g_Lights;
LightEnvironment g_LightEnv;

static const char LIGHT_INDEX_MESSAGE[] = "Light index out of range - must be between 0 and 7 (inclusive)";

// The constructor runs during static initialisation and touches just the two globals above, so it
// does not depend on the order in which other files' globals are set up.
static struct LightsStart {
    LightsStart() { Lights_Reset(); }
} s_LightsStart;

void Lights_Reset()
{
    // Zeroing comes first because it would wipe the few nonzero start values set below. It leaves
    // the lights disabled and of kind 0, directional.
    g_Lights = LightTable{};
    g_Lights.ambient = 0xFFFFFFFFu;
    g_LightEnv = LightEnvironment{};
    g_LightEnv.ambient[3] = 1.0f;
    g_LightEnv.colour[0][0] = 1.0f;
}

static void Lights_Colour(uint32_t colour, float out[4], float scale)
{
    // Red sits in the lowest byte and the top byte is ignored. With a scale of 1/255, 0x4080FF
    // gives red 255 → 1.0, green 128 → about 0.502, blue 64 → about 0.251, and alpha is fixed at
    // 1.
    out[0] = float(colour & 0xFF) * scale;
    out[1] = float((colour >> 8) & 0xFF) * scale;
    out[2] = float((colour >> 16) & 0xFF) * scale;
    out[3] = 1.0f;
}

void Lights_SetAmbientColour(uint32_t colour)
{
    Lights_Colour(colour, g_LightEnv.ambient, 1.0f / 255.0f);
}

void Lights_SetDirectional(int32_t light, uint32_t colour, float x, float y, float z)
{
    // Wraps the index into 0 to 7 so the array writes stay in bounds whatever the caller passes: 9
    // lands on light 1.
    light &= 7;
    Lights_Colour(colour, g_LightEnv.colour[light], 1.0f / 255.0f);
    float* v = g_LightEnv.vector[light];
    // The fourth component is 0 for a direction and 1 for a point's position, the usual
    // homogeneous form, in which a translation moves points but not directions.
    v[0] = x, v[1] = y, v[2] = z, v[3] = 0.0f;
    g_LightEnv.range[light] = 1000000.0f;
    g_LightEnv.kind[light] = 0;
}

void Lights_SetPoint(int32_t light, uint32_t colour, float x, float y, float z, float range)
{
    light &= 7;
    Lights_Colour(colour, g_LightEnv.colour[light], 1.0f / 255.0f);
    float* v = g_LightEnv.vector[light];
    v[0] = x, v[1] = y, v[2] = z, v[3] = 1.0f;
    // Keeps the stored range above zero: 0, a negative number or NaN fails the comparison and
    // becomes 0.001. The script table still holds the range as given.
    g_LightEnv.range[light] = range > 0.0f ? range : 0.001f;
    g_LightEnv.kind[light] = 1;
}

void Lights_SetEnabled(int32_t light, bool enable)
{
    LightEnvironment& e = g_LightEnv;
    uint32_t bit = 1u << (light & 7);
    e.enabledMask = enable ? e.enabledMask | bit : e.enabledMask & ~bit;
    // The counts are rebuilt from the mask and the kinds on each call, not adjusted by one, so
    // enabling a light twice does not count it twice. With no light enabled lastEnabled is 0, the
    // same as with light 0 alone; the mask tells the two apart.
    e.lastEnabled = e.directionalCount = e.pointCount = 0;
    for (int32_t i = 0; i < LIGHT_COUNT; i++) {
        if (!(e.enabledMask & (1u << i)))
            continue;
        e.lastEnabled = i;
        e.directionalCount += e.kind[i] == 0;
        e.pointCount += e.kind[i] == 1;
    }
    // The larger of the two counts, not their sum: with light 0 directional and lights 2 and 5
    // points, the counts are 1 and 2, lightCount is 2 and lastEnabled is 5.
    e.lightCount = e.directionalCount > e.pointCount ? e.directionalCount : e.pointCount;
}

void Lights_EmptyHook() {}
// The light vectors are kept as scripts gave them: a new transform changes none of them.
void Lights_OnMatrixChanged() {}

// Raises the script error itself; callers must still return on false, before the index reaches an
// array.
static bool Lights_CheckIndex(int32_t light)
{
    if (light >= 0 && light < LIGHT_COUNT)
        return true;
    RaiseErrorText(LIGHT_INDEX_MESSAGE);
    return false;
}

void F_DrawLightDefineAmbient(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    g_Lights.ambient = uint32_t(ZyGetInt32(args, 0));
    Lights_SetAmbientColour(g_Lights.ambient);
}

void F_DrawLightDefineDirection(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    int32_t light = ZyGetInt32(args, 0);
    if (!Lights_CheckIndex(light))
        return;
    float dx = ZyGetFloat(args, 1), dy = ZyGetFloat(args, 2), dz = ZyGetFloat(args, 3);
    uint32_t colour = uint32_t(ZyGetInt32(args, 4));
    float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    // A zero direction lights nothing rather than spreading NaN through the shaders.
    float scale = length > 0.0f ? 1.0f / length : 0.0f;
    float nx = dx * scale, ny = dy * scale, nz = dz * scale;
    float* d = g_Lights.direction[light];
    // The table stores the reversed unit vector, the environment the unreversed one. A script
    // direction of (0, 3, 4) has length 5, so the table gets (0, -0.6, -0.8) and the environment
    // (0, 0.6, 0.8).
    d[0] = -nx, d[1] = -ny, d[2] = -nz, d[3] = 1.0f;
    // Clears what an earlier point definition may have left in this slot; the point builtin clears
    // the direction in the same way.
    for (float& v : g_Lights.posRange[light])
        v = 0.0f;
    Lights_Colour(colour, g_Lights.colour[light], 0.003921569f);
    g_Lights.kind[light] = 0;
    Lights_SetDirectional(light, colour, nx, ny, nz);
}

void F_DrawLightDefinePoint(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    int32_t light = ZyGetInt32(args, 0);
    if (!Lights_CheckIndex(light))
        return;
    float x = ZyGetFloat(args, 1), y = ZyGetFloat(args, 2), z = ZyGetFloat(args, 3), range = ZyGetFloat(args, 4);
    uint32_t colour = uint32_t(ZyGetInt32(args, 5));
    for (float& v : g_Lights.direction[light])
        v = 0.0f;
    float* p = g_Lights.posRange[light];
    p[0] = x, p[1] = y, p[2] = z, p[3] = range;
    Lights_Colour(colour, g_Lights.colour[light], 0.003921569f);
    g_Lights.kind[light] = 1;
    Lights_SetPoint(light, colour, x, y, z, range);
}

void F_DrawLightEnable(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    int32_t light = ZyGetInt32(args, 0);
    if (!Lights_CheckIndex(light))
        return;
    bool enable = ZyGetBool(args, 1);
    g_Lights.enable[light] = enable ? 1.0f : 0.0f;
    Lights_SetEnabled(light, enable);
}

void F_DrawSetLighting(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    g_Lights.lighting = ZyGetBool(args, 0);
    GPUState_SetLighting(g_Lights.lighting);
}

void F_DrawLightGetAmbient(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    result.kind = VALUE_REAL;
    result.real = double(g_Lights.ambient);
}

void F_DrawLightGet(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc != 1)
        return RaiseErrorText("draw_light_get() - wrong number of arguments - should take light index");
    int32_t light = ZyGetInt32(args, 0);
    if (light < 0 || light >= LIGHT_COUNT)
        return RaiseErrorText("draw_light_get() - light index out of range");
    // The kind picks which vector is returned. A directional light therefore reads back reversed
    // and normalised with 1 as its fourth value, a point light as its position and range.
    const float* v = g_Lights.kind[light] == 0 ? g_Lights.direction[light] : g_Lights.posRange[light];
    const float* c = g_Lights.colour[light];
    // Packs the floats back with red lowest. A defined light has alpha 1, so the top byte comes
    // back as 0xFF even if the script gave 0: 0x0000FF returns as 0xFF0000FF. A slot that was
    // never defined returns 0.
    uint32_t packed = (uint32_t(int32_t(c[0] * 255.0f)) & 0xFF) | (uint32_t(int32_t(c[1] * 255.0f) << 8) & 0xFF00)
                      | (uint32_t(int32_t(c[2] * 255.0f) << 16) & 0xFF0000) | uint32_t(int32_t(c[3] * 255.0f)) << 24;
    ZyCreateArray(&result, 7, double(g_Lights.enable[light]), double(g_Lights.kind[light]), double(v[0]),
        double(v[1]), double(v[2]), double(v[3]), double(packed));
}

void F_DrawGetLighting(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    result.kind = VALUE_REAL;
    result.real = g_Lights.lighting ? 1.0 : 0.0;
}

void Lights_RegisterFunctions()
{
    Code_Function_Add("draw_light_define_ambient", F_DrawLightDefineAmbient, 1, true);
    Code_Function_Add("draw_light_define_direction", F_DrawLightDefineDirection, 5, true);
    Code_Function_Add("draw_light_define_point", F_DrawLightDefinePoint, 6, true);
    Code_Function_Add("draw_light_enable", F_DrawLightEnable, 2, true);
    Code_Function_Add("draw_set_lighting", F_DrawSetLighting, 1, true);
    Code_Function_Add("draw_light_get_ambient", F_DrawLightGetAmbient, 0, true);
    Code_Function_Add("draw_light_get", F_DrawLightGet, 1, true);
    Code_Function_Add("draw_get_lighting", F_DrawGetLighting, 0, true);
}
