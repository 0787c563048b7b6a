// GPU-state builtins: the requested render and sampler states read and written by scripts.
#include "gpu/gpu_state_builtins.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/builtin_record.h"
#include "core/console.h"
#include "core/rvalue.h"
#include "core/support.h"
#include "core/text.h"
#include "data/ds_containers.h"
#include "data/ds_native.h"
#include "gpu/graphics.h"
#include "script/builtin_table.h"
#include "script/runtime_error.h"

using Builtin = void (*)(RValue&, CInstance*, CInstance*, int, RValue*);

// Float states are stored as bits in the state block; Gpu_BitsFloat is the way back for the
// getters.
static uint32_t Gpu_FloatBits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

static float Gpu_BitsFloat(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Releases what the result held before overwriting it, so it can be called twice on one result.
// The builtins use that: they first set a preset for the early returns, then the real answer.
static void Gpu_Result(RValue& result, double x)
{
    RValue_Release(&result);
    result.kind = VALUE_REAL;
    result.real = x;
}

// The n values of a call given as n arguments or as one array (of exactly n, or at least n when not
// exact); null once the count or array message was raised.
static const RValue* Gpu_Values(int argc, RValue* args, int n, bool exact, const char* countMessage,
    const char* arrayMessage)
{
    // A single argument is taken for the array form, so a lone number raises the array message and
    // not the count message.
    if (argc == 1) {
        const RefDynamicArrayOfRValue* a = RValue_Kind(&args[0]) == VALUE_ARRAY ? args[0].arr : nullptr;
        // With n = 2 and exact false, an array of three passes and its last item is not read; with
        // exact true it is refused. The pointer returned is the array's own storage or args, not a
        // copy.
        if (a != nullptr && (exact ? a->m_length == n : a->m_length >= n))
            return a->m_items;
        RaiseErrorText(arrayMessage);
        return nullptr;
    }
    if (argc == n)
        return args;
    RaiseErrorText(countMessage);
    return nullptr;
}

// Setters of one render state from one argument.
enum SetKind : int32_t { SET_WHOLE, SET_SWITCH, SET_FLOAT, SET_FILTER, SET_REPEAT, SET_ANISO };

// One row drives one instance of F_GpuSetRender.
struct RenderSetter {
    int32_t state;
    SetKind kind;
    const char* message;
};

// The position of a row is the template argument used in s_Rows: F_GpuSetRender<4> is the cull
// mode. A new row belongs at the end, or those numbers must change with it.
static const RenderSetter s_RenderSetters[] = {
    {RS_ALPHABLENDENABLE, SET_WHOLE,
        "gpu_set_blendenable() - wrong number of parameters (takes a single true\false parameter)"},
    {RS_ZENABLE, SET_WHOLE, "gpu_set_ztestenable() - wrong number of parameters (takes a single true\false parameter)"},
    {RS_ZFUNC, SET_WHOLE, "gpu_set_zfunc() - should be passed a single parameter"},
    {RS_ZWRITEENABLE, SET_SWITCH,
        "gpu_set_zwriteenable() - wrong number of parameters (takes a single true\false parameter)"},
    {RS_CULLMODE, SET_WHOLE, "gpu_set_cullmode() - should be passed a single parameter"},
    {RS_ALPHATESTENABLE, SET_SWITCH,
        "gpu_set_alphatestenable() - wrong number of parameters (takes a single true\false parameter)"},
    {RS_ALPHAREF, SET_WHOLE,
        "gpu_set_alphatestref() - wrong number of parameters (takes a single alpha value (0-255) parameter)"},
};

// Shared body of the one-argument render setters. Row is fixed at compile time because the builtin
// table stores bare function pointers, which can't carry a row along.
template <int Row>
static void F_GpuSetRender(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    const RenderSetter& s = s_RenderSetters[Row];
    Gpu_Result(result, -1.0);
    if (argc != 1)
        return RaiseErrorText(s.message);
    // SET_SWITCH narrows the argument to 0 or 1, while the other rows store the whole integer.
    // RS_ZENABLE is written here as given, without the 3D-mode condition of GPUState_SetZEnable.
    uint32_t v = s.kind == SET_SWITCH ? (ZyGetBool(args, 0) ? 1u : 0u) : uint32_t(ZyGetInt32(args, 0));
    GPUState_SetRenderState(s.state, v);
}

// One row serves both the form for all stages and the _ext form for one stage, which differ in
// argument count and message.
struct SamplerSetter {
    // For the filter and repeat rows this is the first of two adjacent states; Sampler_Write sets
    // the second.
    int32_t state;
    SetKind kind;
    const char* message;
    const char* messageExt;
};

// Also indexed by template argument, and in the same order as s_SamplerGetters: row 1 is texture
// repeat in both, row 6 the anisotropy.
static const SamplerSetter s_SamplerSetters[] = {
    {SS_MAGFILTER, SET_FILTER, "gpu_set_texfilter() - should be passed a single parameter",
        "gpu_set_texfilter_ext() - incorrect number of parameters, should be (stage,linear)"},
    {SS_ADDRESSU, SET_REPEAT, "gpu_set_texrepeat() - should be passed a single parameter",
        "gpu_set_texrepeat_ext() - incorrect number of parameters, should be (stage,repeat)"},
    {SS_MIPFILTER, SET_WHOLE, "gpu_set_texmipfilter() - should be passed a single parameter",
        "gpu_set_texmipfilter_ext() - incorrect number of parameters, should be (stage,filter)"},
    {SS_MIPBIAS, SET_FLOAT, "gpu_set_texmipbias() - should be passed a single parameter",
        "gpu_set_texmipbias_ext() - incorrect number of parameters, should be (stage,bias)"},
    {SS_MINMIP, SET_FLOAT, "gpu_set_texminmip() - should be passed a single parameter",
        "gpu_set_texminmip_ext() - incorrect number of parameters, should be (stage,minmip)"},
    {SS_MAXMIP, SET_FLOAT, "gpu_set_texmaxmip() - should be passed a single parameter",
        "gpu_set_texmaxmip_ext() - incorrect number of parameters, should be (stage,maxmip)"},
    {SS_MAXANISO, SET_ANISO, "gpu_set_texmaxaniso() - should be passed a single parameter",
        "gpu_set_texmaxaniso_ext() - incorrect number of parameters, should be (stage,maxaniso)"},
    {SS_MIPENABLE, SET_WHOLE, "gpu_set_texmipenable() - should be passed a single parameter",
        "gpu_set_texmipenable_ext() - incorrect number of parameters, should be (stage,mipenable)"},
};

// The value one sampler setter writes; false when nothing is to be set.
static bool Sampler_Value(SetKind kind, const RValue* args, int index, uint32_t* out)
{
    switch (kind) {
    case SET_FILTER: *out = ZyGetBool(args, index) ? 1u : 0u; return true;
    // Inverted, since address state 0 repeats and 1 doesn't. The getter undoes it with
    // GET_IS_ZERO.
    case SET_REPEAT: *out = ZyGetBool(args, index) ? 0u : 1u; return true;
    case SET_FLOAT: *out = Gpu_FloatBits(ZyGetFloat(args, index)); return true;
    case SET_ANISO: {
        int32_t v = ZyGetInt32(args, index);
        // 1 and 16 are both accepted. Anything else is logged and leaves the state as it was,
        // without raising an error.
        if (v < 1 || v > 16) {
            g_pLogConsole->Output("gpu_set_tex_max_aniso() - value must be between 1 and 16\n");
            return false;
        }
        *out = uint32_t(v);
        return true;
    }
    default: *out = uint32_t(ZyGetInt32(args, index)); return true;
    }
}

// Scripts have one filter switch and one repeat switch, where the state block has two states for
// each.
static void Sampler_Write(int32_t stage, const SamplerSetter& s, uint32_t v)
{
    GPUState_SetSamplerState(stage, s.state, v);
    // SS_MAGFILTER + 1 is SS_MINFILTER and SS_ADDRESSU + 1 is SS_ADDRESSV, so this relies on the
    // numbering of SamplerStateIndex.
    if (s.kind == SET_FILTER || s.kind == SET_REPEAT)
        GPUState_SetSamplerState(stage, s.state + 1, v); // min filter, address v
}

template <int Row>
static void F_GpuSetSampler(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    const SamplerSetter& s = s_SamplerSetters[Row];
    Gpu_Result(result, -1.0);
    if (argc != 1)
        return RaiseErrorText(s.message);
    uint32_t v;
    // Converted once before the loop, so a refused value is logged once and no stage is changed.
    if (!Sampler_Value(s.kind, args, 0, &v))
        return;
    for (int32_t stage = 0; stage < SAMPLER_STAGE_COUNT; stage++)
        Sampler_Write(stage, s, v);
}

// The one-stage form: argument 0 is the stage and argument 1 the value.
template <int Row>
static void F_GpuSetSamplerExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    const SamplerSetter& s = s_SamplerSetters[Row];
    Gpu_Result(result, -1.0);
    if (argc != 2)
        return RaiseErrorText(s.messageExt);
    int32_t stage = ZyGetInt32(args, 0);
    uint32_t v;
    // The value is converted before the stage is checked, so a bad anisotropy is logged even for a
    // stage out of range. A bad stage alone is ignored silently.
    if (!Sampler_Value(s.kind, args, 1, &v) || stage < 0 || stage >= SAMPLER_STAGE_COUNT)
        return;
    Sampler_Write(stage, s, v);
}

