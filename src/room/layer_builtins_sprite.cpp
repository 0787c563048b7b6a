// Sprite element builtins, and activating or deactivating every instance of a layer at once.
#include <strings.h>

#include <cmath>

#include "anim/sequence.h"
#include "anim/sequence_track.h"
#include "core/builtin_record.h"
#include "instance/instance.h"
#include "instance/room_entry.h"
#include "room/layer_builtin_support.h"
#include "room_record/room.h"
#include "script/builtin_table.h"
#include "script/runtime_error.h"
#include "sprite/sprite.h"
#include "sprite/sprite_table.h"

// Script functions for sprite elements on layers, plus a pair that activates or deactivates all
// instances of a layer. Simple fields are served by the shared LayerBuiltin_Set and
// LayerBuiltin_Get templates, given a member pointer and the sprite kind. Code of their own is
// kept for lookups, creation and the image index, which has to keep framePosition in step with
// imageIndex. The activation pair walks the same element list but looks for instance elements,
// changes their state and queues them in Run_PendingActivations.
static void F_SpriteGetId(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerBuiltin_Real(result, -1.0);
    if (argc != 2)
        return LayerBuiltin_WrongCount();
    CLayer* layer = LayerBuiltin_Layer(CLayerManager::GetTargetRoom(), &args[0]);
    // The name is read only once a layer is found, so the one null test covers a missing layer and
    // a missing name.
    const char* name = layer ? ZyGetString(args, 1) : nullptr;
    if (!name)
        return;
    for (const CLayerElementBase* e = layer->first; e; e = e->next) {
        // Case is ignored, and the first element with the name decides: if it is not a sprite the
        // search ends with -1, even when a sprite of that name follows.
        if (e->name && strcasecmp(e->name, name) == 0) {
            if (e->kind == LAYER_ELEMENT_SPRITE)
                result.real = e->id;
            return;
        }
    }
}

static void F_SpriteExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerBuiltin_Real(result, 0.0);
    if (argc != 2)
        return LayerBuiltin_WrongCount();
    CLayer* layer = LayerBuiltin_Layer(CLayerManager::GetTargetRoom(), &args[0]);
    if (!layer)
        return;
    const CLayerElementBase* element = LayerBuiltin_FirstWithId(layer, ZyGetInt32(args, 1));
    // An id found on this layer but held by another kind of element counts as absent.
    if (element && element->kind == LAYER_ELEMENT_SPRITE)
        result.real = 1.0;
}

static void F_SpriteCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerBuiltin_Real(result, -1.0);
    if (argc != 4)
        return RaiseErrorText("layer_sprite_create() - wrong number of arguments");
    CRoom* room = CLayerManager::GetTargetRoom();
    CLayer* layer = LayerBuiltin_Layer(room, &args[0]);
    if (!layer)
        return RaiseErrorText("layer_sprite_create() - could not find specified layer in current room\n");
    // Made only after the layer is known, and filled in before it is added, so the layer receives
    // a complete element.
    CLayerSpriteElement* element = CLayerManager::NewSpriteElement();
    element->spriteIndex = ZyGetInt32(args, 3);
    element->x = ZyGetFloat(args, 1);
    element->y = ZyGetFloat(args, 2);
    int32_t id = LayerBuiltin_AddElement(room, layer, element);
    if (id >= 0)
        result.real = id;
}

// The sprite-frames track that leads the sprite's own sequence, or null.
static CSequenceBaseTrack* Layer_SpriteFramesTrack(int32_t spriteIndex)
{
    CSprite* sprite = Sprite_Data(spriteIndex);
    // Only the head of the track list is taken. A sprite-frames track further down the list is not
    // found, and the result is then null.
    CSequenceBaseTrack* track = sprite && sprite->m_sequence ? sprite->m_sequence->tracks : nullptr;
    return track && track->type == SEQUENCE_TRACK_SPRITE_FRAMES ? track : nullptr;
}

