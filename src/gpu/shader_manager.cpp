// The shader manager: compiling and linking programs, their tables, binding and uniform uploads.
#include "gpu/shader_manager.h"

#include "gpu/gl_api.h"

#include <cstring>
#include <initializer_list>

#include "core/console.h"
#include "core/memory_manager.h"
#include "gpu/batch.h"
#include "gpu/graphics.h"
#include "gpu/texture_page.h"

// Owns the GL side of shaders: it compiles and links source pairs into programs, records their
// attributes, samplers and uniforms, and tracks which program is bound. Callers hold indices into
// g_ShaderManager.programs. A selection passes through three states: SetPending notes the wish,
// ApplyPending turns it into the requested program, and UseProgram binds it in GL unless bound
// already says so. Sources and attribute names are kept with each program, so ReleaseGL can drop
// the GL objects and Restore can build them again under the same indices. The GLUniform_ functions
// upload to the bound program and count their calls.
ShaderManager g_ShaderManager = {nullptr, 0, -1, -1, false, 0};
UniformCalls g_UniformCalls;

// 2.0 stands until GL_SetVersion replaces both numbers.
static int32_t s_GLMajor = 2, s_GLMinor = 0;

// The order must match the BU_ constants, since ShaderManager_QueryLocations stores the location
// of name i in uniforms[i].
static const char* const s_BuiltinUniformNames[BU_COUNT] = {
    "qm_Matrices", "qm_BaseTexture", "qm_LightingEnabled", "qm_VS_FogEnabled", "qm_FogStart", "qm_RcpFogRange",
    "qm_PS_FogEnabled", "qm_FogColour", "qm_AlphaTestEnabled", "qm_AlphaRefValue", "u_LightEnv.ambientcol",
    "u_LightEnv.m_dirLights_dir", "u_LightEnv.m_dirLights_diffusecol", "u_LightEnv.m_pointLights_posrange",
    "u_LightEnv.m_pointLights_diffusecol",
};

static char* ShaderManager_Copy(const char* text)
{
    size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(MemoryManager::Alloc(n, __FILE__, __LINE__, false));
    std::memcpy(copy, text, n);
    return copy;
}

// The object's info log in a fresh block; a length of 1 or less is read as 1024.
static char* ShaderManager_InfoLog(GLuint object, bool program)
{
    GLint length = 0;
    if (program)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // Some drivers report no usable length although a log exists, so a fixed size is tried. The
    // extra zeroed byte keeps the text terminated even if nothing is written.
    if (length <= 1)
        length = 1024;
    char* log = static_cast<char*>(MemoryManager::Alloc(size_t(length) + 1, __FILE__, __LINE__, true));
    if (program)
        glGetProgramInfoLog(object, length, nullptr, log);
    else
        glGetShaderInfoLog(object, length, nullptr, log);
    return log;
}

// Takes ownership of text: it is either freed here or moved into *errorOut, whose earlier text is
// freed first. *errorOut must therefore be null or a MemoryManager block.
static void ShaderManager_SetError(char** errorOut, char* text)
{
    if (errorOut == nullptr) {
        MemoryManager::Free(text);
        return;
    }
    g_pLogConsole->Output("Copying error %s\n", text);
    MemoryManager::Free(*errorOut);
    *errorOut = text;
}

// Returns the GL shader name, or 0 after a failure with the shader object already deleted. With
// report off, as in a relink, the log is discarded and errorOut stays untouched.
static int32_t ShaderManager_Compile(GLenum kind, const char* source, char** errorOut, bool report)
{
    GLuint shader = glCreateShader(kind);
    if (shader == 0) {
        if (errorOut != nullptr)
            ShaderManager_SetError(errorOut, ShaderManager_Copy("Could not create GL shader object\n"));
        return 0;
    }
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok)
        return int32_t(shader);
    char* log = ShaderManager_InfoLog(shader, false);
    if (report) {
        g_pLogConsole->Output("Error compiling shader:\n%s\n", log);
        g_pLogConsole->Output("\n%s\n", source);
    }
    ShaderManager_SetError(report ? errorOut : nullptr, log);
    glDeleteShader(shader);
    return 0;
}

