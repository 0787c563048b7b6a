// The table of virtual keys: screen rectangles that press a key or a mouse button while touched.
#include "platform/virtual_keys.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "data/buffer.h"
#include "data/ini_file.h"
#include "gpu/camera.h"
#include "platform/input_state.h"
#include "script/code_constant.h"

// Keeps a fixed table of screen rectangles and turns touches inside them into key or mouse-button
// states. Records come from the options file or a game save; flags of 0 mark a free one. Each step
// VirtualKey_Update builds a mask of touched keys, compares it with the previous step's mask and
// writes the outcome into g_Input.frame. Options are read before VirtualKeys_Init, which therefore
// must not clear the table. Save, load and check share one record layout and have to be changed
// together.
VirtualKey VirtualKeyTable[VIRTUAL_KEY_COUNT];
char* g_VirtualKeyTexture;

// One bit per key: those touched in the previous step. (A single 32-bit word would lose keys 32..127.)
static uint32_t g_VirtualKeyPrevious[VIRTUAL_KEY_COUNT / 32];

// "options.ini" is read before the input module starts, so the keys it defined are kept here.
void VirtualKeys_Init()
{
    for (int32_t i = 0; i < VIRTUAL_KEY_COUNT; i++)
        VirtualKeyTable[i].slot = static_cast<int16_t>(i);
    // With no earlier touches on record, a key touched in the next step counts as newly pressed.
    std::memset(g_VirtualKeyPrevious, 0, sizeof g_VirtualKeyPrevious);
}

// A record counts as free only when all its flags are 0. Nothing is reserved here: until the
// caller sets flags, the next call returns the same record.
VirtualKey* VirtualKey_Alloc()
{
    for (VirtualKey& key : VirtualKeyTable)
        if (key.flags == 0)
            return &key;
    return nullptr;
}

// Clears the flags alone; the rectangle and key code stay until the record is filled again.
void VirtualKey_Free(int32_t i)
{
    if (i >= 0 && i < VIRTUAL_KEY_COUNT)
        VirtualKeyTable[i].flags = 0;
}

void VirtualKey_FreeAll()
{
    for (VirtualKey& key : VirtualKeyTable)
        key.flags = 0;
}

void VirtualKeys_End()
{
    VirtualKey_FreeAll();
    MemoryManager::Free(g_VirtualKeyTexture);
    // Null again, so a later VirtualKeys_End or VirtualKey_ReadIni does not free the name twice.
    g_VirtualKeyTexture = nullptr;
}

static bool VirtualKey_InUse(const VirtualKey& key)
{
    // Looks at one bit: flags of 3 are in use, while 2, visible alone, is not.
    return (key.flags & VIRTUAL_KEY_IN_USE) != 0;
}

static bool VirtualKeys_MaskBit(const uint32_t* mask, int32_t k)
{
    // Key 37 is bit 5 of word 1.
    return (mask[k >> 5] >> (k & 31)) & 1;
}

