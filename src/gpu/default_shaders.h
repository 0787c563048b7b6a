// The 28 default programs: textured, textured 3-D, coloured and lit families in fog, alpha-test and
// light-slot variants, generated from one set of texts.
#pragma once
#include <cstdint>

struct DefaultShaderIds {
    int32_t textured[4];
    int32_t textured3D[4];
    int32_t colour[4];
    int32_t lit[16];
};

extern DefaultShaderIds g_DefaultShaders;

// Bit 0 of flags adds "#define USE_FOG", bit 1 "#define USE_ALPHATEST", with lights bits 2..3 the
// light-slot class. A new block; the caller frees it.
char* DefaultShader_BuildSource(int32_t flags, const char* prefix, const char* common, const char* body,
    bool withLights);
void DefaultShaders_Create();
// A program from two files (each from the save area, else the bundle), each text after the default
// prefix and common text of its stage, appended to the programs; -1 for a missing file or a failed program.
int32_t ShaderManager_CreateProgramFromFiles(const char* vertexFile, const char* fragmentFile);
void DefaultShader_BuildFamily(int32_t* table, const char* vertexBody, const char* fragmentBody, bool withLights);
void Graphics_ResetDefaultShaderIds();