// For a matrix this is the height of one column, so a mat3 gives 3 here and 3 columns, 9 floats in
// the uniform table. Types not listed count as 4.
static int32_t ShaderManager_ComponentsOf(GLenum type)
{
    switch (type) {
    case GL_INT: case GL_FLOAT: case GL_BOOL: return 1;
    case GL_FLOAT_VEC2: case GL_INT_VEC2: case GL_BOOL_VEC2: case GL_FLOAT_MAT2: return 2;
    case GL_FLOAT_VEC3: case GL_INT_VEC3: case GL_BOOL_VEC3: case GL_FLOAT_MAT3: return 3;
    default: return 4;
    }
}

static int32_t ShaderManager_ColumnsOf(GLenum type)
{
    return type == GL_FLOAT_MAT2 ? 2 : type == GL_FLOAT_MAT3 ? 3 : type == GL_FLOAT_MAT4 ? 4 : 1;
}

// The counts and pointers are reset too, so the tables can be rebuilt or freed a second time
// without harm.
static void ShaderManager_FreeTables(ShaderProgram* p)
{
    for (int32_t i = 0; i < p->samplerCount; i++)
        MemoryManager::Free(p->samplers[i].name);
    for (int32_t i = 0; i < p->uniformCount; i++)
        MemoryManager::Free(p->uniformTable[i].name);
    MemoryManager::Free(p->samplers);
    MemoryManager::Free(p->uniformTable);
    p->samplers = nullptr;
    p->uniformTable = nullptr;
    p->samplerCount = p->uniformCount = 0;
}

// Samplers first: "qm_BaseTexture" on unit 0, the others after it in active-uniform order; then
// every other uniform with its shape.
static void ShaderManager_BuildTables(ShaderProgram* p)
{
    GLuint program = GLuint(p->program);
    // The program must be bound because glUniform1i below writes the sampler units into the bound
    // program.
    ShaderManager_UseProgram(program);
    GLint active = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &active);
    char name[128];
    int32_t samplers = 0, uniforms = 0;
    bool base = false;
    // The first pass counts, so the tables can be allocated once, and finds out whether unit 0
    // must be held back for "qm_BaseTexture". Cube samplers are left out in both passes, which
    // must skip alike for the counts to fit.
    for (GLint i = 0; i < active; i++) {
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, GLuint(i), sizeof name, nullptr, &size, &type, name);
        if (type == GL_SAMPLER_CUBE)
            continue;
        if (type == GL_SAMPLER_2D) {
            samplers++;
            base |= std::strcmp(name, "qm_BaseTexture") == 0;
        } else {
            uniforms++;
        }
    }
    // One spare element keeps the size above zero for a program without samplers or uniforms.
    p->samplers = static_cast<ShaderSampler*>(
        MemoryManager::Alloc(sizeof(ShaderSampler) * size_t(samplers + 1), __FILE__, __LINE__, true));
    p->uniformTable = static_cast<ShaderUniform*>(
        MemoryManager::Alloc(sizeof(ShaderUniform) * size_t(uniforms + 1), __FILE__, __LINE__, true));
    int32_t nextUnit = base ? 1 : 0;
    for (GLint i = 0; i < active; i++) {
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, GLuint(i), sizeof name, nullptr, &size, &type, name);
        if (type == GL_SAMPLER_CUBE)
            continue;
        GLint location = glGetUniformLocation(program, name);
        if (type == GL_SAMPLER_2D) {
            // The unit is also the index in the sampler table. Active samplers A,
            // "qm_BaseTexture", B get units 1, 0, 2; without the base texture, A and B get 0 and
            // 1.
            int32_t unit = std::strcmp(name, "qm_BaseTexture") == 0 ? 0 : nextUnit++;
            p->samplers[unit] = ShaderSampler{ShaderManager_Copy(name), location, unit};
            glUniform1i(location, unit);
            continue;
        }
        int32_t components = ShaderManager_ComponentsOf(type);
        int32_t columns = ShaderManager_ColumnsOf(type);
        p->uniformTable[p->uniformCount++] =
            ShaderUniform{ShaderManager_Copy(name), location, type, components, columns, columns * components, size};
    }
    p->samplerCount = samplers;
    // Leaves no program bound, so whoever needs the earlier one must bind it again, as
    // ShaderManager_Restore does after relinking.
    ShaderManager_UseProgram(0);
}