// With a frame sequence the index wraps into its keys and the frame position follows it into the key;
// a value that is not finite is only stored.
static void F_SpriteIndex(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerBuiltin_Real(result, -1.0);
    if (argc != 2)
        return LayerBuiltin_WrongCount();
    auto* element = LayerBuiltin_ElementOf<CLayerSpriteElement>(args, LAYER_ELEMENT_SPRITE);
    if (!element)
        return;
    float x = ZyGetFloat(args, 1);
    // Infinity and NaN get no track and so skip the wrapping, where fmod would give NaN and the
    // conversion to an integer would be undefined.
    CSequenceBaseTrack* track = std::isfinite(x) ? Layer_SpriteFramesTrack(element->spriteIndex) : nullptr;
    int32_t n = track ? CSequenceBaseTrack_GetLinkedKeyframeCount(track) : 0;
    CKeyFrameStore* own = track ? track->keyframes : nullptr;
    int32_t ownCount = own ? own->count : 0;
    // Both counts must be positive: n is the divisor of the wrap, and ownCount bounds the index
    // into the track's own keys.
    if (n > 0 && ownCount > 0) {
        float count = static_cast<float>(n);
        // fmod keeps the sign of its first argument, hence the correction after it. With 4 keys,
        // 9.5 becomes 1.5, and -1.5 stays -1.5 until adding 4 makes it 2.5.
        x = std::fmod(x, count);
        if (x < 0.0f)
            x += count;
        // For example, -1e-9 plus 4 is exactly 4 in float, which would be one key too far.
        if (x >= count) // rounding can land exactly on the count
            x = 0.0f;
        float whole = std::trunc(x);
        int32_t key = static_cast<int32_t>(whole);
        // The wrap used the linked count, which may be larger than the number of keys held here;
        // the last own key then stands in.
        if (key >= ownCount)
            key = ownCount - 1;
        const Keyframe& keyframe = *own->keyframes[key];
        // The fraction is spread over the key's length: an index of 2.5 with key 2 at frame 20 and
        // length 10 gives 0.5 * 10 + 20 = 25.
        element->framePosition = (x - whole) * keyframe.length + keyframe.frame;
    }
    // Stores the wrapped value when wrapping took place, so layer_sprite_get_index may return 1.5
    // after 9.5 was set.
    element->imageIndex = x;
}

// Walks the layer from the front (deactivating) or the back (activating), stopping at the first
// instance already in the wanted state; the lists follow at the next update of the active lists.
template <bool Deactivate>
static void F_LayerActivation(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerBuiltin_Real(result, 0.0);
    if (argc != 1)
        return LayerBuiltin_WrongCount();
    CRoom* room = CLayerManager::GetTargetRoom();
    CLayer* layer = LayerBuiltin_Layer(room, &args[0]);
    // Works only while the target room is the running room; for another room nothing changes.
    if (!layer || room != g_RunRoom)
        return;
    for (CLayerElementBase* e = Deactivate ? layer->first : layer->last; e; e = Deactivate ? e->next : e->previous) {
        if (e->kind != LAYER_ELEMENT_INSTANCE)
            continue;
        CInstance* instance = static_cast<CLayerInstanceElement*>(e)->instance;
        if (!instance)
            continue;
        bool deactivated = (instance->m_instanceFlags & INSTANCE_FLAG_DEACTIVATED) != 0;
        // The early stop counts on active instances lying ahead of deactivated ones. In a layer of
        // active, active, deactivated, deactivating changes the first two and stops at the third,
        // while activating changes the third and stops at the second.
        if (deactivated == Deactivate)
            break;
        instance->SetDeactivated(Deactivate);
        // Only instances this walk has just switched are queued, never the one it stopped at.
        PendingInstanceList_Add(&Run_PendingActivations, instance);
    }
}

