// Shader resources: the table the "SHDR" chunk fills, compiling each through the shader manager,
// selection of the current shader and the uniform setters of the shader builtins.
#pragma once
#include <cstdint>

struct Shader {
    int32_t index;
    const char* name;
    int32_t type;
    const char* sources[8];     // four (vertex, fragment) pairs; pair 2 is compiled
    const uint8_t* blobs[6];
    int32_t blobSizes[4];
    char* error;                // owned; null when compiled and linked
    int32_t attributeCount;
    const char** attributes;    // owned array of texts in the game data
    int32_t program;            // shader-manager index, -1 without a program
    int32_t baseStage;          // unit of "qm_BaseTexture"
    int32_t uMatrices, uLightsDirection, uLightsPosRange, uLightsColour, uAmbientColour, uLightingEnabled;
};

struct ShaderTable {
    Shader** shaders;
    int32_t count;
};

struct ShaderSelection {
    Shader* current;
    Shader* pending;
    bool dirty;
    int32_t baseStage;  // the stage the batch binds its texture to
};

extern ShaderTable g_Shaders;
extern ShaderSelection g_ShaderSelection;

bool Shader_Exists(int32_t index);
int32_t Shader_Find(const char* name);
const char* Shader_GetName(int32_t index);
Shader* Shader_Create(const char* name, uint32_t typeWord, const char* const sources[8], const uint8_t* const blobs[6],
    const int32_t blobSizes[4], int32_t attributeCount, const char* const* attributes);
bool Shader_Load(Shader* shader);
// Frees every record and empties the table; the selection forgets them.
void Shader_FreeAll();

void F_ShaderSet(int32_t index);
void F_ShaderReset();
void Shader_SetPending(Shader* shader);
void Shader_Apply();
// The five transform matrices into "qm_Matrices" of the current shader, when it has one.
void Shader_UploadMatrices();
void Shader_SelectProgram(Shader* shader);

int32_t Shader_GetUniform(Shader* shader, const char* name);
int32_t Shader_GetSamplerIndex(Shader* shader, const char* name);
bool Shader_SetUniformI(int32_t handle, int32_t n, float x, float y, float z, float w);
bool Shader_SetUniformF(int32_t handle, int32_t n, float x, float y, float z, float w);
bool Shader_SetUniformIArray(int32_t handle, int32_t count, const int32_t* values);
bool Shader_SetUniformFArray(int32_t handle, int32_t count, const float* values);
bool Shader_SetUniformMatrix(int32_t handle, int32_t count, const float* matrices);
