// Background element builtins: creating, destroying, and the fields of a background element's record.
#include "core/builtin_record.h"
#include "core/memory_manager.h"
#include "room/layer_builtin_support.h"
#include "room_record/room.h"
#include "script/builtin_table.h"
#include "script/runtime_error.h"

// Creates, destroys, reads and writes background elements for scripts. Most of the builtins are
// instances of two templates, one that stores a field of CLayerBackground and one that reads it,
// with the field picked by a member pointer at registration. Both find the record through the
// element id in argument 0, and a missing element, an element of another kind and an element
// without a record all count as a miss. Creation allocates the record apart from its element and
// links the two before the element joins a layer, so a failed join has to give back both.
static CLayerBackground* Background_Find(const RValue* args)
{
    auto* element = LayerBuiltin_ElementOf<CLayerBackgroundElement>(args, LAYER_ELEMENT_BACKGROUND);
    return element ? element->background : nullptr;
}

template <typename Field, Field CLayerBackground::*Member, Field (*Read)(const RValue*, int)>
static void F_BackgroundSet(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // The result stays -1 after a successful store too, so a script cannot tell a store from a
    // miss by it.
    LayerBuiltin_Real(result, -1.0);
    if (argc != 2)
        return LayerBuiltin_WrongCount();
    if (CLayerBackground* background = Background_Find(args))
        background->*Member = Read(args, 1);
}

template <typename Field, Field CLayerBackground::*Member, int Missing>
static void F_BackgroundGet(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerBuiltin_Real(result, -1.0);
    if (argc != 1)
        return LayerBuiltin_WrongCount();
    // Two different defaults apply: a wrong count leaves -1, while a good count with no record
    // leaves Missing. For example, layer_background_get_xscale answers 1 for an unknown element
    // id. The result is already a real at this point, so a hit only has to replace its number.
    LayerBuiltin_Real(result, Missing);
    if (CLayerBackground* background = Background_Find(args))
        result.real = static_cast<double>(background->*Member);
}

// layer_background_change shares this, and its message.
static void F_BackgroundSprite(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerBuiltin_Real(result, -1.0);
    if (argc != 2)
        return RaiseErrorText("layer_background_sprite() - wrong number of arguments");
    // Only the sprite index changes; the image index, speed and scales keep their values.
    if (CLayerBackground* background = Background_Find(args))
        background->spriteIndex = ZyGetInt32(args, 1);
}

static void F_BackgroundCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerBuiltin_Real(result, -1.0);
    if (argc != 2)
        return RaiseErrorText("layer_background_create() - wrong number of arguments");
    CRoom* room = CLayerManager::GetTargetRoom();
    CLayer* layer = LayerBuiltin_Layer(room, &args[0]);
    if (!layer)
        return RaiseErrorText("layer_background_create() - could not find specified layer in current room");
    int32_t sprite = ZyGetInt32(args, 1);
    CLayerBackgroundElement* element = CLayerManager::NewBackgroundElement();
    // The record is filled by position just below, so the values must follow the declaration order
    // of CLayerBackground. Inserting or moving a field there shifts these defaults without
    // necessarily failing to compile.
    auto* background =
        static_cast<CLayerBackground*>(MemoryManager::Alloc(sizeof(CLayerBackground), __FILE__, __LINE__, true));
    *background = CLayerBackground{true, false, sprite, false, false, 1.0f, 1.0f, false, -1, 1.0f, 0.0f, 1.0f, 0};
    element->background = background;
    // Calls the manager directly instead of LayerBuiltin_AddElement, because that helper returns
    // only the element to its pool and the separately allocated record must be freed first.
    int32_t id = CLayerManager::AddElement(room, layer, element, room == g_RunRoom);
    if (id < 0) {
        MemoryManager::Free(background);
        // Cleared before the element goes back, so that the pooled element does not carry a
        // pointer to freed memory.
        element->background = nullptr;
        CLayerManager::FreeElement(element);
        return;
    }
    result.real = id;
}