static void ShaderManager_QueryLocations(ShaderProgram* p)
{
    GLuint program = GLuint(p->program);
    p->attrPosition = glGetAttribLocation(program, "in_Position");
    p->attrNormal = glGetAttribLocation(program, "in_Normal");
    p->attrTexcoord = glGetAttribLocation(program, "in_TextureCoord");
    p->attrColour = glGetAttribLocation(program, "in_Colour");
    for (int32_t i = 0; i < BU_COUNT; i++)
        p->uniforms[i] = glGetUniformLocation(program, s_BuiltinUniformNames[i]);
    // A relink arrives here with the tables of the previous link, which would leak if they were
    // not freed first.
    ShaderManager_FreeTables(p);
    ShaderManager_BuildTables(p);
}

// Sorts an attribute name into a usage: 1 for position, 2 for colours, 3 for the normal and 4 for
// the rest. Both spellings of colour are accepted, each with an optional number.
static int32_t ShaderManager_UsageOf(const char* name)
{
    if (std::strcmp(name, "in_Position") == 0)
        return 1;
    if (std::strcmp(name, "in_Normal") == 0)
        return 3;
    for (const char* stem : {"in_Colour", "in_Color"}) {
        size_t n = std::strlen(stem);
        if (std::strncmp(name, stem, n) != 0)
            continue;
        const char* rest = name + n;
        if (*rest == '\0')
            return 2;
        // The numbered names 0 to 16 as written: no leading zero.
        int value = 0, digits = 0;
        // Three digits are enough to see that a number is over 16, and the cap keeps value from
        // overflowing on a long run of digits.
        for (const char* d = rest; *d >= '0' && *d <= '9' && digits < 3; d++, digits++)
            value = value * 10 + (*d - '0');
        // "in_Colour16" passes. "in_Colour17" is too large, "in_Colour01" has a leading zero, and
        // "in_Colour1x" does not end after its digits, so these three fall through to 4.
        if (rest[digits] == '\0' && digits > 0 && value <= 16 && (rest[0] != '0' || digits == 1))
            return 2;
    }
    return 4;
}

static void ShaderManager_BuildAttributes(ShaderProgram* p, int32_t count, const char* const* names)
{
    size_t bytes = sizeof(int32_t) * size_t(count);
    p->attrLocations = static_cast<int32_t*>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, true));
    p->attrUsages = static_cast<int32_t*>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, true));
    p->attrUsageIndices = static_cast<int32_t*>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, true));
    p->attrNames = static_cast<char**>(MemoryManager::Alloc(sizeof(char*) * size_t(count), __FILE__, __LINE__, true));
    p->attrCount = count;
    for (int32_t i = 0; i < count; i++) {
        const char* name = names[i] != nullptr ? names[i] : "";
        p->attrNames[i] = ShaderManager_Copy(name);
        // GL answers -1 for a name the linked program does not use, and that is stored as it is.
        p->attrLocations[i] = glGetAttribLocation(GLuint(p->program), name);
        p->attrUsages[i] = ShaderManager_UsageOf(name);
        int32_t index = 0;
        // The usage index counts earlier attributes of the same usage. For in_Position,
        // in_Colour0, in_TextureCoord, in_Colour1 the usages are 1, 2, 4, 2 and the indices 0, 0,
        // 0, 1.
        for (int32_t j = 0; j < i; j++)
            index += p->attrUsages[j] == p->attrUsages[i];
        p->attrUsageIndices[i] = index;
    }
}

