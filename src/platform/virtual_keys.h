// The table of virtual keys: screen rectangles that press a key or a mouse button while touched,
// their options-file sections, their save-game block and their drawing.
#pragma once
#include <cstdint>

class IBuffer;
struct IniFile;

constexpr int32_t VIRTUAL_KEY_COUNT = 128;
// The first value of a saved table.
constexpr int32_t VIRTUAL_KEY_SAVE_MAGIC = 852;

enum : int16_t {
    VIRTUAL_KEY_IN_USE = 1,
    VIRTUAL_KEY_VISIBLE = 2,
};

struct VirtualKey {
    int16_t flags;
    int16_t slot;    // its own index, set when the table is made
    int32_t x, y;    // GUI coordinates
    int32_t right, bottom;
    int32_t width, height;
    int32_t touch[2]; // u, v of the set's texture
    int32_t key;     // pressed while touched
    int32_t button;  // used instead of the key when the key is 0
};

extern VirtualKey VirtualKeyTable[VIRTUAL_KEY_COUNT];
// The texture name the options file gave the set (memory manager), or null.
extern char* g_VirtualKeyTexture;

// Each slot knows its number; forgets the touches of the previous step. Keys already defined stay.
void VirtualKeys_Init();
// Frees every key and the texture name (shutdown).
void VirtualKeys_End();
// The first free record, or null.
VirtualKey* VirtualKey_Alloc();
// Frees record i (0..127); other numbers do nothing.
void VirtualKey_Free(int32_t i);
void VirtualKey_FreeAll();
// Tests the touches not yet consumed against the keys in use and sets the frame copy's key or mouse
// tables: pressed in a key's first touched step, down from its second, released in the first untouched.
void VirtualKey_Update();
// The "IO_VIRTUAL_BUTTONS", "IO_BUTTON_<n>" and "IPAD_OPTIONS" sections of "options.ini".
void VirtualKey_ReadIni(const IniFile* ini);
// A key name of the options file ("vk_left", "A", "mb_left") as a key code, and a button name as a
// mouse button; both 8-bit.
int32_t IO_ParseKeyName(const char* text);
int32_t IO_ParseMouseButtonName(const char* text);
// The table into a game save, and back: 0 (nothing changed) unless the block starts with 852.
void VirtualKey_Save(IBuffer* buffer);
int32_t VirtualKey_Load(IBuffer* buffer);
// Reads the block as VirtualKey_Load does and keeps nothing: false for another first value, a negative
// count or a record cut short.
bool VirtualKey_Check(IBuffer* buffer);
