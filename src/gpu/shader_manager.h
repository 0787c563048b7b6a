// The shader manager: linked GL programs with their attribute, sampler and uniform tables, the
// requested and pending program, and the one-call uniform uploads.
#pragma once
#include <cstdint>

enum BuiltinUniform : int32_t {
    BU_MATRICES,
    BU_BASE_TEXTURE,
    BU_LIGHTING_ENABLED,
    BU_VS_FOG_ENABLED,
    BU_FOG_START,
    BU_RCP_FOG_RANGE,
    BU_PS_FOG_ENABLED,
    BU_FOG_COLOUR,
    BU_ALPHA_TEST_ENABLED,
    BU_ALPHA_REF,
    BU_AMBIENT,
    BU_DIR_LIGHTS_DIR,
    BU_DIR_LIGHTS_COLOUR,
    BU_POINT_LIGHTS_POSRANGE,
    BU_POINT_LIGHTS_COLOUR,
    BU_COUNT,
};

struct ShaderSampler {
    char* name;
    int32_t location;
    int32_t unit;
};

struct ShaderUniform {
    char* name;
    int32_t location;
    uint32_t glType;
    int32_t components; // 1..4
    int32_t columns;    // 1 for scalars and vectors
    int32_t floats;     // columns × components
    int32_t size;       // array size
};

struct ShaderProgram {
    int32_t vertexShader;   // 0 until created, -1 once deleted
    int32_t fragmentShader;
    int32_t program;        // -1 once deleted: lost, to be relinked
    char* vertexSource;
    char* fragmentSource;
    ShaderSampler* samplers;
    int32_t samplerCount;
    int32_t attrPosition, attrNormal, attrTexcoord, attrColour;
    char** attrNames;       // owned copies of the shader's attribute list
    int32_t* attrLocations; // bound to their list positions before linking
    int32_t* attrUsages;
    int32_t* attrUsageIndices;
    int32_t attrCount;
    int32_t uniforms[BU_COUNT];
    ShaderUniform* uniformTable;
    int32_t uniformCount;
    int32_t matrixStamp;    // the matrix generation of the last "qm_Matrices" upload; -1 initially
};

struct ShaderManager {
    ShaderProgram** programs;
    int32_t count;
    int32_t requested;  // the program drawing uses, -1 none
    int32_t pending;
    bool dirty;         // pending differs from requested
    uint32_t bound;     // GL program bound, 0 none
};

extern ShaderManager g_ShaderManager;

// Uploads made, for tests and the debug overlay.
struct UniformCalls {
    int64_t uploads;
    int32_t lastCount;      // vectors or matrices of the last upload
    int32_t lastWidth;      // components or columns of the last upload
    int64_t programBinds;
    int64_t matrixUploads;  // "qm_Matrices" uploads of the program choice
};

extern UniformCalls g_UniformCalls;

// -1 on failure; with errorOut the failure's text (the GL info log) is stored there (owned, freed by the caller).
int32_t ShaderManager_CreateProgram(const char* vertexSource, const char* fragmentSource, char** errorOut,
    int32_t attributeCount, const char* const* attributeNames);
ShaderProgram* ShaderManager_Get(int32_t index);
void ShaderManager_SetPending(int32_t index);
void ShaderManager_ApplyPending();
void ShaderManager_UseProgram(uint32_t glProgram);
void ShaderManager_ReleaseGL();
void ShaderManager_Restore();
void ShaderManager_Shutdown();
bool ShaderManager_RelinkProgram(int32_t index);
void ShaderManager_SetTextureStage(int32_t stage, struct GLTexture* texture);
// The bound program and every program's uploaded matrices are no longer known (GL was used around
// the manager, or the transforms started again).
void ShaderManager_ForgetBound();

void GLUniform_SetFloatVec(int32_t location, int32_t components, int32_t count, const float* data);
void GLUniform_SetIntVec(int32_t location, int32_t components, int32_t count, const int32_t* data);
void GLUniform_SetMatrix(int32_t location, int32_t columns, int32_t count, const float* data);
void GL_SetVersion(int32_t major, int32_t minor);