static void ShaderManager_DeleteGL(ShaderProgram* p)
{
    if (p->program > 0)
        glDeleteProgram(GLuint(p->program));
    if (p->vertexShader > 0)
        glDeleteShader(GLuint(p->vertexShader));
    if (p->fragmentShader > 0)
        glDeleteShader(GLuint(p->fragmentShader));
    // GL may hand out a deleted name again. Were bound left at it, ShaderManager_UseProgram would
    // take a new program with that name for the bound one and skip the bind.
    if (g_ShaderManager.bound == uint32_t(p->program))
        g_ShaderManager.bound = 0;
    // -1 is also the mark by which ShaderManager_Restore finds the programs to relink.
    p->program = p->vertexShader = p->fragmentShader = -1;
}

// Accepts a program at any stage of a failed link: it was allocated zeroed, so parts not reached
// are null or 0 and are skipped or freed as null.
static void ShaderManager_Destroy(ShaderProgram* p)
{
    if (p == nullptr)
        return;
    ShaderManager_DeleteGL(p);
    ShaderManager_FreeTables(p);
    MemoryManager::Free(p->vertexSource);
    MemoryManager::Free(p->fragmentSource);
    MemoryManager::Free(p->attrLocations);
    MemoryManager::Free(p->attrUsages);
    MemoryManager::Free(p->attrUsageIndices);
    for (int32_t i = 0; i < p->attrCount; i++)
        MemoryManager::Free(p->attrNames[i]);
    MemoryManager::Free(p->attrNames);
    MemoryManager::Free(p);
}

// Compiles both stages and links them; the attribute names (or "in_Position" alone) get their list
// positions as locations first.
static bool ShaderManager_Link(ShaderProgram* p, char** errorOut, bool report, int32_t attributeCount,
    const char* const* attributeNames)
{
    // Each GL name is stored in p as soon as it exists. The error returns delete nothing
    // themselves; the caller cleans up with ShaderManager_Destroy or ShaderManager_DeleteGL.
    p->vertexShader = ShaderManager_Compile(GL_VERTEX_SHADER, p->vertexSource, errorOut, report);
    if (p->vertexShader == 0)
        return false;
    p->fragmentShader = ShaderManager_Compile(GL_FRAGMENT_SHADER, p->fragmentSource, errorOut, report);
    if (p->fragmentShader == 0)
        return false;
    GLuint program = glCreateProgram();
    if (program == 0) {
        if (errorOut != nullptr)
            ShaderManager_SetError(errorOut, ShaderManager_Copy("Could not create GL program object\n"));
        return false;
    }
    p->program = int32_t(program);
    glAttachShader(program, GLuint(p->vertexShader));
    glAttachShader(program, GLuint(p->fragmentShader));
    // Bindings take effect at the next link, so they must precede glLinkProgram. The list
    // in_Position, in_Colour, in_TextureCoord yields locations 0, 1, 2; a null name is skipped but
    // its position stays reserved.
    if (attributeCount > 0) {
        for (int32_t i = 0; i < attributeCount; i++)
            if (attributeNames[i] != nullptr)
                glBindAttribLocation(program, GLuint(i), attributeNames[i]);
    } else {
        glBindAttribLocation(program, 0, "in_Position");
    }
    glLinkProgram(program);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char* log = ShaderManager_InfoLog(program, true);
        if (report)
            g_pLogConsole->Output("Error linking program:\n%s\n", log);
        ShaderManager_SetError(report ? errorOut : nullptr, log);
        return false;
    }
    ShaderManager_QueryLocations(p);
    return true;
}

