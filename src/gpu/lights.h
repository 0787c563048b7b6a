// Lights: the eight-light table that scripts read and script shaders receive, the shader light
// environment of the lit default programs with its counts, and the light builtins.
#pragma once
#include <cstdint>

struct RValue;
class CInstance;

constexpr int32_t LIGHT_COUNT = 8;

struct LightTable {
    float direction[LIGHT_COUNT][4];
    float posRange[LIGHT_COUNT][4];
    float colour[LIGHT_COUNT][4];
    float enable[LIGHT_COUNT];
    int32_t kind[LIGHT_COUNT];  // 0 directional, 1 point
    uint32_t ambient;           // as the script gave it
    bool lighting;
};

struct LightEnvironment {
    float ambient[4];
    float colour[LIGHT_COUNT][4];
    float vector[LIGHT_COUNT][4];
    float range[LIGHT_COUNT];
    int32_t kind[LIGHT_COUNT];
    uint32_t enabledMask;
    int32_t lastEnabled;
    int32_t directionalCount;
    int32_t pointCount;
    int32_t lightCount;
};

extern LightTable g_Lights;
extern LightEnvironment g_LightEnv;

// Both forms at their start values.
void Lights_Reset();
void Lights_SetAmbientColour(uint32_t colour);
void Lights_SetDirectional(int32_t light, uint32_t colour, float x, float y, float z);
void Lights_SetPoint(int32_t light, uint32_t colour, float x, float y, float z, float range);
void Lights_SetEnabled(int32_t light, bool enable);
void Lights_EmptyHook();
// Called whenever a transform matrix is set; nothing to do.
void Lights_OnMatrixChanged();

void F_DrawLightDefineAmbient(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawLightDefineDirection(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawLightDefinePoint(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawLightEnable(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawSetLighting(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawLightGetAmbient(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawLightGet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawGetLighting(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// The light rows, which the GPU-state registration enters last.
void Lights_RegisterFunctions();