void VirtualKey_Update()
{
    uint32_t touched[VIRTUAL_KEY_COUNT / 32] = {};
    const float* m = g_GUIInverse.m;
    for (IOTouch& touch : g_Input.touches) {
        // A negative state marks a touch not yet consumed; others were dealt with earlier.
        if (touch.state >= 0)
            continue;
        float tx = static_cast<float>(touch.x), ty = static_cast<float>(touch.y);
        // Brings the touch from window to GUI coordinates, in which the rectangles are kept. The
        // matrix is stored by columns, with the offsets in m[12] and m[13]; a scale of 0.5 without
        // offset turns 300 into 150.
        int32_t x = static_cast<int32_t>(m[0] * tx + m[4] * ty + m[12]);
        int32_t y = static_cast<int32_t>(m[1] * tx + m[5] * ty + m[13]);
        for (int32_t k = 0; k < VIRTUAL_KEY_COUNT; k++) {
            const VirtualKey& key = VirtualKeyTable[k];
            // Right and bottom are exclusive: x = 10 and width 20 cover 10 to 29. The loop goes on
            // after a hit, so overlapping keys are all touched.
            if (VirtualKey_InUse(key) && key.x <= x && x < key.right && key.y <= y && y < key.bottom)
                touched[k >> 5] |= 1u << (k & 31);
        }
        // Consumes the touch. The mask starts empty each step, so a key stays held only while
        // touches with a negative state keep arriving.
        touch.state = 0;
    }
    IOInputState& f = g_Input.frame;
    for (int32_t k = 0; k < VIRTUAL_KEY_COUNT; k++) {
        const VirtualKey& key = VirtualKeyTable[k];
        if (!VirtualKey_InUse(key))
            continue;
        bool now = VirtualKeys_MaskBit(touched, k);
        // The results are or-ed into the frame below, so an idle virtual key never clears a state
        // that something else has set.
        bool changed = now != VirtualKeys_MaskBit(g_VirtualKeyPrevious, k);
        uint8_t *pressed, *down, *released;
        // A loaded record can hold any 32-bit number; the mask keeps the index within 0 to 255.
        int32_t code = key.key & 0xFF;
        if (code != 0) {
            pressed = &f.keyPressed[code];
            down = &f.keyDown[code];
            released = &f.keyReleased[code];
        } else if (key.button >= 1 && key.button <= IO_MOUSE_BUTTONS) {
            // Buttons count from 1, the table from 0; virtual buttons act as mouse device 0.
            pressed = &f.mousePressed[0][key.button - 1];
            down = &f.mouseDown[0][key.button - 1];
            released = &f.mouseReleased[0][key.button - 1];
        } else {
            continue;
        }
        *pressed |= now && changed;
        *down |= now && !changed;
        *released |= changed && !now;
    }
    // Has to follow the loop, which still compares with the old mask.
    std::memcpy(g_VirtualKeyPrevious, touched, sizeof touched);
}

// Whether text starts with the two letters (either case) and an underscore.
static bool Name_HasPrefix(const char* text, const char* letters)
{
    // Two matching letters prove that text[2] is within the text, at worst its terminator.
    return text && strncasecmp(text, letters, 2) == 0 && text[2] == '_';
}

static int32_t VirtualKeys_ConstantInt(const char* name)
{
    const RValue* value = Code_Constant_FindNoCase(name);
    if (!value)
        return 0;
    // Converts a copy, leaving the stored constant untouched.
    RValue copy = *value;
    return static_cast<int32_t>(RValue_ToInt64(&copy));
}

int32_t IO_ParseKeyName(const char* text)
{
    // "mb_" names belong to IO_ParseMouseButtonName and give 0, no key, here. "vk_" names are
    // looked up as constants, 0 when unknown; other text counts by its first character, so "A" and
    // "Apple" both give 65.
    if (!text || !*text || Name_HasPrefix(text, "mb"))
        return 0;
    if (Name_HasPrefix(text, "vk"))
        return VirtualKeys_ConstantInt(text) & 0xFF;
    if (text[0] == ' ')
        return 0;
    return static_cast<unsigned char>(text[0]);
}

int32_t IO_ParseMouseButtonName(const char* text)
{
    return Name_HasPrefix(text, "mb") ? VirtualKeys_ConstantInt(text) & 0xFF : 0;
}

void VirtualKey_ReadIni(const IniFile* ini)
{
    if (!ini)
        return;
    int32_t count = ini->ReadInt("IO_VIRTUAL_BUTTONS", "NUM_BUTTONS", 0);
    // A missing entry leaves an earlier name in place.
    if (const char* texture = ini->ReadString("IO_VIRTUAL_BUTTONS", "TEXTURE", nullptr)) {
        MemoryManager::Free(g_VirtualKeyTexture);
        size_t n = std::strlen(texture) + 1;
        g_VirtualKeyTexture = static_cast<char*>(MemoryManager::Alloc(n, __FILE__, __LINE__, false));
        std::memcpy(g_VirtualKeyTexture, texture, n);
    }
    for (int32_t i = 0; i < count; i++) {
        // Takes free records only, so keys already defined are kept and these are added to them.
        VirtualKey* key = VirtualKey_Alloc();
        if (!key)
            break; // no free record now means none for the rest either
        char section[32];
        std::snprintf(section, sizeof section, "IO_BUTTON_%d", i);
        key->x = ini->ReadInt(section, "X", 0);
        key->y = ini->ReadInt(section, "Y", 0);
        key->width = ini->ReadInt(section, "W", 0);
        key->height = ini->ReadInt(section, "H", 0);
        key->touch[0] = ini->ReadInt(section, "U", 0);
        key->touch[1] = ini->ReadInt(section, "V", 0);
        // Added as unsigned because signed overflow is undefined; extreme file values wrap
        // instead. X = 10 and W = 20 give 30.
        key->right = static_cast<int32_t>(static_cast<uint32_t>(key->x) + static_cast<uint32_t>(key->width));
        key->bottom = static_cast<int32_t>(static_cast<uint32_t>(key->y) + static_cast<uint32_t>(key->height));
        key->key = IO_ParseKeyName(ini->ReadString(section, "KEY", nullptr));
        key->button = IO_ParseMouseButtonName(ini->ReadString(section, "BUTTON", nullptr));
        // Claims the record; without it the next VirtualKey_Alloc would hand out the same one.
        key->flags = VIRTUAL_KEY_IN_USE;
    }
    g_Input.clickOnTap = ini->ReadInt("IPAD_OPTIONS", "CLICK_ON_TAP", 0);
}