// Takes enable, colour, start and end as four arguments or as one array of exactly four. It writes
// the states only; the fog values remembered by GPUState_SetFog stay as they were.
static void F_GpuSetFog(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Gpu_Result(result, -1.0);
    const RValue* v = Gpu_Values(argc, args, 4, true,
        "gpu_set_fog() - wrong number of parameters (parameters are (enable, color, start, end))",
        "gpu_set_fog() - invalid array (must be 4 values)");
    if (v == nullptr)
        return;
    // All four values are converted before the first state is written, so fog is not left half set
    // if a conversion raises an error.
    int32_t enable = ZyGetInt32(v, 0);
    uint32_t colour = uint32_t(ZyGetInt32(v, 1));
    float start = ZyGetFloat(v, 2), end = ZyGetFloat(v, 3);
    GPUState_SetRenderState(RS_FOGENABLE, uint32_t(enable));
    // Switching fog off leaves the colour and range requested earlier in place.
    if (enable == 0)
        return;
    // The script's colour has 24 bits and the alpha byte is forced to opaque: 0x0000FF is stored
    // as 0xFF0000FF.
    GPUState_SetRenderState(RS_FOGCOLOR, (colour & 0xFFFFFFu) | 0xFF000000u);
    GPUState_SetRenderState(RS_FOGSTART, Gpu_FloatBits(start));
    GPUState_SetRenderState(RS_FOGEND, Gpu_FloatBits(end));
}

