// Gamepad mapping strings.
#include "platform/gamepad_mapping.h"

#include <strings.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/console.h"
#include "core/memory_manager.h"
#include "core/text.h"
#include "os/os_services.h"

// Turns one gamepad mapping line into a new record and prints a record back as text. Parsing works
// on a private copy: the first two commas cut off the GUID and the name, then each later field
// goes by its key to the platform or to the slot of that name, where its value is read as an axis,
// button or hat. This table serves both directions, so its order must match GamepadMappingSlot.
// Printing walks the slots into a growing buffer, and the caller owns either result.
static const char* const GAMEPAD_SLOT_NAMES[GAMEPAD_SLOT_COUNT] = {
    "a", "b", "x", "y", "leftshoulder", "rightshoulder", "lefttrigger", "righttrigger",
    "guide", "start", "leftstick", "rightstick", "dpup", "dpdown", "dpleft", "dpright",
    "leftx", "lefty", "rightx", "righty", "back",
};

// A decimal number at text, clamped to 32 bits (a mapping is untrusted text).
static int32_t Mapping_Number(const char* text)
{
    // Text without digits reads as 0, so "b" names button 0. Where long has 32 bits, strtol itself
    // saturates and the tests below never fire; with 64 bits they do the clamping.
    long value = std::strtol(text, nullptr, 10);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return int32_t(value);
}

// The character `offset` places after text[0], or NUL when the text ends before it: a short value
// such as "h0" or "a" has nothing past its end to read.
static char Mapping_CharAt(const char* text, size_t offset)
{
    for (size_t i = 0; i < offset; i++)
        if (text[i] == '\0')
            return '\0';
    return text[offset];
}

bool GamepadMapping_ParseBinding(const char* value, GamepadBinding* binding)
{
    // An optional sign comes first, then the kind letter, then the number: "-a2" sets
    // GAMEPAD_MOD_NEGATIVE and binds axis 2.
    const char* p = value;
    if (*p == '+') {
        binding->modifiers |= GAMEPAD_MOD_POSITIVE;
        p++;
    } else if (*p == '-') {
        binding->modifiers |= GAMEPAD_MOD_NEGATIVE;
        p++;
    }
    switch (*p) {
    case 'h':
        binding->kind = GAMEPAD_BIND_HAT;
        binding->index = Mapping_Number(p + 1);
        // The mask starts three characters after the "h", as in "h0.4".
        binding->hatMask = Mapping_CharAt(p, 3) ? Mapping_Number(p + 3) : 0;
        return true;
    case 'b':
        binding->kind = GAMEPAD_BIND_BUTTON;
        binding->index = Mapping_Number(p + 1);
        return true;
    case 'a': {
        binding->kind = GAMEPAD_BIND_AXIS;
        // The number ends at the first character that is not a digit, so "a3~" gives axis 3 and
        // the "~" is handled separately.
        binding->index = Mapping_Number(p + 1);
        // The "~" is looked for two characters after the "a", as in "a3~".
        if (Mapping_CharAt(p, 2) == '~')
            binding->modifiers |= GAMEPAD_MOD_INVERT;
        return true;
    }
    default:
        g_pLogConsole->Output("Unable to parse gamepad mapping value - %s", value);
        return false;
    }
}

static int32_t Mapping_PlatformNumber(const char* value)
{
    if (strcasecmp(value, "windows") == 0)
        return GAMEPAD_PLATFORM_WINDOWS;
    if (strcasecmp(value, "mac os x") == 0)
        return GAMEPAD_PLATFORM_MACOSX;
    if (strcasecmp(value, "linux") == 0)
        return GAMEPAD_PLATFORM_LINUX;
    if (strcasecmp(value, "android") == 0)
        return GAMEPAD_PLATFORM_ANDROID;
    // An unknown platform name counts as Windows, the same fallback Mapping_PlatformText uses when
    // printing.
    return GAMEPAD_PLATFORM_WINDOWS;
}

static int32_t Mapping_SlotByName(const char* key)
{
    for (int32_t slot = 0; slot < GAMEPAD_SLOT_COUNT; slot++)
        if (strcasecmp(key, GAMEPAD_SLOT_NAMES[slot]) == 0)
            return slot;
    return -1;
}

// One "key:value" field; false when it has no colon, which ends the parse.
static bool Mapping_ApplyField(GamepadMapping* mapping, char* field)
{
    char* colon = std::strchr(field, ':');
    if (!colon)
        return false;
    *colon = '\0';
    const char* key = field;
    const char* value = colon + 1;
    // The platform is handled before the test for an empty value, so "platform:" still sets it, to
    // the Windows fallback.
    if (strcasecmp(key, "platform") == 0) {
        mapping->platform = Mapping_PlatformNumber(value);
        return true;
    }
    if (*value == '\0')
        return true;
    int32_t slot = Mapping_SlotByName(key);
    // An unknown key is skipped and still returns true, so the fields after it are read.
    if (slot < 0)
        return true;
    GamepadMapping_ParseBinding(value, &mapping->bindings[slot]);
    return true;
}

