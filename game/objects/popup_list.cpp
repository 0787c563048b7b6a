#include "game/objects/popup_list.h"

#include <cstring>

namespace {

CInstance* AsSelf(const RValue* structValue)
{
    return reinterpret_cast<CInstance*>(structValue->obj);
}

double ListSize(CInstance* self, CInstance* other, const RValue* list)
{
    GameValue size;
    Game_Call(self, other, size, g_fn_ds_list_size, {list});
    return RValue_ToReal(&size.v);
}

// prefix + text + suffix in place, as one new string: every number is drawn every frame, so its text
// is joined without the intermediate strings of two additions.
void Surround(RValue* text, const char* prefix, const char* suffix)
{
    size_t before = std::strlen(prefix), after = std::strlen(suffix);
    if (before == 0 && after == 0)
        return;
    const char* middle = Game_Text(text); // string() always answers a text
    size_t length = middle ? size_t(text->str->length) : 0;
    RefString* joined = RefString_CreateInline(before + length + after);
    std::memcpy(joined->text, prefix, before);
    if (length)
        std::memcpy(joined->text + before, middle, length);
    std::memcpy(joined->text + before + length, suffix, after);
    RValue_Release(text);
    text->str = joined;
    text->kind = VALUE_STRING;
}

} // namespace

void PopupList_Create(CInstance* self, CInstance* other, const PopupListKind& kind, int32_t anchorObject, double dx,
                      double dy)
{
    Game_SetSelfReal(self, g_var_x, Game_GetObjectReal(anchorObject, g_var_x) + dx);
    Game_SetSelfReal(self, g_var_y, Game_GetObjectReal(anchorObject, g_var_y) + dy);
    GameValue list;
    Game_Call(self, other, list, g_fn_ds_list_create);
    Game_SetSelf(self, g_var_popupList, &list.v);
    GameValue constructor;
    RValue_InitMethod(constructor.Out(), kind.constructor, nullptr);
    Game_SetSelf(self, g_var_Popup, &constructor.v);
}

void PopupList_Add(CInstance* self, CInstance* other, const RValue* value)
{
    GameValue constructor, list, made;
    Game_GetSelf(self, g_var_Popup, constructor);
    Game_GetSelf(self, g_var_popupList, list);
    Game_Call(self, other, made, g_fn_new_object, {&constructor.v, &list.v, value});
}

void PopupList_Construct(CInstance* self, CInstance* other, const PopupListKind& kind, int argc, RValue** args)
{
    // Render lives once on the constructor's statics, set at the first construction of the run, and
    // reaches every struct through its prototype.
    int32_t script = Game_ScriptIdOf(kind.constructor);
    if (ZyObjectBase* statics = Script_GetStatics(script)) {
        GameValue render;
        Game_GetSelf(reinterpret_cast<CInstance*>(statics), g_var_Render, render);
        uint32_t had = RValue_Kind(&render.v);
        if (had == VALUE_UNSET || had == VALUE_UNDEFINED) {
            RValue_InitMethod(render.Out(), kind.render, nullptr);
            Game_SetSelf(reinterpret_cast<CInstance*>(statics), g_var_Render, &render.v);
        }
        Game_CallReal(self, other, g_fn_copy_static, {double(script)});
    }
    Game_SetSelf(self, g_var_List, Game_Arg(argc, args, 0));
    Game_SetSelfReal(self, g_var_Alpha, 1);
    Game_SetSelfReal(self, g_var_Offset, 0);
    Game_SetSelfReal(self, g_var_Offset_h, Game_CallReal(self, other, g_fn_irandom_range, {-kind.spread, kind.spread}));
    Game_SetSelf(self, g_var_Value, Game_Arg(argc, args, 1));
    Game_SetSelfReal(self, g_var_Tick, 0);
    GameValue list;
    Game_GetSelf(self, g_var_List, list);
    GameValue selfValue;
    selfValue.v.obj = reinterpret_cast<ZyObjectBase*>(self);
    selfValue.v.flags = 0;
    selfValue.v.kind = VALUE_OBJECT;
    Game_CallDrop(self, other, g_fn_ds_list_add, {&list.v, &selfValue.v});
    selfValue.Clear(); // borrowed, not counted
}

