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

namespace {

double Number(const RValue* v)
{
    return RValue_Kind(v) == VALUE_REAL ? v->real : RValue_ToReal(v);
}

// One number's render, and whether it stayed within what the Draw's pass may take for granted: only
// the number's own fields read and written in place, its alignment and its drawing, with no script
// run (a getter, a setter, a string conversion) and its list untouched.
struct Turn {
    bool settled = true;
};

// What a pass of the Draw carries from one number to the next: where the fields of the last were
// found, and whether its turn was settled, so that the alignment it set is still centred and the room
// speed it read still holds (its getter reads the room, whichever struct asks).
struct Pass {
    GameCellHint tick, offset, alpha, value, offsetH, render;
    bool settled = false;
    double roomSpeed = 0;
};

// A field that is no number of the struct's own, read through the general road, which may run a script.
[[gnu::noinline]] double ReadFieldAnyhow(CInstance* self, const VariableNameEntry& variable, Turn& turn)
{
    turn.settled = false;
    return Game_GetSelfReal(self, variable);
}

// A number of self's own, read in place when it holds one (a Popup's fields do unless a script changed
// them), else through the general road; `cell` is kept for the write.
[[gnu::always_inline]] inline double ReadField(CInstance* self, const VariableNameEntry& variable, GameCellHint& hint,
                                               RValue*& cell, Turn& turn)
{
    cell = Game_OwnNumber(self, variable, &hint);
    return cell ? cell->real : ReadFieldAnyhow(self, variable, turn);
}

void WriteField(CInstance* self, const VariableNameEntry& variable, RValue* cell, double x)
{
    if (cell)
        Game_SetNumber(cell, x);
    else
        Game_SetSelfReal(self, variable, x);
}

// Where and how one number is drawn: the point of its pass, its rise and its alpha.
struct Placing {
    double x, y, offset, alpha;
};

// draw_text_colour of the text in white at the point moved by Offset_h (read now) and the rise.
void DrawText(CInstance* self, CInstance* other, const RValue* text, const Placing& at, Pass& pass, Turn& turn)
{
    RValue* offsetHCell;
    double offsetH = ReadField(self, g_var_Offset_h, pass.offsetH, offsetHCell, turn);
    // The arguments side by side, as the builtin reads them: numbers, which hold nothing the collector
    // must see, and the text, lent by its holder.
    RValue white = Game_Number(16777215.0);
    RValue values[8] = {Game_Number(at.x + offsetH), Game_Number(at.y - at.offset), *text, white, white, white, white,
                        Game_Number(at.alpha)};
    RValue* arguments[8] = {&values[0], &values[1], &values[2], &values[3], &values[4], &values[5], &values[6], &values[7]};
    Game_CallDropValues(self, other, g_fn_draw_text_colour, 8, arguments);
}

// The text of a Value the kind holds no text for yet (or a Value that is no number of the struct's
// own): string(Value) between the kind's prefix and suffix, held by the value from now on.
[[gnu::noinline]] void DrawNewText(CInstance* self, CInstance* other, const PopupListKind& kind, const Placing& at,
                                   Pass& pass, Turn& turn)
{
    turn.settled = false;
    GameValue value, made;
    Game_GetSelf(self, g_var_Value, value);
    const RValue* text = GameValueTexts_Find(*kind.texts, &value.v);
    if (!text) {
        Game_Call(self, other, made, g_fn_string, {&value.v});
        Surround(&made.v, kind.prefix, kind.suffix);
        text = GameValueTexts_Hold(*kind.texts, &value.v, &made.v);
    }
    DrawText(self, other, text, at, pass, turn);
}

// Render(px, py) with the struct as self, within a pass of the Draw or a pass of its own.
Turn RenderNumber(CInstance* self, CInstance* other, const PopupListKind& kind, const RValue* px, const RValue* py,
                  Pass& pass)
{
    // Each field is read once: nothing in between can change them.
    Turn turn;
    RValue *tickCell, *offsetCell, *alphaCell;
    double tick = ReadField(self, g_var_Tick, pass.tick, tickCell, turn);
    WriteField(self, g_var_Tick, tickCell, tick + 1);
    if (!pass.settled)
        pass.roomSpeed = Game_GetSelfReal(self, g_var_room_speed);
    double roomSpeed = pass.roomSpeed;
    double offset = ReadField(self, g_var_Offset, pass.offset, offsetCell, turn);
    double alpha = ReadField(self, g_var_Alpha, pass.alpha, alphaCell, turn);
    if (Game_CompareReal(tick, roomSpeed / 2) < 0) {
        offset += kind.rise;
        WriteField(self, g_var_Offset, offsetCell, offset);
    } else {
        alpha -= kind.fade;
        WriteField(self, g_var_Alpha, alphaCell, alpha);
        if (Game_CompareReal(alpha, 0) <= 0) {
            GameValue list, index, selfValue;
            Game_GetSelf(self, g_var_List, list);
            selfValue.v.obj = reinterpret_cast<ZyObjectBase*>(self);
            selfValue.v.flags = 0;
            selfValue.v.kind = VALUE_OBJECT;
            Game_Call(self, other, index, g_fn_ds_list_find_index, {&list.v, &selfValue.v});
            selfValue.Clear(); // borrowed, not counted
            Game_CallDrop(self, other, g_fn_ds_list_delete, {&list.v, &index.v});
            turn.settled = false;
        }
    }
    if (!pass.settled) {
        Game_CallReal(self, other, g_fn_draw_set_halign, {1});
        Game_CallReal(self, other, g_fn_draw_set_valign, {1});
    }
    Placing at{Number(px), Number(py), offset, alpha};
    // The text is string(Value) between the kind's prefix and suffix, made once per value: a number
    // drawn frame after frame finds it held, and a changed Value finds or makes its own.
    const RValue* value = Game_OwnNumber(self, g_var_Value, &pass.value);
    if (const RValue* held = value ? GameValueTexts_Find(*kind.texts, value) : nullptr)
        DrawText(self, other, held, at, pass, turn);
    else
        DrawNewText(self, other, kind, at, pass, turn);
    return turn;
}

} // namespace