// The one place where the script blend modes are written. Unlike GPUState_SetBlendFactors it also
// sets the separate-alpha state, so a simple mode set after a sepalpha one turns that off again.
static void Gpu_SetBlend(uint32_t source, uint32_t destination, uint32_t sourceAlpha, uint32_t destinationAlpha,
    uint32_t separate)
{
    GPUState_SetRenderState(RS_SRCBLEND, source);
    GPUState_SetRenderState(RS_DESTBLEND, destination);
    GPUState_SetRenderState(RS_SRCBLENDALPHA, sourceAlpha);
    GPUState_SetRenderState(RS_DESTBLENDALPHA, destinationAlpha);
    GPUState_SetRenderState(RS_SEPARATEALPHABLENDENABLE, separate);
}

static void F_GpuSetBlendmode(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Gpu_Result(result, -1.0);
    if (argc != 1)
        return RaiseErrorText("gpu_set_blendmode() - should be passed a single parameter");
    // Mode 0 and any unknown mode keep this pair, 5 and 6. Mode 1 ends as 5 and 2, mode 2 as 5 and
    // 4, mode 3 as 1 and 4; F_GpuGetBlendmode looks up the same pairs.
    uint32_t source = 5, destination = 6;
    switch (ZyGetInt32(args, 0)) {
    case 1: destination = 2; break;
    case 2: destination = 4; break;
    case 3: source = 1, destination = 4; break;
    default: break;
    }
    Gpu_SetBlend(source, destination, source, destination, 0);
}

static void F_GpuSetBlendmodeExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Gpu_Result(result, -1.0);
    // Not exact, so an array longer than two is accepted here, unlike in the four-value builtins.
    const RValue* v = Gpu_Values(argc, args, 2, false, "gpu_set_blendmode_ext() - should be passed two parameters",
        "gpu_set_blendmode_ext() - invalid array (must be 2 values)");
    if (v == nullptr)
        return;
    uint32_t source = uint32_t(ZyGetInt32(v, 0)), destination = uint32_t(ZyGetInt32(v, 1));
    Gpu_SetBlend(source, destination, source, destination, 0);
}

static void F_GpuSetBlendmodeExtSepalpha(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Gpu_Result(result, -1.0);
    const RValue* v = Gpu_Values(argc, args, 4, true,
        "gpu_set_blendmode_ext_sepalpha() - should be passed four parameters",
        "gpu_set_blendmode_ext_sepalpha() - invalid array (must be 4 values)");
    if (v == nullptr)
        return;
    // The order is source, destination, source alpha, destination alpha. The flag is 1 even when
    // the alpha factors equal the colour ones.
    Gpu_SetBlend(uint32_t(ZyGetInt32(v, 0)), uint32_t(ZyGetInt32(v, 1)), uint32_t(ZyGetInt32(v, 2)),
        uint32_t(ZyGetInt32(v, 3)), 1);
}

static void F_GpuSetColourwriteenable(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Gpu_Result(result, -1.0);
    const RValue* v = Gpu_Values(argc, args, 4, true, "gpu_set_colourwriteenable() - should be passed four parameters",
        "gpu_set_colourwriteenable() - invalid array (must be 4 values)");
    if (v == nullptr)
        return;
    // Value i sets bit i, in the order red, green, blue, alpha: 1, 1, 0, 1 gives 1 + 2 + 8 = 11.
    // Any nonzero value counts as on.
    uint32_t mask = 0;
    for (int i = 0; i < 4; i++)
        if (ZyGetInt32(v, i) != 0)
            mask |= 1u << i;
    GPUState_SetRenderState(RS_COLORWRITEENABLE, mask);
}

// Getters.
enum GetKind : int32_t { GET_BOOL, GET_WORD, GET_FLOAT, GET_IS_ONE, GET_IS_ZERO };

