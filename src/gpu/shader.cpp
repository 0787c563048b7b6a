// The shader table, shader selection and the uniform setters over the current shader's program.
#include "gpu/graphics.h"

#include "gpu/gl_api.h"

#include <cstring>

#include "core/console.h"
#include "core/memory_manager.h"
#include "gpu/batch.h"
#include "gpu/lights.h"
#include "gpu/shader_manager.h"
#include "script/runtime_error.h"

// Holds the table of shaders, tracks which one is selected and sends uniforms to its program.
// Shader_Create adds an entry without a program, and Shader_Load then builds the program and looks
// up its built-in uniforms. Selecting sets the pending shader, and Shader_Apply flushes the batch,
// makes it current and uploads matrices and lights. A uniform handle is an index into the
// program's uniform table, not a GL location. The setters act on the current shader, so it must be
// applied before its uniforms are set.
ShaderTable g_Shaders;
ShaderSelection g_ShaderSelection;

bool Shader_Exists(int32_t index)
{
    return index >= 0 && index < g_Shaders.count && g_Shaders.shaders[index] != nullptr;
}

int32_t Shader_Find(const char* name)
{
    for (int32_t i = 0; i < g_Shaders.count; i++) {
        const Shader* s = g_Shaders.shaders[i];
        // A null name matches nothing, and of two shaders with the same name the one created first
        // is found.
        if (s != nullptr && s->name != nullptr && name != nullptr && std::strcmp(s->name, name) == 0)
            return i;
    }
    return -1;
}

const char* Shader_GetName(int32_t index)
{
    return Shader_Exists(index) && g_Shaders.shaders[index]->name != nullptr ? g_Shaders.shaders[index]->name
                                                                              : "<undefined>";
}

Shader* Shader_Create(const char* name, uint32_t typeWord, const char* const sources[8], const uint8_t* const blobs[6],
    const int32_t blobSizes[4], int32_t attributeCount, const char* const* attributes)
{
    auto* s = static_cast<Shader*>(MemoryManager::Alloc(sizeof(Shader), __FILE__, __LINE__, true));
    s->index = -1;
    s->type = 1;
    // Sources, blobs and the name are kept as pointers, not copies, so the caller's data must
    // outlive the shader; Shader_FreeAll does not free them. The attribute list is a new array,
    // but its strings are still the caller's.
    for (int32_t i = 0; i < 8; i++)
        s->sources[i] = sources[i];
    for (int32_t i = 0; i < 6; i++)
        s->blobs[i] = blobs[i];
    for (int32_t i = 0; i < 4; i++)
        s->blobSizes[i] = blobSizes[i];
    s->program = -1;
    // A shader that does not link draws through the default programs, which sample unit 0.
    s->baseStage = 0;
    s->uMatrices = s->uLightsDirection = s->uLightsPosRange = s->uLightsColour = s->uAmbientColour =
        s->uLightingEnabled = -1;
    if (attributeCount > 0) {
        s->attributes = static_cast<const char**>(
            MemoryManager::Alloc(sizeof(const char*) * size_t(attributeCount), __FILE__, __LINE__, true));
        for (int32_t i = 0; i < attributeCount; i++)
            s->attributes[i] = attributes[i];
        s->attributeCount = attributeCount;
    }
    ShaderTable& t = g_Shaders;
    // The table grows by one pointer per shader and may move, so hold on to an index or a Shader
    // pointer, not to a place in the table. With 3 shaders present the new one gets index 3.
    t.shaders = static_cast<Shader**>(t.shaders != nullptr
            ? MemoryManager::ReAlloc(t.shaders, sizeof(Shader*) * size_t(t.count + 1), __FILE__, __LINE__)
            : MemoryManager::Alloc(sizeof(Shader*), __FILE__, __LINE__, true));
    t.shaders[t.count] = s;
    s->index = t.count++;
    s->name = name;
    // Drops the top bit of the word: 0x80000001 is stored as 1.
    s->type = int32_t(typeWord & 0x7FFFFFFFu);
    return s;
}

