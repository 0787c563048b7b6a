// What the runner calls to load, register, provide, start and end the graphics' part of the game: the
// shader and texture chunks, the worker decoding of the texture pages, the builtin rows and variables of
// the graphics, and the freeing of what the scripts made at the end.
#pragma once
#include <cstdint>

class CInstance;
struct GameReader;
struct RValue;

// The shader table's reader of the "SHDR" chunk.
bool SHDR_Load(GameReader* reader);
// The remembered TPAG chunk (file offset of its data), -1 when none.
bool TPAG_Remember(GameReader* reader);
// The TXTR reader: one texture page per record; then the texture groups are remapped, and the items fixed up
// if the TPAG chunk is known (otherwise TPAG_Remember does it when it comes).
bool Texture_Load(GameReader* reader);
// The header pass's look at the TXTR chunk: its PNG images start decoding on worker threads, for the
// pages Texture_Load makes of them later (gpu/texture_decode.h).
void Texture_DecodeAhead(const GameReader* reader);
// Forgets the remembered chunks and the page-id table.
void Texture_Reset();
// Once the first frame is shown, images that no page asked for are freed, and those not yet decoded are
// not decoded: a page drawn later decodes on the main thread. Nothing after the first call.
void TextureDecode_FrameShown();
// Stops and joins the workers and frees every decoded image no page took; before the game file goes.
void TextureDecode_Stop();

// The matrix family's rows; ends by setting the matrix stack's base to identity.
void GPU_RegisterFunctions();
void Shader_RegisterFunctions();
void VertexFormat_RegisterFunctions();
void VertexBuffer_RegisterFunctions();
// Installs the validating writers (true) or the release writers through the builtin table.
void VertexBuffer_SetReleaseMode(bool validating);
// buffer_get_surface to buffer_copy_from_vertex_buffer: the buffer family's rows between
// buffer_get_address and buffer_compress.
void BufferGpu_RegisterFunctions();
// The GIF rows of the "Misc.." family, after the debug rows; game files of major version 1 get none.
void Gif_RegisterFunctions();
// The texture-page and texture-group builtins, which the runner's resource rows list: residency checks,
// prefetch and flush by page or group, the lists a group holds, and the texture debug level.
void F_TextureIsReady(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TexturePrefetch(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TextureFlush(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TextureGroupGetTextures(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TextureGroupGetSprites(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TextureGroupGetFonts(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TextureGroupGetTilesets(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TextureDebugMessages(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Builtin variables of the graphics back end, handed to the builtin variable table by name.
void Gpu_ProvideVariables();

// Every GIF never saved is closed with its buffer, and the table emptied.
void Gif_FreeAll();
// Flushes the batch and frees every format; ids keep counting.
void VertexFormat_FreeAll();
void VertexBuffer_DeleteAll();