// Turns a state word into the number a script sees, undoing what the matching setter did.
static double Gpu_Read(GetKind kind, uint32_t v)
{
    switch (kind) {
    case GET_BOOL: return v != 0 ? 1.0 : 0.0;
    case GET_FLOAT: return double(Gpu_BitsFloat(v));
    // Filter states can be set to other words through gpu_set_state; only 1 reads as filtered.
    case GET_IS_ONE: return v == 1 ? 1.0 : 0.0;
    case GET_IS_ZERO: return v == 0 ? 1.0 : 0.0;
    // Read as unsigned, so 0xFFFFFFFF gives 4294967295 and not -1.
    default: return double(v);
    }
}

struct RenderGetter {
    int32_t state;
    GetKind kind;
    const char* message;
};

// The order differs from s_RenderSetters from row 5 on, because the four blend factors stand
// between the cull mode and the alpha test. Row numbers are therefore not interchangeable between
// the two tables.
static const RenderGetter s_RenderGetters[] = {
    {RS_ALPHABLENDENABLE, GET_BOOL, "gpu_get_blendenable() - shouldn't take any arguments"},
    {RS_ZENABLE, GET_BOOL, "gpu_get_ztestenable() - shouldn't take any arguments"},
    {RS_ZFUNC, GET_WORD, "gpu_get_zfunc() - shouldn't take any arguments"},
    {RS_ZWRITEENABLE, GET_BOOL, "gpu_get_zwriteenable() - shouldn't take any arguments"},
    {RS_CULLMODE, GET_WORD, "gpu_get_cullmode() - shouldn't take any arguments"},
    {RS_SRCBLEND, GET_WORD, "gpu_get_blendmode_src() - shouldn't take any arguments"},
    {RS_DESTBLEND, GET_WORD, "gpu_get_blendmode_dest() - shouldn't take any arguments"},
    {RS_SRCBLENDALPHA, GET_WORD, "gpu_get_blendmode_srcalpha() - shouldn't take any arguments"},
    {RS_DESTBLENDALPHA, GET_WORD, "gpu_get_blendmode_destalpha() - shouldn't take any arguments"},
    {RS_ALPHATESTENABLE, GET_BOOL, "gpu_get_alphatestenable() - shouldn't take any arguments"},
    {RS_ALPHAREF, GET_WORD, "gpu_get_alphatestref() - shouldn't take any arguments"},
};

// Shared body of the render getters. They read the requested value, so a script sees its own
// setting at once, before any flush.
template <int Row>
static void F_GpuGetRender(RValue& result, CInstance*, CInstance*, int argc, RValue*)
{
    const RenderGetter& g = s_RenderGetters[Row];
    // The 0 stands only if the argument count is wrong; otherwise the next result replaces it.
    Gpu_Result(result, 0.0);
    if (argc != 0)
        return RaiseErrorText(g.message);
    Gpu_Result(result, Gpu_Read(g.kind, GPUState_GetRenderState(g.state)));
}

struct SamplerGetter {
    int32_t state;
    GetKind kind;
    // The result given when the arguments are wrong or, in the _ext form, the stage is out of
    // range.
    double preset;
    const char* message;
    const char* messageExt;
};

// The filter and repeat rows read the first state of their pair. If gpu_set_state gave the two
// different values, the second doesn't show here.
static const SamplerGetter s_SamplerGetters[] = {
    {SS_MAGFILTER, GET_IS_ONE, 0.0, "gpu_get_texfilter() - shouldn't take any arguments",
        "gpu_get_texfilter_ext() - wrong number of arguments - should take stage index"},
    {SS_ADDRESSU, GET_IS_ZERO, 0.0, "gpu_get_texrepeat() - shouldn't take any arguments",
        "gpu_get_texrepeat_ext() - wrong number of arguments - should take stage index"},
    {SS_MIPFILTER, GET_WORD, -1.0, "gpu_get_texmipfilter() - shouldn't take any arguments",
        "gpu_get_texmipfilter_ext() - incorrect number of parameters, should take stage index"},
    {SS_MIPBIAS, GET_FLOAT, -1.0, "gpu_get_texmipbias() - shouldn't take any parameters",
        "gpu_get_texmipbias_ext() - incorrect number of parameters, should take stage index"},
    {SS_MINMIP, GET_FLOAT, -1.0, "gpu_get_texminmip() - shouldn't take any parameters",
        "gpu_get_texminmip_ext() - incorrect number of parameters, should take stage index"},
    {SS_MAXMIP, GET_FLOAT, -1.0, "gpu_get_texmaxmip() - shouldn't take any parameters",
        "gpu_get_texmaxmip_ext() - should take stage index"},
    {SS_MAXANISO, GET_WORD, -1.0, "gpu_get_texmaxaniso() - shouldn't take any parameters",
        "gpu_get_texmaxaniso_ext() - should take stage index"},
    {SS_MIPENABLE, GET_WORD, -1.0, "gpu_get_texmipenable() - shouldn't take any parameters",
        "gpu_get_texmipenable_ext() - should take stage index"},
};

