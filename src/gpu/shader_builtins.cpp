// Shader builtins: thin script faces over the shader table, the shader manager's uploads and the
// texture stages.
#include "gpu/shader_builtins.h"

#include "core/builtin_record.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "core/text.h"
#include "gpu/batch.h"
#include "gpu/gpu_setup.h"
#include "gpu/graphics.h"
#include "gpu/texture_page.h"
#include "script/builtin_table.h"
#include "script/runtime_error.h"

// Turns script calls into work on the shader table and the texture stages: arguments are read from
// RValues, checked and handed to the Shader_ functions, and answers go back through the result
// RValue. The uniform setters share one path: flush the batch, apply a waiting selection, convert
// the arguments to plain ints or floats, upload. Queries that can fail store a fallback answer
// first, so a raised error still leaves a defined result. Shader_RegisterFunctions enters the
// builtins into the script's function table, while the two scalar setters can also be called
// directly by compiled code.
static void ShaderB_Result(RValue& result, double x)
{
    RValue_Release(&result);
    result.kind = VALUE_REAL;
    result.real = x;
}

// The shader of an argument; null after raising "Illegal shader handle".
static Shader* ShaderB_Get(const RValue* args, int index)
{
    int32_t i = ZyGetInt32(args, index);
    if (!Shader_Exists(i)) {
        RaiseErrorText("Illegal shader handle");
        return nullptr;
    }
    return g_Shaders.shaders[i];
}

// Uploads land in the program the next draw uses.
static void ShaderB_ReadyUpload()
{
    // Flushing comes first so that geometry already batched is drawn with the uniform values it
    // was queued under. The dirty selection is applied next because GL uniform calls write to the
    // bound program; otherwise values set right after shader_set would land in the previous
    // shader.
    Graphics_Flush();
    if (g_ShaderSelection.dirty)
        Shader_Apply();
}

static void F_ShaderSetBuiltin(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    int32_t index = ZyGetInt32(args, 0);
    // -1 passes without a lookup. Any other index must exist, and a bad one raises the error
    // without touching the selection.
    if (index != -1 && !Shader_Exists(index))
        return RaiseErrorText("Illegal shader handle");
    F_ShaderSet(index);
}

static void F_ShaderGetName(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_Release(&result);
    // Undefined is stored before the check, so a bad index does not leave a kind that refers to
    // the released value.
    result.kind = VALUE_UNDEFINED;
    int32_t index = ZyGetInt32(args, 0);
    if (!Shader_Exists(index))
        return RaiseError("Illegal shader index %d", index);
    const char* name = g_Shaders.shaders[index]->name;
    RValue_InitString(&result, name != nullptr ? name : "");
}

static void F_ShaderResetBuiltin(RValue&, CInstance*, CInstance*, int, RValue*)
{
    F_ShaderReset();
}

static void F_ShaderCurrent(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    int32_t found = -1;
    // Answers with the pending shader, not the applied one, so a script sees its own shader_set
    // before the next draw. The search compares pointers and stops at the first match; with
    // nothing pending the null test rejects each slot and -1 remains.
    for (int32_t i = 0; i < g_Shaders.count && found < 0; i++)
        if (g_ShaderSelection.pending != nullptr && g_Shaders.shaders[i] == g_ShaderSelection.pending)
            found = i;
    ShaderB_Result(result, found);
}

static void F_ShaderGetUniform(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ShaderB_Result(result, -1.0);
    if (Shader* s = ShaderB_Get(args, 0))
        ShaderB_Result(result, Shader_GetUniform(s, ZyGetString(args, 1)));
}

static void F_ShaderGetSamplerIndex(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ShaderB_Result(result, -1.0);
    if (Shader* s = ShaderB_Get(args, 0))
        ShaderB_Result(result, Shader_GetSamplerIndex(s, ZyGetString(args, 1)));
}

// Handle and up to four values; n is the count of values given.
static void ShaderB_Values(int argc, RValue* args, int32_t* handle, int32_t* n, float values[4])
{
    *handle = ZyGetInt32(args, 0);
    *n = argc - 1;
    // Values not given become 0, and n is not clamped: a handle with 1 and 2 gives n = 2 and {1,
    // 2, 0, 0}, while six arguments give n = 5 with four values read.
    for (int32_t i = 0; i < 4; i++)
        values[i] = i < *n ? float(ZyGetReal(args, 1 + i)) : 0.0f;
}