// Every element family's destroy: any kind goes; an emptied dynamic layer goes with it.
void LayerBuiltin_Destroy(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerBuiltin_Real(result, -1.0);
    if (argc != 1)
        return LayerBuiltin_WrongCount();
    if (CRoom* room = CLayerManager::GetTargetRoom())
        CLayerManager::RemoveElement(room, ZyGetInt32(args, 0), true, false);
}

// Gives the setter template a reader of the exact type its Read parameter needs when the field is
// a bool.
static bool Read_Bool(const RValue* args, int index)
{
    return ZyGetBool(args, index);
}

using B = CLayerBackground;

void LayerBackground_RegisterFunctions()
{
    // The number after each function equals the argument count that the function itself checks;
    // change both together.
    Code_Function_Add("layer_background_create", F_BackgroundCreate, 2, false);
    Code_Function_Add("layer_background_destroy", LayerBuiltin_Destroy, 1, false);
    Code_Function_Add("layer_background_visible", F_BackgroundSet<bool, &B::visible, Read_Bool>, 2, false);
    Code_Function_Add("layer_background_htiled", F_BackgroundSet<bool, &B::htiled, Read_Bool>, 2, false);
    Code_Function_Add("layer_background_vtiled", F_BackgroundSet<bool, &B::vtiled, Read_Bool>, 2, false);
    Code_Function_Add("layer_background_xscale", F_BackgroundSet<float, &B::xscale, LayerBuiltin_Float>, 2, false);
    Code_Function_Add("layer_background_yscale", F_BackgroundSet<float, &B::yscale, LayerBuiltin_Float>, 2, false);
    Code_Function_Add("layer_background_stretch", F_BackgroundSet<bool, &B::stretch, Read_Bool>, 2, false);
    Code_Function_Add("layer_background_blend", F_BackgroundSet<int32_t, &B::blend, LayerBuiltin_Int>, 2, false);
    Code_Function_Add("layer_background_alpha", F_BackgroundSet<float, &B::alpha, LayerBuiltin_Float>, 2, false);
    Code_Function_Add("layer_background_index", F_BackgroundSet<float, &B::imageIndex, LayerBuiltin_Float>, 2, false);
    Code_Function_Add("layer_background_speed", F_BackgroundSet<float, &B::imageSpeed, LayerBuiltin_Float>, 2, false);
    Code_Function_Add("layer_background_sprite", F_BackgroundSprite, 2, false);
    Code_Function_Add("layer_background_change", F_BackgroundSprite, 2, false);
    // The last template argument is what a miss reports: 1 for visible and the two scales, -1 for
    // the sprite and image index, and 0 for the rest.
    Code_Function_Add("layer_background_get_visible", F_BackgroundGet<bool, &B::visible, 1>, 1, false);
    Code_Function_Add("layer_background_get_sprite", F_BackgroundGet<int32_t, &B::spriteIndex, -1>, 1, false);
    Code_Function_Add("layer_background_get_htiled", F_BackgroundGet<bool, &B::htiled, 0>, 1, false);
    Code_Function_Add("layer_background_get_vtiled", F_BackgroundGet<bool, &B::vtiled, 0>, 1, false);
    Code_Function_Add("layer_background_get_xscale", F_BackgroundGet<float, &B::xscale, 1>, 1, false);
    Code_Function_Add("layer_background_get_yscale", F_BackgroundGet<float, &B::yscale, 1>, 1, false);
    Code_Function_Add("layer_background_get_stretch", F_BackgroundGet<bool, &B::stretch, 0>, 1, false);
    Code_Function_Add("layer_background_get_blend", F_BackgroundGet<int32_t, &B::blend, 0>, 1, false);
    Code_Function_Add("layer_background_get_alpha", F_BackgroundGet<float, &B::alpha, 0>, 1, false);
    Code_Function_Add("layer_background_get_index", F_BackgroundGet<float, &B::imageIndex, -1>, 1, false);
    Code_Function_Add("layer_background_get_speed", F_BackgroundGet<float, &B::imageSpeed, 0>, 1, false);
}