template <int Row>
static void F_GpuGetSampler(RValue& result, CInstance*, CInstance*, int argc, RValue*)
{
    const SamplerGetter& g = s_SamplerGetters[Row];
    Gpu_Result(result, g.preset);
    if (argc != 0)
        return RaiseErrorText(g.message);
    // The form without a stage answers for stage 0, though its setter writes all stages; after an
    // _ext call for another stage the two can differ.
    Gpu_Result(result, Gpu_Read(g.kind, GPUState_GetSamplerState(0, g.state)));
}

template <int Row>
static void F_GpuGetSamplerExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    const SamplerGetter& g = s_SamplerGetters[Row];
    Gpu_Result(result, g.preset);
    if (argc != 1)
        return RaiseErrorText(g.messageExt);
    int32_t stage = ZyGetInt32(args, 0);
    // A stage out of range raises no error and returns the preset, 0 or -1 by row.
    if (stage < 0 || stage >= SAMPLER_STAGE_COUNT)
        return;
    Gpu_Result(result, Gpu_Read(g.kind, GPUState_GetSamplerState(stage, g.state)));
}

// Returns enable, colour, start and end, in the order gpu_set_fog takes them. The colour includes
// the forced alpha byte, so one set as 255 reads back as 4278190335.
static void F_GpuGetFog(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    // The array is built straight into the result, so its old value has to be released first.
    RValue_Release(&result);
    ZyCreateArray(&result, 4, GPUState_GetRenderState(RS_FOGENABLE) != 0 ? 1.0 : 0.0,
        double(GPUState_GetRenderState(RS_FOGCOLOR)), double(Gpu_BitsFloat(GPUState_GetRenderState(RS_FOGSTART))),
        double(Gpu_BitsFloat(GPUState_GetRenderState(RS_FOGEND))));
}

// Finds the simple mode whose factors are in force, or -1 when the pair belongs to none of the
// four.
static void F_GpuGetBlendmode(RValue& result, CInstance*, CInstance*, int argc, RValue*)
{
    Gpu_Result(result, -1.0);
    if (argc != 0)
        return RaiseErrorText("gpu_get_blendmode() - shouldn't take any arguments");
    uint32_t source = GPUState_GetRenderState(RS_SRCBLEND), destination = GPUState_GetRenderState(RS_DESTBLEND);
    // Differing colour and alpha factors can't be told as one mode, so the -1 stays. The
    // separate-alpha flag itself isn't looked at.
    if (source != GPUState_GetRenderState(RS_SRCBLENDALPHA) || destination != GPUState_GetRenderState(RS_DESTBLENDALPHA))
        return;
    // The position is the mode number and must agree with the switch in F_GpuSetBlendmode: factors
    // 5 and 2 match entry 1, so 1 is returned.
    static const uint32_t modes[4][2] = {{5, 6}, {5, 2}, {5, 4}, {1, 4}};
    for (int32_t mode = 0; mode < 4; mode++)
        if (modes[mode][0] == source && modes[mode][1] == destination)
            return Gpu_Result(result, mode);
}

// Gives only the colour factors; differing alpha factors are seen through the sepalpha form.
static void F_GpuGetBlendmodeExt(RValue& result, CInstance*, CInstance*, int argc, RValue*)
{
    Gpu_Result(result, -1.0);
    if (argc != 0)
        return RaiseErrorText("gpu_get_blendmode_ext() - shouldn't take any arguments");
    // Frees the preset -1 before the array takes its place.
    RValue_Release(&result);
    ZyCreateArray(&result, 2, double(GPUState_GetRenderState(RS_SRCBLEND)),
        double(GPUState_GetRenderState(RS_DESTBLEND)));
}

static void F_GpuGetBlendmodeExtSepalpha(RValue& result, CInstance*, CInstance*, int argc, RValue*)
{
    Gpu_Result(result, -1.0);
    if (argc != 0)
        return RaiseErrorText("gpu_get_blendmode_ext_sepalpha() - shouldn't take any arguments");
    RValue_Release(&result);
    // The same order as the arguments of gpu_set_blendmode_ext_sepalpha.
    ZyCreateArray(&result, 4, double(GPUState_GetRenderState(RS_SRCBLEND)),
        double(GPUState_GetRenderState(RS_DESTBLEND)), double(GPUState_GetRenderState(RS_SRCBLENDALPHA)),
        double(GPUState_GetRenderState(RS_DESTBLENDALPHA)));
}

static void F_GpuGetColourwriteenable(RValue& result, CInstance*, CInstance*, int argc, RValue*)
{
    Gpu_Result(result, 0.0);
    if (argc != 0)
        return RaiseErrorText("gpu_get_colorwriteenable_r() - shouldn't take any arguments");
    uint32_t mask = GPUState_GetRenderState(RS_COLORWRITEENABLE);
    RValue_Release(&result);
    // Splits the mask into red, green, blue and alpha, the reverse of the setter: 11 becomes 1, 1,
    // 0, 1.
    ZyCreateArray(&result, 4, double(mask & 1), double((mask >> 1) & 1), double((mask >> 2) & 1),
        double((mask >> 3) & 1));
}