void F_ShaderSetUniformI(int argc, RValue* args)
{
    // The argument count is open, so a call may bring none; the handle in args[0] exists from one
    // argument on.
    if (argc < 1)
        return;
    ShaderB_ReadyUpload();
    int32_t handle, n;
    float v[4];
    ShaderB_Values(argc, args, &handle, &n, v);
    Shader_SetUniformI(handle, n, v[0], v[1], v[2], v[3]);
}

void F_ShaderSetUniformF(int argc, RValue* args)
{
    if (argc < 1)
        return;
    ShaderB_ReadyUpload();
    int32_t handle, n;
    float v[4];
    ShaderB_Values(argc, args, &handle, &n, v);
    Shader_SetUniformF(handle, n, v[0], v[1], v[2], v[3]);
}

static void ShaderBuiltin_SetUniformI(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    F_ShaderSetUniformI(argc, args);
}

static void ShaderBuiltin_SetUniformF(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    F_ShaderSetUniformF(argc, args);
}

// The array argument; null after raising its type or count message (fewer than `least` elements).
static const RefDynamicArrayOfRValue* ShaderB_Array(const RValue* args, int index, int32_t least)
{
    // The kind is tested before the arr pointer is used. A least of 1 also rejects empty arrays,
    // so the callers' temporary blocks have at least one element.
    if (RValue_Kind(&args[index]) != VALUE_ARRAY || args[index].arr == nullptr) {
        RaiseErrorText("Illegal argument type");
        return nullptr;
    }
    const RefDynamicArrayOfRValue* a = args[index].arr;
    if (a->m_length < least) {
        RaiseErrorText("Illegal array count");
        return nullptr;
    }
    return a;
}

static void F_ShaderSetUniformIArray(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    ShaderB_ReadyUpload();
    int32_t handle = ZyGetInt32(args, 0);
    const RefDynamicArrayOfRValue* a = ShaderB_Array(args, 1, 1);
    if (a == nullptr)
        return;
    // Elements are RValues and must be converted one by one into a flat block. The block is freed
    // right after the upload, so the setter may not keep the pointer.
    auto* values = static_cast<int32_t*>(MemoryManager::Alloc(sizeof(int32_t) * size_t(a->m_length), __FILE__, __LINE__, false));
    for (int32_t i = 0; i < a->m_length; i++)
        values[i] = ZyGetInt32(a->m_items, i);
    Shader_SetUniformIArray(handle, a->m_length, values);
    MemoryManager::Free(values);
}

// count floats of the array, followed by `zeros` zero floats.
static float* ShaderB_Floats(const RefDynamicArrayOfRValue* a, int32_t count, int32_t zeros)
{
    // The block is requested zero-filled and the loop writes just the first count floats, which
    // leaves the tail at zero: count 5 with zeros 4 gives nine floats, the last four 0.
    auto* values = static_cast<float*>(MemoryManager::Alloc(sizeof(float) * size_t(count + zeros), __FILE__, __LINE__, true));
    for (int32_t i = 0; i < count; i++)
        values[i] = ZyGetFloat(a->m_items, i);
    return values;
}

static void F_ShaderSetUniformFArray(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    ShaderB_ReadyUpload();
    int32_t handle = ZyGetInt32(args, 0);
    const RefDynamicArrayOfRValue* a = ShaderB_Array(args, 1, 1);
    if (a == nullptr)
        return;
    // An upload rounded up to a whole vector reads the zeros.
    float* values = ShaderB_Floats(a, a->m_length, 4);
    // The length passed is the script's own, without the padding. Five floats for a vec4 uniform,
    // rounded up to two vectors, read eight floats: the five given and three of the zeros.
    Shader_SetUniformFArray(handle, a->m_length, values);
    MemoryManager::Free(values);
}

static void F_ShaderSetUniformMatrix(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    ShaderB_ReadyUpload();
    Matrix world;
    // The script passes just the handle; the matrix sent is the world matrix in force at the time
    // of the call.
    Graphics_GetMatrix(MATRIX_WORLD, &world);
    Shader_SetUniformMatrix(ZyGetInt32(args, 0), 1, world.m);
}