bool Shader_Load(Shader* s)
{
    s->program = ShaderManager_CreateProgram(s->sources[2], s->sources[3], &s->error, s->attributeCount, s->attributes);
    // On failure the values from Shader_Create stand: base stage 0 and handles of -1, which the
    // uploads skip.
    if (s->program == -1)
        return false;
    // The lookups go through s->program, so they have to follow its creation. A built-in uniform
    // the program lacks gives -1 and is skipped later.
    s->baseStage = Shader_GetSamplerIndex(s, "qm_BaseTexture");
    s->uMatrices = Shader_GetUniform(s, "qm_Matrices");
    s->uLightsDirection = Shader_GetUniform(s, "qm_Lights_Direction");
    s->uLightsPosRange = Shader_GetUniform(s, "qm_Lights_PosRange");
    s->uLightsColour = Shader_GetUniform(s, "qm_Lights_Colour");
    s->uAmbientColour = Shader_GetUniform(s, "qm_AmbientColour");
    s->uLightingEnabled = Shader_GetUniform(s, "qm_LightingEnabled");
    return true;
}

void Shader_FreeAll()
{
    for (int32_t i = 0; i < g_Shaders.count; i++) {
        Shader* s = g_Shaders.shaders[i];
        if (s == nullptr)
            continue;
        MemoryManager::Free(s->error);
        MemoryManager::Free(s->attributes);
        MemoryManager::Free(s);
    }
    MemoryManager::Free(g_Shaders.shaders);
    g_Shaders = ShaderTable{};
    // Both selection pointers may refer to shaders just freed, so they are cleared with the table.
    g_ShaderSelection = ShaderSelection{};
}

void Shader_SelectProgram(Shader* s)
{
    ShaderManager_SetPending(s != nullptr ? s->program : -1);
}

static void Shader_Select(Shader* s)
{
    ShaderSelection& sel = g_ShaderSelection;
    if (s != sel.pending) {
        // Going back to the current shader while another is pending cancels the change without a
        // flush. With A current and B pending, selecting A clears dirty and returns; selecting B
        // again finds dirty still set and applies it.
        sel.dirty = s != sel.current;
        sel.pending = s;
        if (s == sel.current)
            return;
    } else if (!sel.dirty) {
        return;
    }
    Shader_Apply();
}

void F_ShaderSet(int32_t index)
{
    if (index == -1)
        return Shader_Select(nullptr);
    if (index < 0 || index >= g_Shaders.count)
        return RaiseErrorText("Illegal shader handle");
    Shader_Select(g_Shaders.shaders[index]);
}

void F_ShaderReset()
{
    // The batch is flushed here as well because Shader_Select may return early without reaching
    // the flush in Shader_Apply.
    Graphics_FlushBecause(FLUSH_STATE);
    Shader_Select(nullptr);
}

void Shader_SetPending(Shader* s)
{
    ShaderSelection& sel = g_ShaderSelection;
    // Records the choice without flushing or uploading; it takes effect when Shader_Apply runs.
    sel.dirty = s != sel.current;
    sel.pending = s;
}

static ShaderProgram* Shader_CurrentProgram()
{
    Shader* s = g_ShaderSelection.current;
    return s != nullptr ? ShaderManager_Get(s->program) : nullptr;
}

static const ShaderUniform* Shader_Uniform(ShaderProgram* p, int32_t handle)
{
    // Turns a handle into its table entry, or null for a missing program, -1 or an index past the
    // end, so callers need only one test.
    return p != nullptr && handle >= 0 && handle < p->uniformCount ? &p->uniformTable[handle] : nullptr;
}

void Shader_UploadMatrices()
{
    Shader* s = g_ShaderSelection.current;
    ShaderProgram* p = Shader_CurrentProgram();
    if (s == nullptr || p == nullptr || p->program <= 0)
        return;
    if (const ShaderUniform* u = Shader_Uniform(p, s->uMatrices)) {
        // glUniform calls write to the program in use, so it is bound first. The upload sends
        // MATRIX_COUNT matrices in one go, which relies on them lying next to each other in
        // g_Transform.
        ShaderManager_UseProgram(uint32_t(p->program));
        glUniformMatrix4fv(u->location, MATRIX_COUNT, GL_FALSE, g_Transform.matrices[0].m);
    }
}