void PopupList_Render(CInstance* self, CInstance* other, const PopupListKind& kind, int argc, RValue** args)
{
    // Each field is read once: nothing in between can change them.
    double tick = Game_GetSelfReal(self, g_var_Tick);
    Game_SetSelfReal(self, g_var_Tick, tick + 1);
    double roomSpeed = Game_GetSelfReal(self, g_var_room_speed);
    double offset = Game_GetSelfReal(self, g_var_Offset), alpha = Game_GetSelfReal(self, g_var_Alpha);
    if (Game_CompareReal(tick, roomSpeed / 2) < 0) {
        offset += kind.rise;
        Game_SetSelfReal(self, g_var_Offset, offset);
    } else {
        alpha -= kind.fade;
        Game_SetSelfReal(self, g_var_Alpha, alpha);
        if (Game_CompareReal(alpha, 0) <= 0) {
            GameValue list, index, selfValue;
            Game_GetSelf(self, g_var_List, list);
            selfValue.v.obj = reinterpret_cast<ZyObjectBase*>(self);
            selfValue.v.flags = 0;
            selfValue.v.kind = VALUE_OBJECT;
            Game_Call(self, other, index, g_fn_ds_list_find_index, {&list.v, &selfValue.v});
            selfValue.Clear(); // borrowed, not counted
            Game_CallDrop(self, other, g_fn_ds_list_delete, {&list.v, &index.v});
        }
    }
    Game_CallReal(self, other, g_fn_draw_set_halign, {1});
    Game_CallReal(self, other, g_fn_draw_set_valign, {1});
    double px = RValue_ToReal(Game_Arg(argc, args, 0)), py = RValue_ToReal(Game_Arg(argc, args, 1));
    GameValue value, text;
    Game_GetSelf(self, g_var_Value, value);
    Game_Call(self, other, text, g_fn_string, {&value.v});
    Surround(&text.v, kind.prefix, kind.suffix);
    GameValue x(px + Game_GetSelfReal(self, g_var_Offset_h)), y(py - offset), white(16777215.0), shown(alpha);
    Game_CallDrop(self, other, g_fn_draw_text_colour, {&x.v, &y.v, &text.v, &white.v, &white.v, &white.v, &white.v, &shown.v});
}

void PopupList_Draw(CInstance* self, CInstance* other, const PopupListKind& kind)
{
    Game_CallReal(self, other, g_fn_draw_set_font, {5});
    GameValue list, x, y;
    Game_GetSelf(self, g_var_popupList, list);
    Game_GetSelf(self, g_var_x, x);
    Game_GetSelf(self, g_var_y, y);
    double i = 0;
    double size = ListSize(self, other, &list.v);
    while (i < size) {
        GameValue at(i), popup, render, result;
        Game_Call(self, other, popup, g_fn_ds_list_find_value, {&list.v, &at.v});
        if (RValue_Kind(&popup.v) != VALUE_OBJECT) {
            i++;
            continue;
        }
        Game_GetSelf(AsSelf(&popup.v), g_var_Render, render);
        RValue* arguments[2] = {&x.v, &y.v};
        CallMethodValue(AsSelf(&popup.v), self, *result.Out(), 2, &render.v, arguments);
        // A number that left the list during its render hands its place to the next, which is still
        // rendered in this pass.
        double after = ListSize(self, other, &list.v);
        if (after >= size)
            i++;
        size = after;
    }
    Game_CallReal(self, other, g_fn_draw_set_halign, {2});
    Game_CallReal(self, other, g_fn_draw_set_valign, {0});
    if (kind.resetFont)
        Game_CallReal(self, other, g_fn_draw_set_font, {-1});
}

void PopupList_CleanUp(CInstance* self, CInstance* other)
{
    GameValue list;
    Game_GetSelf(self, g_var_popupList, list);
    if (RValue_Kind(&list.v) == VALUE_UNDEFINED || RValue_Kind(&list.v) == VALUE_UNSET)
        return;
    Game_CallDrop(self, other, g_fn_ds_list_destroy, {&list.v});
}