static void F_ShaderSetUniformMatrixArray(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    ShaderB_ReadyUpload();
    int32_t handle = ZyGetInt32(args, 0);
    const RefDynamicArrayOfRValue* a = ShaderB_Array(args, 1, 16);
    if (a == nullptr)
        return;
    // The division drops an incomplete matrix at the end: 40 elements give 2 matrices, 32 floats
    // are copied and the last 8 are ignored. Whole matrices need no padding, hence zeros = 0
    // below.
    int32_t matrices = a->m_length / 16;
    float* values = ShaderB_Floats(a, matrices * 16, 0);
    Shader_SetUniformMatrix(handle, matrices, values);
    MemoryManager::Free(values);
}

static void F_ShaderIsCompiled(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ShaderB_Result(result, 0.0);
    // A null error text is the sign of success. This works because the chunk loader gives a shader
    // that failed without a message a text of its own.
    if (Shader* s = ShaderB_Get(args, 0))
        ShaderB_Result(result, s->error == nullptr ? 1.0 : 0.0);
}

static void F_ShadersAreSupported(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    ShaderB_Result(result, Graphics_ShadersSupported() ? 1.0 : 0.0);
}

static void F_TextureSetStage(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    int32_t stage = ZyGetInt32(args, 0);
    TextureArg t = TextureArg_Resolve(ZyGetPtrOrInt(args, 1));
    if (t.kind == TEXARG_ENTRY && t.page < 0)
        return; // an entry on a page that is gone changes nothing
    Graphics_Flush();
    // For an argument that is not an entry, a negative page binds null and so empties the stage.
    // The flush before it lets batched geometry draw with the texture it was queued with.
    GLTexture_Bind(stage, t.page >= 0 ? Texture_GetGLTexture(t.page) : nullptr);
}

static void ShaderB_Texel(RValue& result, const RValue* args, bool width)
{
    // A texel size of 1.0 is the answer when the argument leads to no page.
    ShaderB_Result(result, 1.0);
    TextureArg t = TextureArg_Resolve(ZyGetPtrOrInt(args, 0));
    const TexturePage* page = t.page >= 0 ? Texture_Get(t.page) : nullptr;
    if (page != nullptr)
        ShaderB_Result(result, width ? page->texelWidth : page->texelHeight);
}

static void F_TextureGetTexelWidth(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ShaderB_Texel(result, args, true);
}

static void F_TextureGetTexelHeight(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ShaderB_Texel(result, args, false);
}

void Shader_RegisterFunctions()
{
    // The number is the argument count a script must give; -1 marks the two setters that take a
    // varying count and read argc themselves.
    Code_Function_Add("shader_set", F_ShaderSetBuiltin, 1, true);
    Code_Function_Add("shader_get_name", F_ShaderGetName, 1, true);
    Code_Function_Add("shader_reset", F_ShaderResetBuiltin, 1, true);
    Code_Function_Add("shader_current", F_ShaderCurrent, 0, true);
    Code_Function_Add("shader_get_uniform", F_ShaderGetUniform, 2, true);
    Code_Function_Add("shader_get_sampler_index", F_ShaderGetSamplerIndex, 2, true);
    Code_Function_Add("shader_set_uniform_i", ShaderBuiltin_SetUniformI, -1, true);
    Code_Function_Add("shader_set_uniform_i_array", F_ShaderSetUniformIArray, 2, true);
    Code_Function_Add("shader_set_uniform_f", ShaderBuiltin_SetUniformF, -1, true);
    Code_Function_Add("shader_set_uniform_f_array", F_ShaderSetUniformFArray, 2, true);
    Code_Function_Add("shader_set_uniform_matrix", F_ShaderSetUniformMatrix, 1, true);
    Code_Function_Add("shader_set_uniform_matrix_array", F_ShaderSetUniformMatrixArray, 2, true);
    Code_Function_Add("shader_is_compiled", F_ShaderIsCompiled, 1, true);
    Code_Function_Add("shaders_are_supported", F_ShadersAreSupported, 0, true);
    Code_Function_Add("texture_set_stage", F_TextureSetStage, 2, true);
    Code_Function_Add("texture_get_texel_width", F_TextureGetTexelWidth, 1, true);
    Code_Function_Add("texture_get_texel_height", F_TextureGetTexelHeight, 1, true);
}
