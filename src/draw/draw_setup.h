// What the runner calls to load, register, start, step and end the drawing floor's part of the game: the
// font, sprite and texture-group chunks, the graphics builtin family, the draw state a room start returns
// to, the end of each frame's scene and the shutdown of fonts and sprites.
#pragma once
#include <cstdint>

struct GameReader;

// Adds the graphics builtin family (every drawing, display, window, surface and texture name scripts call)
// to the builtin function table in its fixed order.
void Graphics_RegisterFunctions();
// The mp_grid_draw row, which the runner adds inside the game family, where its place in the table is.
void MotionGridDraw_RegisterFunction();

// The font table: emptied (every font deleted) and filled from the "FONT" chunk; at shutdown its textures
// freed and the table emptied.
void Font_Init();
bool Font_Load(GameReader* reader);
void Font_Shutdown();

// Reads the "SPRT" chunk into the sprite table; false when a read fell outside the file.
bool Sprite_Load(GameReader* reader);
// Every filled slot's textures and then its texture entries rebuilt.
void Sprite_InitTextures();
// Deletes every sprite and name; count 0; the name map is emptied.
void Sprite_Init();
// Shutdown: names, then every sprite's textures, then the sprites; count 0.
void Sprite_Free();

// Reads the texture-group chunk into gpu/'s group table; it lists sprites, so it stands with them. False
// for a version above 1 or a record outside the file.
bool TextureGroup_Load(GameReader* reader);

// The circle precision at start-up: 24.
void Draw_InitCirclePrecision();
// The draw state a room start returns to: colour and alpha to their defaults, the font to -1 and both text
// alignments to 0.
void Draw_ResetState();
// At shutdown: the default font object freed first, then the state reset as Draw_ResetState does.
void Draw_ResetStateAndFont();
// The next nine-slice makes its prototype afresh (the variable names it was keyed by were reset).
void NineSlice_ResetPrototype();

// The end of a frame's scene, which draws the debug overlay over it. Closes the frame: the overlay's timers
// and drawing, then the batch flushed; nothing outside a scene.
void Graphics_EndFrame();
// Ends the scene (0 when the back end is not ready) and, when asked and no change to a room waits
// (the window's present flag), presents it, timing the present.
int32_t Graphics_EndScene(bool present);
// Begins, ends and presents a frame in one go.
bool Graphics_FrameNow();
// Draws the shown virtual keys as white rectangles over the frame, in the debug overlay's screen space.
void VirtualKey_Draw();