GamepadMapping* GamepadMapping_Parse(const char* text)
{
    if (!text)
        return nullptr;
    const char* firstComma = std::strchr(text, ',');
    const char* secondComma = firstComma ? std::strchr(firstComma + 1, ',') : nullptr;
    if (!secondComma)
        return nullptr;
    char* copy = ZyStrDup(text);
    // The commas were found in the caller's text, so their offsets are carried over to the copy.
    // For "g,n,a:b0" they lie at 1 and 3, which puts the name at 2 and the fields at 4.
    char* name = copy + (firstComma - text) + 1;
    char* rest = copy + (secondComma - text) + 1;
    name[-1] = '\0';
    rest[-1] = '\0';

    auto* mapping = static_cast<GamepadMapping*>(
        MemoryManager::Alloc(sizeof(GamepadMapping), __FILE__, __LINE__, true));
    mapping->guid = ZyStrDup(copy);
    mapping->name = ZyStrDup(name);
    // The running system is the default; a platform field further on overrides it.
    mapping->platform = Platform_GetOSType();
    // Index 0 is a real button or axis, so an unbound slot holds -1.
    for (GamepadBinding& binding : mapping->bindings)
        binding = {GAMEPAD_BIND_NONE, -1, -1, 0};

    char* field = rest;
    for (;;) {
        char* comma = std::strchr(field, ',');
        if (comma)
            *comma = '\0';
        // The field is applied before the comma is tested, so a last field without a trailing
        // comma still counts. After a trailing comma the field is empty, has no colon and ends the
        // loop.
        if (!Mapping_ApplyField(mapping, field) || !comma)
            break;
        field = comma + 1;
    }
    MemoryManager::Free(copy);
    return mapping;
}

// A growing text in a memory-manager block.
struct MappingText {
    char* text;
    size_t length;
    size_t capacity;
};

static void MappingText_Append(MappingText* out, const char* part)
{
    size_t n = std::strlen(part);
    // The extra 1 is the terminator. Capacity starts at 256 and doubles until the part fits:
    // length 250 plus 10 characters needs 261 bytes, so it grows to 512.
    if (out->length + n + 1 > out->capacity) {
        size_t capacity = out->capacity ? out->capacity : 256;
        while (out->length + n + 1 > capacity)
            capacity *= 2;
        out->text = static_cast<char*>(MemoryManager::ReAlloc(out->text, capacity, __FILE__, __LINE__));
        out->capacity = capacity;
    }
    std::memcpy(out->text + out->length, part, n + 1);
    out->length += n;
}

static const char* Mapping_PlatformText(int32_t platform)
{
    switch (platform) {
    case GAMEPAD_PLATFORM_MACOSX: return "Mac OS X";
    case GAMEPAD_PLATFORM_ANDROID: return "android";
    case GAMEPAD_PLATFORM_LINUX: return "linux";
    default: return "Windows";
    }
}

// "name:value," of a bound slot; nothing for an unbound one.
static void Mapping_AppendBinding(MappingText* out, const char* name, const GamepadBinding& b)
{
    // The longest value, a hat with two 11-character numbers, takes 27 bytes with its terminator.
    char value[64];
    switch (b.kind) {
    case GAMEPAD_BIND_AXIS: std::snprintf(value, sizeof value, ":a%d,", b.index); break;
    case GAMEPAD_BIND_BUTTON: std::snprintf(value, sizeof value, ":b%d,", b.index); break;
    case GAMEPAD_BIND_HAT: std::snprintf(value, sizeof value, ":h%d.%d,", b.index, b.hatMask); break;
    default: return;
    }
    MappingText_Append(out, name);
    MappingText_Append(out, value);
}

char* GamepadMapping_ToText(const GamepadMapping* mapping)
{
    // The first append allocates even for an empty GUID, because the terminator alone exceeds a
    // capacity of 0.
    MappingText out{};
    MappingText_Append(&out, mapping->guid);
    MappingText_Append(&out, ",");
    MappingText_Append(&out, mapping->name);
    MappingText_Append(&out, ",platform:");
    MappingText_Append(&out, Mapping_PlatformText(mapping->platform));
    MappingText_Append(&out, ",");
    for (int32_t slot = 0; slot < GAMEPAD_SLOT_COUNT; slot++)
        Mapping_AppendBinding(&out, GAMEPAD_SLOT_NAMES[slot], mapping->bindings[slot]);
    return out.text;
}

void GamepadMapping_Free(GamepadMapping* mapping)
{
    // The next link is not followed, so a record in a list must be unlinked before it is freed.
    if (!mapping)
        return;
    MemoryManager::Free(mapping->guid);
    MemoryManager::Free(mapping->name);
    MemoryManager::Free(mapping);
}