void PopupList_Render(CInstance* self, CInstance* other, const PopupListKind& kind, int argc, RValue** args)
{
    Pass alone;
    RenderNumber(self, other, kind, Game_Arg(argc, args, 0), Game_Arg(argc, args, 1), alone);
}

void PopupList_Draw(CInstance* self, CInstance* other, const PopupListKind& kind)
{
    Game_CallReal(self, other, g_fn_draw_set_font, {5});
    GameValue list, x, y;
    Game_GetSelf(self, g_var_popupList, list);
    Game_GetSelf(self, g_var_x, x);
    Game_GetSelf(self, g_var_y, y);
    GameValue at(0.0), popup, render, result;
    RValue* find[2] = {&list.v, &at.v};
    double i = 0;
    double size = ListSize(self, other, &list.v);
    Pass pass;
    while (i < size) {
        at.SetReal(i);
        CallBuiltinByIndex(self, other, *popup.Out(), 2, g_fn_ds_list_find_value.index, find);
        if (RValue_Kind(&popup.v) != VALUE_OBJECT) {
            i++;
            continue;
        }
        CInstance* number = AsSelf(&popup.v);
        Game_GetStructMethod(number, g_var_Render, render, &pass.render);
        bool settled = false;
        if (CompiledCode_UnboundMethodFunction(&render.v) == kind.render) {
            // The kind's own Render, run here as its method call would run it; a settled turn left
            // the list as it was for the next number.
            ScriptFrameGuard frame(&g_GameStackTraceHead, kind.renderName, number);
            settled = RenderNumber(number, self, kind, &x.v, &y.v, pass).settled;
        } else {
            RValue* arguments[2] = {&x.v, &y.v};
            CallMethodValue(number, self, *result.Out(), 2, &render.v, arguments);
        }
        pass.settled = settled;
        // A number that left the list during its render hands its place to the next, which is still
        // rendered in this pass.
        double after = settled ? size : ListSize(self, other, &list.v);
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
