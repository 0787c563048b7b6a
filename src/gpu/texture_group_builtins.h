// The texture-page and texture-group builtins: residency checks, prefetch and flush by page or group,
// the lists a group holds, and the texture debug level.
#pragma once

class CInstance;
struct RValue;

void F_TextureIsReady(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TexturePrefetch(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TextureFlush(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TextureGroupGetTextures(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TextureGroupGetSprites(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TextureGroupGetFonts(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TextureGroupGetTilesets(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TextureDebugMessages(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
