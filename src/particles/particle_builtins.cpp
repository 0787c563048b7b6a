// The particle and effect builtins and their registration.
#include "core/builtin_record.h"
#include "core/rvalue.h"
#include "core/run_state.h"
#include "particles/particle_effects.h"
#include "particles/particle_system.h"
#include "room/layer_manager.h"
#include "script/builtin_table.h"
#include "particles/particles_setup.h"

namespace {

using Args = RValue*;

// Bridges script calls to the particle module: each handler converts its script arguments by
// position, calls one ParticleType_, ParticleSystem_ or ParticleEmitter_ function, and stores a
// number through Real when there is something to answer. The handlers keep no state of their own;
// objects are named by the integer ids that the create calls return. A table pairs script names
// with handlers and argument counts, and Particle_RegisterFunctions walks it to make them
// callable, leaving out the layer functions when the game data is not in the new format.
void Real(RValue& result, double value)
{
    // Must come before the fields are overwritten, since the release needs the old kind and value
    // to know what to let go.
    RValue_Release(&result);
    result.real = value;
    result.flags = 0;
    result.kind = VALUE_REAL;
}

// I, F and B take the argument array and a zero-based index but no count, so a caller must know
// that the argument is there.
int32_t I(Args args, int index)
{
    return ZyGetInt32(args, index);
}

float F(Args args, int index)
{
    return ZyGetFloat(args, index);
}

bool B(Args args, int index)
{
    return ZyGetBool(args, index);
}

// Gives every handler the signature that the table's function pointer expects. The two instance
// parameters are unnamed because no handler here uses them; argc and args are named, so a handler
// that ignores them casts them to void to silence the unused warning.
#define PARTICLE_BUILTIN(name) void name(RValue& result, CInstance*, CInstance*, int argc, Args args)

PARTICLE_BUILTIN(F_PartTypeCreate) { (void)argc; (void)args; Real(result, ParticleType_Create()); }
// Handlers that cast result to void leave it exactly as the caller passed it in; only those that
// call Real set a value.
PARTICLE_BUILTIN(F_PartTypeDestroy) { (void)result; (void)argc; ParticleType_Destroy(I(args, 0)); }
// The conditional turns the bool into the number 1 or 0, as scripts receive a real here and not a
// boolean kind.
PARTICLE_BUILTIN(F_PartTypeExists) { (void)argc; Real(result, ParticleType_Exists(I(args, 0)) ? 1 : 0); }
PARTICLE_BUILTIN(F_PartTypeClear) { (void)result; (void)argc; ParticleType_Clear(I(args, 0)); }
PARTICLE_BUILTIN(F_PartTypeShape) { (void)result; (void)argc; ParticleType_Shape(I(args, 0), I(args, 1)); }
PARTICLE_BUILTIN(F_PartTypeSprite)
{
    (void)result; (void)argc;
    ParticleType_Sprite(I(args, 0), I(args, 1), B(args, 2), B(args, 3), B(args, 4));
}
PARTICLE_BUILTIN(F_PartTypeSize)
{
    (void)result; (void)argc;
    ParticleType_Size(I(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4));
}
PARTICLE_BUILTIN(F_PartTypeScale) { (void)result; (void)argc; ParticleType_Scale(I(args, 0), F(args, 1), F(args, 2)); }
PARTICLE_BUILTIN(F_PartTypeLife) { (void)result; (void)argc; ParticleType_Life(I(args, 0), I(args, 1), I(args, 2)); }
PARTICLE_BUILTIN(F_PartTypeStep) { (void)result; (void)argc; ParticleType_Step(I(args, 0), I(args, 1), I(args, 2)); }
PARTICLE_BUILTIN(F_PartTypeDeath) { (void)result; (void)argc; ParticleType_Death(I(args, 0), I(args, 1), I(args, 2)); }
PARTICLE_BUILTIN(F_PartTypeSpeed)
{
    (void)result; (void)argc;
    ParticleType_Speed(I(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4));
}
PARTICLE_BUILTIN(F_PartTypeDirection)
{
    (void)result; (void)argc;
    ParticleType_Direction(I(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4));
}
PARTICLE_BUILTIN(F_PartTypeOrientation)
{
    (void)result; (void)argc;
    // The order differs from the script's: the bool comes last in the script call, at index 5, but
    // goes second here, ahead of the four floats at indexes 1 to 4.
    ParticleType_Orientation(I(args, 0), B(args, 5), F(args, 1), F(args, 2), F(args, 3), F(args, 4));
}
PARTICLE_BUILTIN(F_PartTypeGravity) { (void)result; (void)argc; ParticleType_Gravity(I(args, 0), F(args, 1), F(args, 2)); }
PARTICLE_BUILTIN(F_PartTypeColourMix) { (void)result; (void)argc; ParticleType_ColourMix(I(args, 0), I(args, 1), I(args, 2)); }
PARTICLE_BUILTIN(F_PartTypeColourRGB)
{
    (void)result; (void)argc;
    ParticleType_ColourRGB(I(args, 0), I(args, 1), I(args, 2), I(args, 3), I(args, 4), I(args, 5), I(args, 6));
}
PARTICLE_BUILTIN(F_PartTypeColourHSV)
{
    (void)result; (void)argc;
    ParticleType_ColourHSV(I(args, 0), I(args, 1), I(args, 2), I(args, 3), I(args, 4), I(args, 5), I(args, 6));
}
PARTICLE_BUILTIN(F_PartTypeColour1) { (void)result; (void)argc; ParticleType_Colour1(I(args, 0), I(args, 1)); }
PARTICLE_BUILTIN(F_PartTypeColour2) { (void)result; (void)argc; ParticleType_Colour2(I(args, 0), I(args, 1), I(args, 2)); }
PARTICLE_BUILTIN(F_PartTypeColour3)
{
    (void)result; (void)argc;
    ParticleType_Colour3(I(args, 0), I(args, 1), I(args, 2), I(args, 3));
}
PARTICLE_BUILTIN(F_PartTypeAlpha1) { (void)result; (void)argc; ParticleType_Alpha1(I(args, 0), F(args, 1)); }
PARTICLE_BUILTIN(F_PartTypeAlpha2) { (void)result; (void)argc; ParticleType_Alpha2(I(args, 0), F(args, 1), F(args, 2)); }
PARTICLE_BUILTIN(F_PartTypeAlpha3)
{
    (void)result; (void)argc;
    ParticleType_Alpha3(I(args, 0), F(args, 1), F(args, 2), F(args, 3));
}
PARTICLE_BUILTIN(F_PartTypeBlend) { (void)result; (void)argc; ParticleType_Blend(I(args, 0), B(args, 1)); }

// The same call as in F_PartSystemCreateLayer, with -1 in place of a layer id and persistence
// fixed to true.
PARTICLE_BUILTIN(F_PartSystemCreate) { (void)argc; (void)args; Real(result, ParticleSystem_Create(-1, true)); }
PARTICLE_BUILTIN(F_PartSystemDestroy) { (void)result; (void)argc; ParticleSystem_Destroy(I(args, 0)); }
PARTICLE_BUILTIN(F_PartSystemExists) { (void)argc; Real(result, ParticleSystem_Exists(I(args, 0)) ? 1 : 0); }
// Goes to ParticleSystem_Reset, not to ParticleSystem_Clear, which serves part_particles_clear
// below. The two script names are close but reach different functions, so keep them apart when
// editing.
PARTICLE_BUILTIN(F_PartSystemClear) { (void)result; (void)argc; ParticleSystem_Reset(I(args, 0), true); }
PARTICLE_BUILTIN(F_PartSystemDrawOrder) { (void)result; (void)argc; ParticleSystem_DrawOrder(I(args, 0), B(args, 1)); }
PARTICLE_BUILTIN(F_PartSystemDepth) { (void)result; (void)argc; ParticleSystem_Depth(I(args, 0), F(args, 1)); }
PARTICLE_BUILTIN(F_PartSystemPosition)
{
    (void)result; (void)argc;
    ParticleSystem_Position(I(args, 0), F(args, 1), F(args, 2));
}
PARTICLE_BUILTIN(F_PartSystemAutomaticUpdate)
{
    (void)result; (void)argc;
    ParticleSystem_AutomaticUpdate(I(args, 0), B(args, 1));
}
PARTICLE_BUILTIN(F_PartSystemAutomaticDraw)
{
    (void)result; (void)argc;
    ParticleSystem_AutomaticDraw(I(args, 0), B(args, 1));
}
PARTICLE_BUILTIN(F_PartSystemUpdate) { (void)result; (void)argc; ParticleSystem_Update(I(args, 0)); }
PARTICLE_BUILTIN(F_PartSystemDrawIt) { (void)result; (void)argc; ParticleSystem_DrawIt(I(args, 0)); }
PARTICLE_BUILTIN(F_PartSystemCreateLayer)
{
    // Set first so that the early return below answers -1; on success the second Real replaces it
    // with the new system's id.
    Real(result, -1);
    // The layer is looked up in the target room, and args[0] is passed as a whole value, not
    // converted to a number first, so the lookup decides how to read it.
    CLayer* layer = argc >= 1 ? LayerBuiltin_Layer(CLayerManager::GetTargetRoom(), &args[0]) : nullptr;
    if (layer == nullptr)
        return;
    // A call without the second argument makes a system that is not persistent, unlike
    // part_system_create, which passes true.
    bool persistent = argc >= 2 ? B(args, 1) : false;
    Real(result, ParticleSystem_Create(layer->id, persistent));
}
PARTICLE_BUILTIN(F_PartSystemGetLayer) { (void)argc; Real(result, ParticleSystem_GetLayer(I(args, 0))); }
PARTICLE_BUILTIN(F_PartSystemLayer)
{
    // The answer stays -1 on every path, also when the layer was set, so a script cannot tell
    // success from failure by it.
    Real(result, -1);
    if (argc < 2)
        return;
    // The layer is the second argument and the system the first. When no layer is found the system
    // is not touched.
    if (CLayer* layer = LayerBuiltin_Layer(CLayerManager::GetTargetRoom(), &args[1]))
        ParticleSystem_SetLayer(I(args, 0), layer->id);
}

PARTICLE_BUILTIN(F_PartParticlesCreate)
{
    (void)result; (void)argc;
    // The script passes the position at indexes 1 and 2 before the integer at index 3, while the
    // function wants that integer second. For (4, 10, 20, 7, 50) the call becomes (4, 7, 10, 20,
    // 50).
    ParticleSystem_CreateParticles(I(args, 0), I(args, 3), F(args, 1), F(args, 2), I(args, 4));
}
PARTICLE_BUILTIN(F_PartParticlesCreateColour)
{
    (void)result; (void)argc;
    // Reordered like the call above, with the colour at index 4 pushing the last integer to index
    // 5. The cast keeps the colour's 32 bits, so a value with the top bit set arrives unchanged
    // and not as a negative number.
    ParticleSystem_CreateParticlesColour(I(args, 0), I(args, 3), F(args, 1), F(args, 2), uint32_t(I(args, 4)),
        I(args, 5));
}
PARTICLE_BUILTIN(F_PartParticlesClear) { (void)result; (void)argc; ParticleSystem_Clear(I(args, 0)); }
PARTICLE_BUILTIN(F_PartParticlesCount) { (void)argc; Real(result, ParticleSystem_ParticleCount(I(args, 0))); }

PARTICLE_BUILTIN(F_PartEmitterCreate) { (void)argc; Real(result, ParticleEmitter_Create(I(args, 0))); }
// An emitter is addressed by two numbers, the system's id and then its own, so the calls on a
// single emitter read both.
PARTICLE_BUILTIN(F_PartEmitterDestroy) { (void)result; (void)argc; ParticleEmitter_Destroy(I(args, 0), I(args, 1)); }
PARTICLE_BUILTIN(F_PartEmitterDestroyAll) { (void)result; (void)argc; ParticleEmitter_DestroyAll(I(args, 0)); }
PARTICLE_BUILTIN(F_PartEmitterExists)
{
    (void)argc;
    Real(result, ParticleEmitter_Exists(I(args, 0), I(args, 1)) ? 1 : 0);
}
PARTICLE_BUILTIN(F_PartEmitterClear) { (void)result; (void)argc; ParticleEmitter_Clear(I(args, 0), I(args, 1)); }
PARTICLE_BUILTIN(F_PartEmitterRegion)
{
    (void)result; (void)argc;
    // Indexes 2 to 5 are read as floats and keep their fractions; the two ids and the last two
    // arguments are integers.
    ParticleEmitter_Region(I(args, 0), I(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), I(args, 6),
        I(args, 7));
}
PARTICLE_BUILTIN(F_PartEmitterBurst)
{
    (void)result; (void)argc;
    ParticleEmitter_Burst(I(args, 0), I(args, 1), I(args, 2), I(args, 3));
}
PARTICLE_BUILTIN(F_PartEmitterStream)
{
    (void)result; (void)argc;
    ParticleEmitter_Stream(I(args, 0), I(args, 1), I(args, 2), I(args, 3));
}

struct ParticleRow {
    const char* name;
    BuiltinFunction function;
    // Handed on at registration. Most handlers read their arguments without looking at argc, so
    // this must be at least the highest index read plus one: part_emitter_region reads up to index
    // 7 and has 8.
    int argCount;
    // True for the three rows that deal with layers; they are registered only if
    // GameData_NewFormat is set.
    bool layersOnly;
};

// The "color" and "colour" spellings are separate rows with the same handler and count, so a
// change to one row has to be made to its twin. The effect functions at the end are not defined
// here but registered along with the rest.
const ParticleRow s_particleRows[] = {
    {"part_type_create", F_PartTypeCreate, 0, false},
    {"part_type_destroy", F_PartTypeDestroy, 1, false},
    {"part_type_exists", F_PartTypeExists, 1, false},
    {"part_type_clear", F_PartTypeClear, 1, false},
    {"part_type_shape", F_PartTypeShape, 2, false},
    {"part_type_sprite", F_PartTypeSprite, 5, false},
    {"part_type_size", F_PartTypeSize, 5, false},
    {"part_type_scale", F_PartTypeScale, 3, false},
    {"part_type_life", F_PartTypeLife, 3, false},
    {"part_type_step", F_PartTypeStep, 3, false},
    {"part_type_death", F_PartTypeDeath, 3, false},
    {"part_type_speed", F_PartTypeSpeed, 5, false},
    {"part_type_direction", F_PartTypeDirection, 5, false},
    {"part_type_orientation", F_PartTypeOrientation, 6, false},
    {"part_type_gravity", F_PartTypeGravity, 3, false},
    {"part_type_color_mix", F_PartTypeColourMix, 3, false},
    {"part_type_colour_mix", F_PartTypeColourMix, 3, false},
    {"part_type_color_rgb", F_PartTypeColourRGB, 7, false},
    {"part_type_colour_rgb", F_PartTypeColourRGB, 7, false},
    {"part_type_color_hsv", F_PartTypeColourHSV, 7, false},
    {"part_type_colour_hsv", F_PartTypeColourHSV, 7, false},
    {"part_type_color1", F_PartTypeColour1, 2, false},
    {"part_type_colour1", F_PartTypeColour1, 2, false},
    {"part_type_color2", F_PartTypeColour2, 3, false},
    {"part_type_colour2", F_PartTypeColour2, 3, false},
    {"part_type_color3", F_PartTypeColour3, 4, false},
    {"part_type_colour3", F_PartTypeColour3, 4, false},
    {"part_type_alpha1", F_PartTypeAlpha1, 2, false},
    {"part_type_alpha2", F_PartTypeAlpha2, 3, false},
    {"part_type_alpha3", F_PartTypeAlpha3, 4, false},
    {"part_type_blend", F_PartTypeBlend, 2, false},
    {"part_system_create", F_PartSystemCreate, 0, false},
    {"part_system_destroy", F_PartSystemDestroy, 1, false},
    {"part_system_exists", F_PartSystemExists, 1, false},
    {"part_system_clear", F_PartSystemClear, 1, false},
    {"part_system_draw_order", F_PartSystemDrawOrder, 2, false},
    {"part_system_depth", F_PartSystemDepth, 2, false},
    {"part_system_position", F_PartSystemPosition, 3, false},
    {"part_system_automatic_update", F_PartSystemAutomaticUpdate, 2, false},
    {"part_system_automatic_draw", F_PartSystemAutomaticDraw, 2, false},
    {"part_system_update", F_PartSystemUpdate, 1, false},
    {"part_system_drawit", F_PartSystemDrawIt, 1, false},
    {"part_system_create_layer", F_PartSystemCreateLayer, 2, true},
    {"part_system_get_layer", F_PartSystemGetLayer, 1, true},
    {"part_system_layer", F_PartSystemLayer, 2, true},
    {"part_particles_create", F_PartParticlesCreate, 5, false},
    {"part_particles_create_color", F_PartParticlesCreateColour, 6, false},
    {"part_particles_create_colour", F_PartParticlesCreateColour, 6, false},
    {"part_particles_clear", F_PartParticlesClear, 1, false},
    {"part_particles_count", F_PartParticlesCount, 1, false},
    {"part_emitter_create", F_PartEmitterCreate, 1, false},
    {"part_emitter_destroy", F_PartEmitterDestroy, 2, false},
    {"part_emitter_destroy_all", F_PartEmitterDestroyAll, 1, false},
    {"part_emitter_exists", F_PartEmitterExists, 2, false},
    {"part_emitter_clear", F_PartEmitterClear, 2, false},
    {"part_emitter_region", F_PartEmitterRegion, 8, false},
    {"part_emitter_burst", F_PartEmitterBurst, 4, false},
    {"part_emitter_stream", F_PartEmitterStream, 4, false},
    {"effect_create_below", F_EffectCreateBelow, 5, false},
    {"effect_create_above", F_EffectCreateAbove, 5, false},
    {"effect_clear", F_EffectClear, 0, false},
};

} // namespace

// GameData_NewFormat is read while the rows are walked, so it must hold its final value before
// this call; setting it later does not add the layer functions.
void Particle_RegisterFunctions()
{
    for (const ParticleRow& row : s_particleRows)
        if (!row.layersOnly || GameData_NewFormat)
            Code_Function_Add(row.name, row.function, row.argCount, true);
}