using S = CLayerSpriteElement;
// Travels with S through the templates below; the kind tag and the element type must describe the
// same element.
constexpr uint32_t SPRITE = LAYER_ELEMENT_SPRITE;

// Fixes everything but the field, so a new float setter needs only a member pointer at
// registration.
template <float S::*Member>
static constexpr auto SetFloat = LayerBuiltin_Set<S, SPRITE, float, Member, LayerBuiltin_Float>;
template <float S::*Member, int Missing>
static constexpr auto GetFloat = LayerBuiltin_Get<S, SPRITE, float, Member, Missing>;

void LayerSprite_RegisterFunctions()
{
    Code_Function_Add("layer_sprite_get_id", F_SpriteGetId, 2, false);
    Code_Function_Add("layer_sprite_exists", F_SpriteExists, 2, false);
    Code_Function_Add("layer_sprite_create", F_SpriteCreate, 4, false);
    Code_Function_Add("layer_sprite_destroy", LayerBuiltin_Destroy, 1, false);
    // Hands over spriteIndex alone; the image index and frame position are not part of this
    // setter.
    Code_Function_Add("layer_sprite_change", LayerBuiltin_Set<S, SPRITE, int32_t, &S::spriteIndex, LayerBuiltin_Int>, 2,
                      false);
    Code_Function_Add("layer_sprite_index", F_SpriteIndex, 2, false);
    Code_Function_Add("layer_sprite_speed", SetFloat<&S::imageSpeed>, 2, false);
    Code_Function_Add("layer_sprite_xscale", SetFloat<&S::xscale>, 2, false);
    Code_Function_Add("layer_sprite_yscale", SetFloat<&S::yscale>, 2, false);
    Code_Function_Add("layer_sprite_angle", SetFloat<&S::angle>, 2, false);
    // A colour is an unsigned integer, so it has its own reader instead of the float one.
    Code_Function_Add("layer_sprite_blend", LayerBuiltin_Set<S, SPRITE, uint32_t, &S::blend, LayerBuiltin_ReadColour>,
                      2, false);
    Code_Function_Add("layer_sprite_alpha", SetFloat<&S::alpha>, 2, false);
    Code_Function_Add("layer_sprite_x", SetFloat<&S::x>, 2, false);
    Code_Function_Add("layer_sprite_y", SetFloat<&S::y>, 2, false);
    Code_Function_Add("layer_sprite_get_sprite", LayerBuiltin_Get<S, SPRITE, int32_t, &S::spriteIndex, -1>, 1, false);
    Code_Function_Add("layer_sprite_get_index", GetFloat<&S::imageIndex, -1>, 1, false);
    Code_Function_Add("layer_sprite_get_speed", GetFloat<&S::imageSpeed, 0>, 1, false);
    // A missing element reads as scale 1 but as alpha 0 further down, so the fallback has to be
    // chosen for each field.
    Code_Function_Add("layer_sprite_get_xscale", GetFloat<&S::xscale, 1>, 1, false);
    Code_Function_Add("layer_sprite_get_yscale", GetFloat<&S::yscale, 1>, 1, false);
    Code_Function_Add("layer_sprite_get_angle", GetFloat<&S::angle, 0>, 1, false);
    Code_Function_Add("layer_sprite_get_blend", LayerBuiltin_Get<S, SPRITE, uint32_t, &S::blend, 0>, 1, false);
    Code_Function_Add("layer_sprite_get_alpha", GetFloat<&S::alpha, 0>, 1, false);
    Code_Function_Add("layer_sprite_get_x", GetFloat<&S::x, 0>, 1, false);
    Code_Function_Add("layer_sprite_get_y", GetFloat<&S::y, 0>, 1, false);
    // The template argument is the wanted deactivated state, so false activates and true
    // deactivates.
    Code_Function_Add("instance_activate_layer", F_LayerActivation<false>, 1, false);
    Code_Function_Add("instance_deactivate_layer", F_LayerActivation<true>, 1, false);
}