int32_t ShaderManager_CreateProgram(const char* vertexSource, const char* fragmentSource, char** errorOut,
    int32_t attributeCount, const char* const* attributeNames)
{
    // Missing or empty sources, or graphics that are not ready, give -1 without setting an error
    // text.
    if (vertexSource == nullptr || fragmentSource == nullptr || *vertexSource == '\0' || *fragmentSource == '\0'
        || !g_Graphics.ready)
        return -1;
    auto* p = static_cast<ShaderProgram*>(MemoryManager::Alloc(sizeof(ShaderProgram), __FILE__, __LINE__, true));
    p->attrPosition = p->attrNormal = p->attrTexcoord = p->attrColour = -1;
    // 0 is a valid GL location, so the zeroed block is not enough: -1 has to mark what has not
    // been found.
    for (int32_t& u : p->uniforms)
        u = -1;
    p->matrixStamp = -1;
    p->vertexSource = ShaderManager_Copy(vertexSource);
    p->fragmentSource = ShaderManager_Copy(fragmentSource);
    if (!ShaderManager_Link(p, errorOut, true, attributeCount, attributeNames)) {
        ShaderManager_Destroy(p);
        return -1;
    }
    if (attributeCount > 0)
        ShaderManager_BuildAttributes(p, attributeCount, attributeNames);
    ShaderManager& m = g_ShaderManager;
    // The list grows by one and the old count becomes the index. ShaderManager_Shutdown is the one
    // place here that shortens it, so indices stay valid until then.
    m.programs = static_cast<ShaderProgram**>(m.programs != nullptr
            ? MemoryManager::ReAlloc(m.programs, sizeof(ShaderProgram*) * size_t(m.count + 1), __FILE__, __LINE__)
            : MemoryManager::Alloc(sizeof(ShaderProgram*), __FILE__, __LINE__, true));
    m.programs[m.count] = p;
    return m.count++;
}

ShaderProgram* ShaderManager_Get(int32_t index)
{
    return index >= 0 && index < g_ShaderManager.count ? g_ShaderManager.programs[index] : nullptr;
}

void ShaderManager_SetPending(int32_t index)
{
    ShaderManager& m = g_ShaderManager;
    if (index == m.pending)
        return;
    // Going back to the program already applied cancels the change: with requested 2, pending 5
    // sets dirty, and pending 2 again clears it, so no bind follows.
    m.dirty = index != m.requested;
    m.pending = index;
}

void ShaderManager_ApplyPending()
{
    ShaderManager& m = g_ShaderManager;
    if (!m.dirty)
        return;
    ShaderProgram* p = ShaderManager_Get(m.pending);
    if (p != nullptr && p->program > 0) {
        m.requested = m.pending;
        ShaderManager_UseProgram(uint32_t(p->program));
    } else {
        // An index without a usable program leaves the GL binding as it is and only records that
        // no program is requested.
        m.requested = -1;
    }
    m.dirty = false;
}

void ShaderManager_UseProgram(uint32_t glProgram)
{
    // Skips the GL call when the program is already bound, so programBinds counts real binds. This
    // relies on each direct glUseProgram in this file also setting bound.
    if (g_ShaderManager.bound == glProgram || !g_Graphics.ready)
        return;
    glUseProgram(glProgram);
    g_ShaderManager.bound = glProgram;
    g_UniformCalls.programBinds++;
}

// Brings the cache and GL back to a known state. glUseProgram is called directly because
// ShaderManager_UseProgram(0) would see bound at 0 and return without a call.
void ShaderManager_ForgetBound()
{
    g_ShaderManager.bound = 0;
    for (int32_t i = 0; i < g_ShaderManager.count; i++)
        g_ShaderManager.programs[i]->matrixStamp = -1;
    if (g_Graphics.ready)
        glUseProgram(0);
}

// The program records, their sources and the requested index survive, which is what
// ShaderManager_Restore works from.
void ShaderManager_ReleaseGL()
{
    if (g_Graphics.ready)
        glUseProgram(0);
    g_ShaderManager.bound = 0;
    for (int32_t i = 0; i < g_ShaderManager.count; i++)
        ShaderManager_DeleteGL(g_ShaderManager.programs[i]);
}

bool ShaderManager_RelinkProgram(int32_t index)
{
    ShaderProgram* p = ShaderManager_Get(index);
    if (p == nullptr || !g_Graphics.ready)
        return false;
    ShaderManager_DeleteGL(p);
    // DeleteGL left -1 in these fields; 0 means not created for the link that follows. If that
    // fails, DeleteGL puts -1 back and a later restore tries again.
    p->program = p->vertexShader = p->fragmentShader = 0;
    // The attribute list's positions are bound again, so its table keeps the first link's locations.
    bool ok = ShaderManager_Link(p, nullptr, false, p->attrCount, p->attrNames);
    if (!ok)
        ShaderManager_DeleteGL(p);
    // A newly linked program starts with its uniforms at zero, so the stamp returns to the value a
    // new program gets.
    p->matrixStamp = -1;
    return ok;
}

