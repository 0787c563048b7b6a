// The font builtins of the resource family.
#include "draw/font_builtins.h"

#include "core/builtin_record.h"
#include "core/rvalue.h"
#include "core/text.h"
#include "data/builtin_result.h"
#include "draw/font.h"
#include "script/runtime_error.h"
#include "sprite/sprite_table.h"

// Turns script arguments into calls on the font table and writes the answers back as script
// values. The reading builtins fetch a font record by index and answer with a fixed value when
// there is none. Those that work from a sprite, and the deleting one, first check that what they
// need exists, raise an error if not, and still set a result, because the raise can return. A
// failed check gives -1 where a font index is expected and 0 where the answer is yes or no.
static CFontQM* FontArg(RValue* args)
{
    return Font_Data(ZyGetInt32(args, 0));
}

FONT_BUILTIN(F_FontExists)
{
    (void)self, (void)other, (void)argc;
    BuiltinResult_Real(result, Font_Exists(ZyGetInt32(args, 0)) ? 1.0 : 0.0);
}

FONT_BUILTIN(F_FontGetName)
{
    (void)self, (void)other, (void)argc;
    RValue_SetString(&result, Font_GetName(ZyGetInt32(args, 0)));
}

// A missing font and a font without a face name both give the empty text, so the result alone does
// not tell them apart.
FONT_BUILTIN(F_FontGetFontName)
{
    (void)self, (void)other, (void)argc;
    const CFontQM* font = FontArg(args);
    RValue_SetString(&result, font && font->m_faceName ? font->m_faceName : "");
}

// A number of the font record, `missing` for an index that names no font.
#define FONT_GETTER(name, expression, missing)                              \
    FONT_BUILTIN(name)                                                      \
    {                                                                       \
        (void)self, (void)other, (void)argc;                                \
        const CFontQM* font = FontArg(args);                                \
        BuiltinResult_Real(result, font ? double(expression) : (missing));  \
    }

// Each expression uses the local named font inside the macro and is evaluated only when that
// pointer is not null. A missing font reads as size 0 and as neither bold nor italic, but as -1
// for the first and last character, since 0 could be a real character code.
FONT_GETTER(F_FontGetSize, font->m_size, 0.0)
FONT_GETTER(F_FontGetBold, font->m_bold ? 1 : 0, 0.0)
FONT_GETTER(F_FontGetItalic, font->m_italic ? 1 : 0, 0.0)
FONT_GETTER(F_FontGetFirst, font->m_first, -1.0)
FONT_GETTER(F_FontGetLast, font->m_last, -1.0)

FONT_BUILTIN(F_FontAddEnableAA)
{
    (void)result, (void)self, (void)other, (void)argc;
    // One switch for the whole program, not a property of a font; result stays as the caller left
    // it.
    g_FontAntialias = ZyGetBool(args, 0);
}

FONT_BUILTIN(F_FontAddGetEnableAA)
{
    (void)self, (void)other, (void)argc, (void)args;
    BuiltinResult_Real(result, g_FontAntialias ? 1.0 : 0.0);
}

FONT_BUILTIN(F_FontAdd)
{
    (void)self, (void)other, (void)argc;
    const char* name = ZyGetString(args, 0);
    // Script order puts the size second, while Font_Add takes it last, so the values go through
    // named locals instead of being passed straight on.
    float size = ZyGetFloat(args, 1);
    bool bold = ZyGetBool(args, 2);
    bool italic = ZyGetBool(args, 3);
    int32_t first = ZyGetInt32(args, 4);
    int32_t last = ZyGetInt32(args, 5);
    BuiltinResult_Real(result, Font_Add(name, bold, italic, first, last, size));
}

// The sprite a sprite font is made from; false, with the message raised, when it does not exist.
static bool FontSpriteExists(int32_t sprite, const char* message)
{
    if (Sprite_Exists(sprite))
        return true;
    // The raise may come back here, so false tells the caller to set its own failure result and
    // stop.
    RaiseErrorText(message);
    return false;
}

FONT_BUILTIN(F_FontAddSprite)
{
    (void)self, (void)other, (void)argc;
    int32_t sprite = ZyGetInt32(args, 0);
    // The other arguments are read only once the sprite is known to exist.
    if (!FontSpriteExists(sprite, "Trying to create font from non-existing sprite.")) {
        BuiltinResult_Real(result, -1.0);
        return;
    }
    BuiltinResult_Real(result, Font_AddSprite(sprite, ZyGetInt32(args, 1), ZyGetBool(args, 2), ZyGetInt32(args, 3)));
}

FONT_BUILTIN(F_FontAddSpriteExt)
{
    (void)self, (void)other, (void)argc;
    int32_t sprite = ZyGetInt32(args, 0);
    if (!FontSpriteExists(sprite, "Trying to create font from non-existing sprite.")) {
        BuiltinResult_Real(result, -1.0);
        return;
    }
    BuiltinResult_Real(
        result, Font_AddSpriteExt(sprite, ZyGetString(args, 1), ZyGetBool(args, 2), ZyGetInt32(args, 3)));
}

// The checks of the replacing forms: a missing font is reported first, and when error catching lets the
// builtin go on, the sprite decides.
static bool FontReplaceChecks(RValue& result, RValue* args, int32_t* font, int32_t* sprite)
{
    *font = ZyGetInt32(args, 0);
    *sprite = ZyGetInt32(args, 1);
    // There is no return after this raise: with font 99 missing and sprite 3 present the function
    // still gives true, and the answer of the replacing call becomes the script's result.
    if (!Font_Exists(*font))
        RaiseErrorText("Trying to replace non-existing font.");
    if (!FontSpriteExists(*sprite, "Trying to replace font from non-existing sprite.")) {
        BuiltinResult_Real(result, 0.0);
        return false;
    }
    return true;
}

FONT_BUILTIN(F_FontReplaceSprite)
{
    (void)self, (void)other, (void)argc;
    int32_t font = 0, sprite = 0;
    // On false the result has already been set to 0, so leaving at once is enough.
    if (!FontReplaceChecks(result, args, &font, &sprite))
        return;
    bool replaced = Font_ReplaceSprite(font, sprite, ZyGetInt32(args, 2), ZyGetBool(args, 3), ZyGetInt32(args, 4));
    BuiltinResult_Real(result, replaced ? 1.0 : 0.0);
}

FONT_BUILTIN(F_FontReplaceSpriteExt)
{
    (void)self, (void)other, (void)argc;
    int32_t font = 0, sprite = 0;
    if (!FontReplaceChecks(result, args, &font, &sprite))
        return;
    bool replaced =
        Font_ReplaceSpriteExt(font, sprite, ZyGetString(args, 2), ZyGetBool(args, 3), ZyGetInt32(args, 4));
    BuiltinResult_Real(result, replaced ? 1.0 : 0.0);
}

FONT_BUILTIN(F_FontDelete)
{
    (void)self, (void)other, (void)argc;
    int32_t font = ZyGetInt32(args, 0);
    // A missing font is reported as an error and answers 0; a 0 from Font_Delete itself comes
    // without a message from this builtin.
    if (!Font_Exists(font)) {
        RaiseErrorText("Trying to delete non-existing font.");
        BuiltinResult_Real(result, 0.0);
        return;
    }
    BuiltinResult_Real(result, Font_Delete(font) ? 1.0 : 0.0);
}