void Shader_Apply()
{
    ShaderSelection& sel = g_ShaderSelection;
    // The flush comes before current changes, so geometry already queued is drawn with the former
    // shader.
    Graphics_FlushBecause(FLUSH_STATE);
    sel.dirty = false;
    sel.current = sel.pending;
    Shader_SelectProgram(sel.current);
    if (sel.current == nullptr) {
        sel.baseStage = 0;
        return;
    }
    Shader* s = sel.current;
    ShaderProgram* p = ShaderManager_Get(s->program);
    sel.baseStage = s->baseStage;
    // A shader without a linked program still becomes current, but receives no uploads.
    if (p == nullptr || p->program <= 0)
        return;
    // The uploads go to the shader's own program, whichever the batch has bound.
    ShaderManager_UseProgram(uint32_t(p->program));
    Shader_UploadMatrices();
    if (const ShaderUniform* u = Shader_Uniform(p, s->uAmbientColour)) {
        // Red is in the low byte and alpha in the high one: 0xFF804020 gives about 0.125, 0.251,
        // 0.502 and 1.
        uint32_t a = g_Lights.ambient;
        const float ambient[4] = {float(a & 0xFF) / 255.0f, float((a >> 8) & 0xFF) / 255.0f,
            float((a >> 16) & 0xFF) / 255.0f, float(a >> 24) / 255.0f};
        glUniform4fv(u->location, 1, ambient);
    }
    if (const ShaderUniform* u = Shader_Uniform(p, s->uLightsDirection))
        glUniform4fv(u->location, LIGHT_COUNT, &g_Lights.direction[0][0]);
    if (const ShaderUniform* u = Shader_Uniform(p, s->uLightsColour)) {
        // Colours are multiplied by the enable value, so a light with 0 there reaches the shader
        // as black with zero alpha.
        float colours[LIGHT_COUNT][4];
        for (int32_t i = 0; i < LIGHT_COUNT; i++)
            for (int32_t c = 0; c < 4; c++)
                colours[i][c] = g_Lights.colour[i][c] * g_Lights.enable[i];
        glUniform4fv(u->location, LIGHT_COUNT, &colours[0][0]);
    }
    if (const ShaderUniform* u = Shader_Uniform(p, s->uLightsPosRange))
        glUniform4fv(u->location, LIGHT_COUNT, &g_Lights.posRange[0][0]);
    if (const ShaderUniform* u = Shader_Uniform(p, s->uLightingEnabled))
        glUniform1i(u->location, g_Lights.lighting ? 1 : 0);
}

int32_t Shader_GetUniform(Shader* s, const char* name)
{
    ShaderProgram* p = s != nullptr ? ShaderManager_Get(s->program) : nullptr;
    if (p == nullptr || p->uniformTable == nullptr || p->program <= 0 || !g_Graphics.ready)
        return -1;
    GLint location = glGetUniformLocation(GLuint(p->program), name);
    if (location == -1)
        return -1;
    // Converts the GL location to a table index, because the setters need the entry's component
    // count and size as well. With table locations 0, 4 and 20, location 20 gives handle 2.
    for (int32_t i = 0; i < p->uniformCount; i++)
        if (p->uniformTable[i].location == location)
            return i;
    return -1;
}

int32_t Shader_GetSamplerIndex(Shader* s, const char* name)
{
    ShaderProgram* p = s != nullptr ? ShaderManager_Get(s->program) : nullptr;
    if (p == nullptr)
        return -1;
    for (int32_t i = 0; i < p->samplerCount; i++)
        if (p->samplers[i].name != nullptr && std::strcmp(p->samplers[i].name, name) == 0)
            return p->samplers[i].unit;
    return -1;
}