void ShaderManager_Restore()
{
    ShaderManager& m = g_ShaderManager;
    for (int32_t i = 0; i < m.count; i++)
        if (m.programs[i]->program == -1)
            ShaderManager_RelinkProgram(i);
    // Relinking ends with program 0 bound, so the requested program is bound again after the loop.
    // A pending choice that was not applied is dropped in favour of the requested one.
    ShaderProgram* p = ShaderManager_Get(m.requested);
    if (p != nullptr && p->program > 0)
        ShaderManager_UseProgram(uint32_t(p->program));
    else
        m.requested = -1;
    m.pending = m.requested;
    m.dirty = false;
}

void ShaderManager_Shutdown()
{
    ShaderManager& m = g_ShaderManager;
    if (g_Graphics.ready)
        glUseProgram(0);
    m.bound = 0;
    for (int32_t i = 0; i < m.count; i++)
        ShaderManager_Destroy(m.programs[i]);
    MemoryManager::Free(m.programs);
    // The null list makes the next ShaderManager_CreateProgram allocate afresh instead of growing
    // a freed block.
    m = ShaderManager{nullptr, 0, -1, -1, false, 0};
}

void ShaderManager_SetTextureStage(int32_t stage, GLTexture* texture)
{
    // Stages run from 0 to 7. Returning when the texture is already there avoids a flush that
    // would split the batch for nothing.
    if (stage < 0 || stage > 7 || GLTexture_BoundOn(stage) == texture)
        return;
    Graphics_Flush();
    GLTexture_Bind(stage, texture);
}

// Reached after the guards of the setters, so rejected uploads are not counted.
static void GLUniform_Note(int32_t count, int32_t width)
{
    g_UniformCalls.uploads++;
    g_UniformCalls.lastCount = count;
    g_UniformCalls.lastWidth = width;
}

// count is in vectors, not floats: components 3 with count 2 reads six floats from data. Location
// -1, GL's answer for a name the program lacks, is ignored silently.
void GLUniform_SetFloatVec(int32_t location, int32_t components, int32_t count, const float* data)
{
    if (location == -1 || data == nullptr || components < 1 || components > 4 || !g_Graphics.ready)
        return;
    switch (components) {
    case 1: glUniform1fv(location, count, data); break;
    case 2: glUniform2fv(location, count, data); break;
    case 3: glUniform3fv(location, count, data); break;
    default: glUniform4fv(location, count, data); break;
    }
    GLUniform_Note(count, components);
}

void GLUniform_SetIntVec(int32_t location, int32_t components, int32_t count, const int32_t* data)
{
    if (location == -1 || data == nullptr || components < 1 || components > 4 || !g_Graphics.ready)
        return;
    // Batched geometry has to be drawn with the old value before the uniform changes.
    Graphics_Flush();
    switch (components) {
    case 1: glUniform1iv(location, count, data); break;
    case 2: glUniform2iv(location, count, data); break;
    case 3: glUniform3iv(location, count, data); break;
    default: glUniform4iv(location, count, data); break;
    }
    GLUniform_Note(count, components);
}

void GLUniform_SetMatrix(int32_t location, int32_t columns, int32_t count, const float* data)
{
    // ShaderManager_ColumnsOf gives 1 for a type that is not a matrix, so such a uniform is turned
    // away here.
    if (location == -1 || data == nullptr || columns < 2 || columns > 4 || !g_Graphics.ready)
        return;
    Graphics_Flush();
    switch (columns) {
    // GL_FALSE means no transposing: data holds the matrices column by column, and count 2 with 4
    // columns reads 32 floats.
    case 2: glUniformMatrix2fv(location, count, GL_FALSE, data); break;
    case 3: glUniformMatrix3fv(location, count, GL_FALSE, data); break;
    default: glUniformMatrix4fv(location, count, GL_FALSE, data); break;
    }
    GLUniform_Note(count, columns);
}

void GL_SetVersion(int32_t major, int32_t minor)
{
    s_GLMajor = major;
    s_GLMinor = minor;
}