// Saves the requested values only and sets no result. When the stack is full the push is logged
// and dropped.
static void F_GpuPushState(RValue&, CInstance*, CInstance*, int, RValue*)
{
    GPUState_Push();
}

// The restored values reach GL at the next flush, as with any other setter.
static void F_GpuPopState(RValue&, CInstance*, CInstance*, int, RValue*)
{
    GPUState_Pop();
}

// The whole state as a map: render keys, then sampler keys followed by their stage.
struct StateKey {
    // The text used in the map, both when the state is written out and when it is read back.
    const char* key;
    int32_t state;
    // Marks states held as float bits, so that the map holds 0.5 and not the integer of its bit
    // pattern.
    bool isFloat;
};

// The states a script can carry in a map. The stencil states have no key, so gpu_get_state doesn't
// save them, while gpu_push_state does.
static const StateKey s_RenderKeys[] = {
    {"blendenable", RS_ALPHABLENDENABLE, false}, {"ztestenable", RS_ZENABLE, false}, {"zfunc", RS_ZFUNC, false},
    {"zwriteenable", RS_ZWRITEENABLE, false}, {"fogenable", RS_FOGENABLE, false}, {"fogcolor", RS_FOGCOLOR, false},
    {"fogstart", RS_FOGSTART, true}, {"fogend", RS_FOGEND, true}, {"cullmode", RS_CULLMODE, false},
    {"srcblend", RS_SRCBLEND, false}, {"destblend", RS_DESTBLEND, false}, {"srcblendalpha", RS_SRCBLENDALPHA, false},
    {"destblendalpha", RS_DESTBLENDALPHA, false}, {"sepalphaenable", RS_SEPARATEALPHABLENDENABLE, false},
    {"colorwriteenable", RS_COLORWRITEENABLE, false}, {"alphatestenable", RS_ALPHATESTENABLE, false},
    {"alphatestref", RS_ALPHAREF, false}, {"alphatestfunc", RS_ALPHAFUNC, false},
};

// These are matched as prefixes when read back, so no key may be the beginning of another; with
// the present ones at most one can match.
static const StateKey s_SamplerKeys[] = {
    {"magfilter", SS_MAGFILTER, false}, {"minfilter", SS_MINFILTER, false}, {"mipfilter", SS_MIPFILTER, false},
    {"addressu", SS_ADDRESSU, false}, {"addressv", SS_ADDRESSV, false}, {"mipmip", SS_MINMIP, true},
    {"maxmip", SS_MAXMIP, true}, {"mipbias", SS_MIPBIAS, true}, {"maxaniso", SS_MAXANISO, false},
    {"mipenable", SS_MIPENABLE, false},
};

// Adds one state to the map as a real. Here the key is passed apart from k because sampler keys
// have the stage appended.
static void Gpu_MapAdd(CDS_Map* map, const char* key, const StateKey& k, uint32_t v)
{
    RValue name, value;
    name.flags = 0;
    RValue_InitString(&name, key);
    value.flags = 0;
    value.kind = VALUE_REAL;
    value.real = k.isFloat ? double(Gpu_BitsFloat(v)) : double(v);
    map->Add(&name, &value);
    // Only the string key needs releasing; the value is a plain real that owns nothing.
    RValue_Release(&name);
}

// Makes a new map with 18 render entries and 10 sampler entries for each of the 8 stages, 98 in
// all, and returns its index. Nothing here destroys the map again, so each call leaves one more
// behind until the script destroys it.
void F_GpuGetState(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Gpu_Result(result, -1.0);
    // Held from the creation until the last entry is in, so no other thread that takes this lock
    // sees the map half filled.
    DsMutexGuard lock;
    int32_t index = DsMap_Create();
    CDS_Map* map = DsMap_Get(index);
    if (map == nullptr)
        return;
    for (const StateKey& k : s_RenderKeys)
        Gpu_MapAdd(map, k.key, k, GPUState_GetRenderState(k.state));
    char key[32];
    for (const StateKey& k : s_SamplerKeys)
        for (int32_t stage = 0; stage < SAMPLER_STAGE_COUNT; stage++) {
            // SS_MAGFILTER of stage 3 becomes "magfilter3". The longest key has nine letters and
            // one digit, well within the 32 bytes.
            std::snprintf(key, sizeof key, "%s%d", k.key, stage);
            Gpu_MapAdd(map, key, k, GPUState_GetSamplerState(stage, k.state));
        }
    // Replaces the -1, which stays if the new map could not be fetched.
    Gpu_Result(result, index);
}