// The current shader's program bound for an upload, or null when a setter must refuse.
static const ShaderUniform* Shader_Target(int32_t handle)
{
    ShaderProgram* p = Shader_CurrentProgram();
    const ShaderUniform* u = Shader_Uniform(p, handle);
    if (u != nullptr)
        ShaderManager_UseProgram(uint32_t(p->program));
    return u;
}

bool Shader_SetUniformI(int32_t handle, int32_t n, float x, float y, float z, float w)
{
    const ShaderUniform* u = Shader_Target(handle);
    if (u == nullptr)
        return false;
    // Extra values are dropped: four values for a two-component uniform send two. A count outside
    // 1 to 4 sends nothing yet returns true, since false is kept for a missing uniform.
    int32_t count = n < u->components ? n : u->components;
    // The conversion cuts off the fraction: 2.9 becomes 2 and -2.9 becomes -2.
    const int32_t values[4] = {int32_t(x), int32_t(y), int32_t(z), int32_t(w)};
    if (count >= 1 && count <= 4)
        GLUniform_SetIntVec(u->location, count, 1, values);
    return true;
}

bool Shader_SetUniformF(int32_t handle, int32_t n, float x, float y, float z, float w)
{
    const ShaderUniform* u = Shader_Target(handle);
    if (u == nullptr)
        return false;
    int32_t count = n < u->components ? n : u->components;
    const float values[4] = {x, y, z, w};
    if (count >= 1 && count <= 4)
        GLUniform_SetFloatVec(u->location, count, 1, values);
    return true;
}

bool Shader_SetUniformIArray(int32_t handle, int32_t count, const int32_t* values)
{
    const ShaderUniform* u = Shader_Target(handle);
    if (u == nullptr)
        return false;
    // Fewer than two columns means a scalar or vector. The division counts whole vectors, so 7
    // values for three components send 2 vectors and leave the last value out.
    if (u->columns < 2) {
        GLUniform_SetIntVec(u->location, u->components, count / u->components, values);
        return true;
    }
    // Matrix uniforms take floats in GL, so the integers are converted in a temporary buffer. Only
    // whole matrices count: 35 values at 16 floats each make 2 matrices, and 32 values are
    // converted.
    int32_t m = u->floats != 0 ? count / u->floats : 0;
    if (m == 0)
        return true;
    int32_t total = m * u->floats;
    auto* floats = static_cast<float*>(MemoryManager::Alloc(sizeof(float) * size_t(total), __FILE__, __LINE__, false));
    for (int32_t i = 0; i < total; i++)
        floats[i] = float(values[i]);
    GLUniform_SetMatrix(u->location, u->columns, m, floats);
    MemoryManager::Free(floats);
    return true;
}

bool Shader_SetUniformFArray(int32_t handle, int32_t count, const float* values)
{
    const ShaderUniform* u = Shader_Target(handle);
    if (u == nullptr)
        return false;
    if (u->columns >= 2) {
        int32_t m = u->floats != 0 ? count / u->floats : 0;
        // Floats need no conversion and go straight from the caller's array; fewer values than one
        // matrix upload nothing and still return true.
        if (m != 0)
            GLUniform_SetMatrix(u->location, u->columns, m, values);
        return true;
    }
    // A three-component uniform with a size of 4 holds 12 floats, so 13 raise the script error and
    // upload nothing. The return is still true because the uniform itself was found.
    int32_t capacity = u->components * u->size;
    if (count > capacity) {
        RaiseErrorText("shader_set_uniform_f_array: Array too large for shader");
        return true;
    }
    int32_t vectors = (count + u->components - 1) / u->components;
    GLUniform_SetFloatVec(u->location, u->components, vectors, values);
    return true;
}

bool Shader_SetUniformMatrix(int32_t handle, int32_t count, const float* matrices)
{
    const ShaderUniform* u = Shader_Target(handle);
    // Only uniforms with four components are accepted. Here count is a number of matrices, not of
    // floats as in Shader_SetUniformFArray.
    if (u == nullptr || u->components != 4)
        return false;
    GLUniform_SetMatrix(u->location, 4, count, matrices);
    return true;
}
