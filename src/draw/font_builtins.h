// The font builtins of the resource family: font records read, fonts made from installed faces and from
// sprites, replaced and deleted, and the anti-aliasing switch for fonts made at run time.
#pragma once

class CInstance;
struct RValue;

#define FONT_BUILTIN(name) void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

FONT_BUILTIN(F_FontExists);
FONT_BUILTIN(F_FontGetName);
FONT_BUILTIN(F_FontGetFontName);
FONT_BUILTIN(F_FontGetSize);
FONT_BUILTIN(F_FontGetBold);
FONT_BUILTIN(F_FontGetItalic);
FONT_BUILTIN(F_FontGetFirst);
FONT_BUILTIN(F_FontGetLast);
FONT_BUILTIN(F_FontAddEnableAA);
FONT_BUILTIN(F_FontAddGetEnableAA);
FONT_BUILTIN(F_FontAdd);
FONT_BUILTIN(F_FontAddSprite);
FONT_BUILTIN(F_FontAddSpriteExt);
FONT_BUILTIN(F_FontReplaceSprite);
FONT_BUILTIN(F_FontReplaceSpriteExt);
FONT_BUILTIN(F_FontDelete);