// The reverse of the conversion in Gpu_MapAdd. The value is a raw state word: an "addressu0" of 0
// means repeat, without the inversion that gpu_set_texrepeat makes.
static uint32_t Gpu_EntryWord(const StateKey& k, const RValue* value)
{
    return k.isFloat ? Gpu_FloatBits(ZyGetFloat(value, 0)) : uint32_t(ZyGetInt32(value, 0));
}

// One map entry: a render key, or a sampler key followed by its stage (0 without digits).
static void Gpu_SetFromEntry(const char* key, const RValue* value)
{
    // Render keys must match in full and are tried first. A key found in neither table is ignored.
    for (const StateKey& k : s_RenderKeys)
        if (std::strcmp(key, k.key) == 0)
            return GPUState_SetRenderState(k.state, Gpu_EntryWord(k, value));
    for (const StateKey& k : s_SamplerKeys) {
        size_t length = std::strlen(k.key);
        if (std::strncmp(key, k.key, length) != 0)
            continue;
        // Reads the digits after the key: "mipbias5" leaves "5" and sets stage 5. Text after the
        // digits is not looked at.
        long stage = std::strtol(key + length, nullptr, 10);
        // "magfilter9" names a stage that doesn't exist and is dropped without an error.
        if (stage < 0 || stage >= SAMPLER_STAGE_COUNT)
            return;
        return GPUState_SetSamplerState(int32_t(stage), k.state, Gpu_EntryWord(k, value));
    }
}

// Applies the entries of a map such as gpu_get_state makes. The map may be partial: states without
// an entry keep their values.
void F_GpuSetState(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Gpu_Result(result, -1.0);
    if (argc != 1)
        return RaiseErrorText("gpu_set_state() - wrong number of arguments - should take ds_map");
    // The guard lets go while a raised error unwinds, so no other thread waits forever on the lock.
    DsMutexGuard lock;
    // Looked up with the lock already held, and the lock stays held through the walk, so the map
    // can't be changed under it by another thread that takes the lock.
    CDS_Map* map = DsMap_Get(ZyGetInt32(args, 0));
    if (map == nullptr)
        return RaiseErrorText("gpu_set_state() - ds_map index is invalid");
    // Entries whose key is not a string are skipped. Each value goes through the ordinary setters,
    // so unchanged ones cost no GL call.
    for (DsMapEntry* e = map->FindFirst(); e != nullptr; e = map->WalkNext(e))
        if (RValue_Kind(&e->key) == VALUE_STRING && e->key.str != nullptr && e->key.str->text != nullptr)
            Gpu_SetFromEntry(e->key.str->text, &e->value);
}

struct GpuRow {
    const char* name;
    Builtin function;
    // -1 marks the builtins that take either one array or separate values; they check the count
    // themselves in Gpu_Values.
    int argCount;
};