static void VirtualKeys_SaveInt16(IBuffer* buffer, int16_t v)
{
    RValue value = {};
    value.kind = VALUE_REAL;
    // A double holds every 16-bit integer exactly.
    value.real = v;
    buffer->Write(BUFFER_S16, &value);
}

static bool Load_Int16(IBuffer* buffer, int16_t* out)
{
    RValue value = {};
    bool ok = buffer->Read(BUFFER_S16, &value) == BUFFER_OK;
    *out = ok ? static_cast<int16_t>(RValue_ToInt64(&value)) : 0;
    RValue_Release(&value);
    return ok;
}

void VirtualKey_Save(IBuffer* buffer)
{
    buffer->WriteInt32(VIRTUAL_KEY_SAVE_MAGIC);
    buffer->WriteInt32(VIRTUAL_KEY_COUNT);
    for (const VirtualKey& key : VirtualKeyTable) {
        VirtualKeys_SaveInt16(buffer, key.flags);
        VirtualKeys_SaveInt16(buffer, key.slot);
        // The order must match the list in VirtualKey_Load. Free records are written too, so the
        // block is always 8 + 128 * 44 = 5640 bytes.
        const int32_t fields[10] = {key.x, key.y, key.right, key.bottom, key.width, key.height,
            key.touch[0], key.touch[1], key.key, key.button};
        for (int32_t f : fields)
            buffer->WriteInt32(f);
    }
}

// Every stored record is read, so the buffer ends up past the block; only the first 128 are kept.
int32_t VirtualKey_Load(IBuffer* buffer)
{
    int32_t magic = 0;
    if (!buffer->ReadInt32(&magic) || magic != VIRTUAL_KEY_SAVE_MAGIC)
        return 0;
    int32_t count = 0;
    buffer->ReadInt32(&count);
    for (int32_t i = 0; i < count; i++) {
        VirtualKey read = {};
        bool ok = Load_Int16(buffer, &read.flags) && Load_Int16(buffer, &read.slot);
        int32_t* fields[10] = {&read.x, &read.y, &read.right, &read.bottom, &read.width, &read.height,
            &read.touch[0], &read.touch[1], &read.key, &read.button};
        // The read stands before "&& ok", so all ten are attempted even after a failure.
        for (int32_t* f : fields)
            ok = buffer->ReadInt32(f) && ok;
        if (!ok)
            break; // the block ends early: nothing further to read
        // Replaces the whole record, flags and slot included. Records past a smaller stored count
        // keep their present contents.
        if (i < VIRTUAL_KEY_COUNT)
            VirtualKeyTable[i] = read;
    }
    return 1;
}

bool VirtualKey_Check(IBuffer* buffer)
{
    int32_t magic = 0, count = 0;
    if (!buffer->ReadInt32(&magic) || magic != VIRTUAL_KEY_SAVE_MAGIC || !buffer->ReadInt32(&count) || count < 0)
        return false;
    // Each record takes two 16-bit and ten 32-bit values.
    if (int64_t(count) * 44 > buffer->Remaining())
        return false;
    for (int32_t i = 0; i < count; i++) {
        int16_t h;
        int32_t v;
        if (!Load_Int16(buffer, &h) || !Load_Int16(buffer, &h))
            return false;
        for (int32_t f = 0; f < 10; f++)
            if (!buffer->ReadInt32(&v))
                return false;
    }
    // The buffer now stands past the block; a caller wanting to load it must first go back to its
    // start.
    return true;
}