// Several functions are listed under two names, such as texfilter and tex_filter or color and
// colour, and both must point to the same instance. The number in angle brackets is a row of the
// setter or getter table that belongs to that template, so it has to be checked whenever one of
// those tables is reordered.
static const GpuRow s_Rows[] = {
    {"gpu_set_blendenable", F_GpuSetRender<0>, 1},
    {"gpu_set_ztestenable", F_GpuSetRender<1>, 1},
    {"gpu_set_zfunc", F_GpuSetRender<2>, 1},
    {"gpu_set_zwriteenable", F_GpuSetRender<3>, 1},
    {"gpu_set_fog", F_GpuSetFog, -1},
    {"gpu_set_cullmode", F_GpuSetRender<4>, 1},
    {"gpu_set_blendmode", F_GpuSetBlendmode, 1},
    {"gpu_set_blendmode_ext", F_GpuSetBlendmodeExt, -1},
    {"gpu_set_blendmode_ext_sepalpha", F_GpuSetBlendmodeExtSepalpha, -1},
    {"gpu_set_colorwriteenable", F_GpuSetColourwriteenable, -1},
    {"gpu_set_colourwriteenable", F_GpuSetColourwriteenable, -1},
    {"gpu_set_alphatestenable", F_GpuSetRender<5>, 1},
    {"gpu_set_alphatestref", F_GpuSetRender<6>, 1},
    {"gpu_set_texfilter", F_GpuSetSampler<0>, 1},
    {"gpu_set_tex_filter", F_GpuSetSampler<0>, 1},
    {"gpu_set_texfilter_ext", F_GpuSetSamplerExt<0>, 2},
    {"gpu_set_tex_filter_ext", F_GpuSetSamplerExt<0>, 2},
    {"gpu_set_texrepeat", F_GpuSetSampler<1>, 1},
    {"gpu_set_tex_repeat", F_GpuSetSampler<1>, 1},
    {"gpu_set_texrepeat_ext", F_GpuSetSamplerExt<1>, 2},
    {"gpu_set_tex_repeat_ext", F_GpuSetSamplerExt<1>, 2},
    {"gpu_set_tex_mip_filter", F_GpuSetSampler<2>, 1},
    {"gpu_set_tex_mip_filter_ext", F_GpuSetSamplerExt<2>, 2},
    {"gpu_set_tex_mip_bias", F_GpuSetSampler<3>, 1},
    {"gpu_set_tex_mip_bias_ext", F_GpuSetSamplerExt<3>, 2},
    {"gpu_set_tex_min_mip", F_GpuSetSampler<4>, 1},
    {"gpu_set_tex_min_mip_ext", F_GpuSetSamplerExt<4>, 2},
    {"gpu_set_tex_max_mip", F_GpuSetSampler<5>, 1},
    {"gpu_set_tex_max_mip_ext", F_GpuSetSamplerExt<5>, 2},
    {"gpu_set_tex_max_aniso", F_GpuSetSampler<6>, 1},
    {"gpu_set_tex_max_aniso_ext", F_GpuSetSamplerExt<6>, 2},
    {"gpu_set_tex_mip_enable", F_GpuSetSampler<7>, 1},
    {"gpu_set_tex_mip_enable_ext", F_GpuSetSamplerExt<7>, 2},
    {"gpu_get_blendenable", F_GpuGetRender<0>, 0},
    {"gpu_get_ztestenable", F_GpuGetRender<1>, 0},
    {"gpu_get_zfunc", F_GpuGetRender<2>, 0},
    {"gpu_get_zwriteenable", F_GpuGetRender<3>, 0},
    {"gpu_get_fog", F_GpuGetFog, 0},
    {"gpu_get_cullmode", F_GpuGetRender<4>, 0},
    {"gpu_get_blendmode", F_GpuGetBlendmode, 0},
    {"gpu_get_blendmode_ext", F_GpuGetBlendmodeExt, 0},
    {"gpu_get_blendmode_ext_sepalpha", F_GpuGetBlendmodeExtSepalpha, 0},
    {"gpu_get_blendmode_src", F_GpuGetRender<5>, 0},
    {"gpu_get_blendmode_dest", F_GpuGetRender<6>, 0},
    {"gpu_get_blendmode_srcalpha", F_GpuGetRender<7>, 0},
    {"gpu_get_blendmode_destalpha", F_GpuGetRender<8>, 0},
    {"gpu_get_colorwriteenable", F_GpuGetColourwriteenable, 0},
    {"gpu_get_colourwriteenable", F_GpuGetColourwriteenable, 0},
    {"gpu_get_alphatestenable", F_GpuGetRender<9>, 0},
    {"gpu_get_alphatestref", F_GpuGetRender<10>, 0},
    {"gpu_get_texfilter", F_GpuGetSampler<0>, 0},
    {"gpu_get_tex_filter", F_GpuGetSampler<0>, 0},
    {"gpu_get_texfilter_ext", F_GpuGetSamplerExt<0>, 1},
    {"gpu_get_tex_filter_ext", F_GpuGetSamplerExt<0>, 1},
    {"gpu_get_texrepeat", F_GpuGetSampler<1>, 0},
    {"gpu_get_tex_repeat", F_GpuGetSampler<1>, 0},
    {"gpu_get_texrepeat_ext", F_GpuGetSamplerExt<1>, 1},
    {"gpu_get_tex_repeat_ext", F_GpuGetSamplerExt<1>, 1},
    {"gpu_get_tex_mip_filter", F_GpuGetSampler<2>, 0},
    {"gpu_get_tex_mip_filter_ext", F_GpuGetSamplerExt<2>, 1},
    {"gpu_get_tex_mip_bias", F_GpuGetSampler<3>, 0},
    {"gpu_get_tex_mip_bias_ext", F_GpuGetSamplerExt<3>, 1},
    {"gpu_get_tex_min_mip", F_GpuGetSampler<4>, 0},
    {"gpu_get_tex_min_mip_ext", F_GpuGetSamplerExt<4>, 1},
    {"gpu_get_tex_max_mip", F_GpuGetSampler<5>, 0},
    {"gpu_get_tex_max_mip_ext", F_GpuGetSamplerExt<5>, 1},
    {"gpu_get_tex_max_aniso", F_GpuGetSampler<6>, 0},
    {"gpu_get_tex_max_aniso_ext", F_GpuGetSamplerExt<6>, 1},
    {"gpu_get_tex_mip_enable", F_GpuGetSampler<7>, 0},
    {"gpu_get_tex_mip_enable_ext", F_GpuGetSamplerExt<7>, 1},
    {"gpu_push_state", F_GpuPushState, 0},
    {"gpu_pop_state", F_GpuPopState, 0},
    {"gpu_get_state", F_GpuGetState, 0},
    {"gpu_set_state", F_GpuSetState, 1},
};

// Adds the rows in table order. The names are string literals and the table is static, so both
// outlive the registration.
void GPUStateBuiltins_Register()
{
    for (const GpuRow& row : s_Rows)
        Code_Function_Add(row.name, row.function, row.argCount, true);
}
