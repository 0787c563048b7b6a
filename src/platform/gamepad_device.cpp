// Evdev gamepad devices: probing, calibration, event reading, plugging and conversion.
#include "platform/gamepad_device.h"

#include <fcntl.h>
#include <linux/input.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "core/console.h"
#include "core/memory_manager.h"
#include "platform/gamepad.h"
#include "platform/gamepad_database.h"
#include "platform/gamepad_mapping.h"
#include "platform/gamepad_syscalls.h"

// Connects Linux input devices to the gamepad table, with slot k serving /dev/input/eventk and pad
// k. Opening a slot probes the device: it is checked, given a GUID, and its key, axis and hat
// codes are numbered from 0. Each update then drops vanished devices, marks newly opened pads
// connected, reads pending events into the slot's arrays and copies them to the pad, either raw or
// through its mapping. Gamepad_InitDevices must run before updates do anything, and a slot's
// arrays exist only while its descriptor is open.
static GamepadDevice s_devices[GAMEPAD_SLOTS];
static uint32_t s_updateCounter;
static bool s_devicesStarted; // the slots' descriptors are meaningful only once started

constexpr int32_t GAMEPAD_FIRST_PAD_KEY = 0x120;
constexpr int32_t GAMEPAD_HAT_FIRST = ABS_HAT0X;
constexpr int32_t GAMEPAD_HAT_LAST = ABS_HAT3Y;
constexpr int32_t GAMEPAD_EVENTS_PER_READ = 32;
// Outputs 0 to 15 come from the first sixteen bindings and 16 from the back binding; device
// buttons that no button output uses follow from 17.
constexpr int32_t GAMEPAD_OUT_BUTTONS = 17;
constexpr int32_t GAMEPAD_OUT_AXES = 4;

constexpr size_t LONG_BITS = sizeof(unsigned long) * 8;
// Room for bit numbers 0 up to and including the argument, hence the extra word: with 64-bit
// longs, bit 767 needs 767 / 64 + 1 = 12.
constexpr size_t Gamepad_Longs(size_t bits) { return bits / LONG_BITS + 1; }

static bool Gamepad_TestBit(const unsigned long* bits, size_t bit)
{
    // With 64-bit longs, bit 0x120 (288) is bit 32 of word 4.
    return (bits[bit / LONG_BITS] >> (bit % LONG_BITS)) & 1;
}

// Vendor and product pairs of tablets, mice and keyboards that report like joysticks.
struct GamepadIdRange {
    uint16_t vendor;
    uint16_t firstProduct;
    uint16_t lastProduct;
};

// Both ends of a product range are included, so a single product has the same number twice, while
// 0x0010 to 0x0019 covers ten products.
static const GamepadIdRange NOT_JOYSTICKS[] = {
    {0x045e, 0x009d, 0x009d}, {0x045e, 0x00b0, 0x00b0}, {0x045e, 0x00b4, 0x00b4}, {0x045e, 0x0730, 0x0730},
    {0x045e, 0x0745, 0x0745}, {0x045e, 0x0748, 0x0748}, {0x045e, 0x0750, 0x0750}, {0x045e, 0x0768, 0x0768},
    {0x045e, 0x0773, 0x0773}, {0x045e, 0x07a5, 0x07a5}, {0x045e, 0x07b2, 0x07b2}, {0x045e, 0x0800, 0x0800},
    {0x056a, 0x0010, 0x0019}, {0x056a, 0x00d1, 0x00d1}, {0x09da, 0x054f, 0x054f}, {0x09da, 0x3043, 0x3043},
    {0x09da, 0x31b5, 0x31b5}, {0x09da, 0x3997, 0x3997}, {0x09da, 0x3f8b, 0x3f8b}, {0x09da, 0x51f4, 0x51f4},
    {0x09da, 0x5589, 0x5589}, {0x09da, 0x7b22, 0x7b22}, {0x09da, 0x7f2d, 0x7f2d}, {0x09da, 0x8090, 0x8090},
    {0x09da, 0x9066, 0x9066}, {0x09da, 0x9090, 0x9090}, {0x09da, 0x90c0, 0x90c0}, {0x09da, 0xf012, 0xf012},
    {0x09da, 0xf32a, 0xf32a}, {0x09da, 0xf613, 0xf613}, {0x09da, 0xf624, 0xf624}, {0x1d57, 0xad03, 0xad03},
    {0x1e7d, 0x2e4a, 0x2e4a}, {0x20a0, 0x422d, 0x422d}, {0x2516, 0x001f, 0x001f}, {0x2516, 0x0028, 0x0028},
};

static bool Gamepad_IsNotJoystick(uint16_t vendor, uint16_t product)
{
    for (const GamepadIdRange& r : NOT_JOYSTICKS)
        if (r.vendor == vendor && product >= r.firstProduct && product <= r.lastProduct)
            return true;
    return false;
}

static void Gamepad_PutLittle16(uint8_t* at, uint16_t value)
{
    // Bytes are stored low first whatever the processor's order, because the GUID is compared as
    // text: 0x057e becomes 7e 05.
    at[0] = uint8_t(value & 0xff);
    at[1] = uint8_t(value >> 8);
}

static void Gamepad_BuildGuid(uint8_t guid[16], const input_id& id, const char* name)
{
    std::memset(guid, 0, 16);
    Gamepad_PutLittle16(guid, id.bustype);
    // Bus 5, vendor 0x057e, product 0x2009 and version 1 give 050000007e0500000920000001000000.
    // Without both a vendor and a product, up to 12 bytes of the name fill the space after the bus
    // instead, and the rest stays zero.
    if (id.vendor && id.product) {
        Gamepad_PutLittle16(guid + 4, id.vendor);
        Gamepad_PutLittle16(guid + 8, id.product);
        Gamepad_PutLittle16(guid + 12, id.version);
    } else {
        std::memcpy(guid + 4, name, strnlen(name, 12));
    }
}

GamepadDevice* GamepadDevice_At(int32_t slot)
{
    return slot >= 0 && slot < GAMEPAD_SLOTS ? &s_devices[slot] : nullptr;
}

GamepadAxisCorrection GamepadDevice_Calibrate(int32_t minimum, int32_t maximum, int32_t flat)
{
    GamepadAxisCorrection c = {};
    if (minimum == maximum)
        return c;
    c.used = 1;
    int64_t sum = int64_t(minimum) + maximum;
    // The two limits are twice the edges of the dead band around the centre; doubling avoids half
    // units. For 0 to 255 with flat 15 they are 225 and 285, the live travel is 255 - 60 = 195,
    // and coef2 is 2^28 / 195 = 1376592.
    c.coef0 = int32_t(sum - 2 * int64_t(flat));
    c.coef1 = int32_t(sum + 2 * int64_t(flat));
    int64_t t = (int64_t(maximum) - minimum) - 4 * int64_t(flat);
    // A flat wider than the range leaves no live travel: every reading is centred.
    c.range = t > 0 ? t : 0;
    c.coef2 = t > 0 ? (int64_t(1) << 28) / t : 0;
    return c;
}

int32_t GamepadDevice_Correct(const GamepadAxisCorrection& c, int32_t value)
{
    int64_t result = value;
    if (c.used) {
        // With the limits 225 and 285, a reading of 128 doubles to 256, lies between them and
        // gives 0. A reading of 200 gives 400 - 285 = 115, and 115 * 1376592 >> 13 = 19324. An
        // axis with equal minimum and maximum skips all this and is only clamped.
        int64_t w = 2 * int64_t(value);
        if (w > c.coef0)
            w = w < c.coef1 ? 0 : w - c.coef1;
        else
            w -= c.coef0;
        // A live travel above 2^28 makes coef2 round down to 0, which would hold the axis at the
        // centre, so the division is done directly. When the range is 0 as well, the other branch
        // yields the intended 0.
        if (c.coef2 == 0 && c.range > 0) {
            // Rounded down, as the shift rounds.
            int64_t scaled = w * 32768;
            result = scaled / c.range - (scaled % c.range < 0 ? 1 : 0);
        } else {
            result = (w * c.coef2) >> 13;
        }
    }
    // The scale reaches its limit before the end of the travel: in the same example 240 already
    // gives 32767 and 255 would give 37809.
    if (result < -32768)
        return -32768;
    if (result > 32767)
        return 32767;
    return int32_t(result);
}

static void GamepadDevice_FreeArrays(GamepadDevice* d)
{
    // Only the arrays go; the counts keep their old values, so code that reads the arrays must
    // first know that the slot is open.
    MemoryManager::Free(d->balls);
    MemoryManager::Free(d->buttons);
    MemoryManager::Free(d->axes);
    MemoryManager::Free(d->hats);
    d->balls = nullptr;
    d->buttons = nullptr;
    d->axes = nullptr;
    d->hats = nullptr;
}

// Closes the descriptor and frees the slot.
static void GamepadDevice_Release(GamepadDevice* d)
{
    // The test lets a closed slot be released again without closing anything; the descriptor is
    // set to -1 right after.
    if (d->fd >= 0)
        GamepadSyscalls_Get().closeFile(d->fd);
    d->fd = -1;
    GamepadDevice_FreeArrays(d);
}

// Steps 2 and 3 of the probe: the device looks like a joystick, its name, id and GUID read.
static bool GamepadDevice_LooksLikeJoystick(GamepadDevice* d)
{
    const GamepadSyscalls& sys = GamepadSyscalls_Get();
    unsigned long evBits[Gamepad_Longs(EV_MAX)] = {};
    unsigned long keyBits[Gamepad_Longs(KEY_MAX)] = {};
    unsigned long absBits[Gamepad_Longs(ABS_MAX)] = {};
    int nEv = sys.ioctlPointer(d->fd, EVIOCGBIT(0, sizeof evBits), evBits);
    int nKey = sys.ioctlPointer(d->fd, EVIOCGBIT(EV_KEY, sizeof keyBits), keyBits);
    int nAbs = sys.ioctlPointer(d->fd, EVIOCGBIT(EV_ABS, sizeof absBits), absBits);
    if (nEv < 0 || nKey < 0 || nAbs < 0) {
        g_pLogConsole->Output("Something not big enough 1 : nEVBIT=%d, nKEYBIT=%d, nABSBIT=%d\n", nEv, nKey, nAbs);
        return false;
    }
    // A pad must report keys as well as absolute X and Y axes. This turns away ordinary keyboards,
    // and mice that report only relative movement.
    if (!Gamepad_TestBit(evBits, EV_KEY) || !Gamepad_TestBit(evBits, EV_ABS) || !Gamepad_TestBit(absBits, ABS_X) ||
        !Gamepad_TestBit(absBits, ABS_Y)) {
        g_pLogConsole->Output("Something not big enough 2\n");
        return false;
    }
    char name[sizeof d->name] = {};
    if (sys.ioctlPointer(d->fd, EVIOCGNAME(sizeof name), name) < 0) {
        g_pLogConsole->Output("Nae name\n");
        return false;
    }
    name[sizeof name - 1] = '\0';
    input_id id = {};
    if (sys.ioctlPointer(d->fd, EVIOCGID, &id) < 0) {
        g_pLogConsole->Output("no EBIOCGID\n");
        return false;
    }
    if (Gamepad_IsNotJoystick(id.vendor, id.product))
        return false;
    std::printf("Joystick: %s, bustype = %d, vendor = 0x%.4x, product = 0x%.4x, version = %d\n", name, id.bustype,
                id.vendor, id.product, id.version);
    // The slot's name and GUID are written only after all checks have passed.
    std::memcpy(d->name, name, sizeof name);
    Gamepad_BuildGuid(d->guid, id, name);
    g_pLogConsole->Output("looks like a joystick with guid : ");
    for (uint8_t byte : d->guid)
        g_pLogConsole->Output("%02x", byte);
    g_pLogConsole->Output("\n");
    return true;
}

static bool GamepadDevice_ReadRange(int fd, int32_t code, input_absinfo* info)
{
    return GamepadSyscalls_Get().ioctlPointer(fd, EVIOCGABS(code), info) >= 0;
}

static void GamepadDevice_LogRange(const input_absinfo& info)
{
    std::printf("Values = { %d, %d, %d, %d, %d }\n", info.value, info.minimum, info.maximum, info.fuzz, info.flat);
}

// Turns an open descriptor into a usable slot, or closes it and returns false. It can run again on
// an open slot, since the old arrays are freed and all maps rebuilt. The pad is left disconnected
// on purpose: the next update sees that, assigns the mapping and marks it connected.
bool GamepadDevice_Probe(int32_t slot, CGamepad* pad)
{
    GamepadDevice* d = GamepadDevice_At(slot);
    if (!d || d->fd < 0)
        return false;
    const GamepadSyscalls& sys = GamepadSyscalls_Get();
    g_pLogConsole->Output("GAMEPAD: Enumerating %d\n", d->fd);
    GamepadDevice_FreeArrays(d);
    if (!GamepadDevice_LooksLikeJoystick(d)) {
        g_pLogConsole->Output("!!!!!Hmmmm we don't think this is a joystick!!!!!\n");
        // Keyboards, mice and power buttons are not set up as pads: their slot stays free.
        GamepadDevice_Release(d);
        return false;
    }
    d->mapping = GamepadMapping_FindByGuid(d->guid);
    if (!d->mapping)
        g_pLogConsole->Output("Unable to find mapping for device \"%s\"\n", d->name);
    // Reading must not wait, as the event loop stops only when a read brings nothing more.
    sys.fcntlInt(d->fd, F_SETFL, O_NONBLOCK);

    unsigned long keyBits[Gamepad_Longs(KEY_MAX)] = {};
    unsigned long absBits[Gamepad_Longs(ABS_MAX)] = {};
    unsigned long relBits[Gamepad_Longs(REL_MAX)] = {};
    sys.ioctlPointer(d->fd, EVIOCGBIT(EV_KEY, sizeof keyBits), keyBits);
    sys.ioctlPointer(d->fd, EVIOCGBIT(EV_ABS, sizeof absBits), absBits);
    sys.ioctlPointer(d->fd, EVIOCGBIT(EV_REL, sizeof relBits), relBits);

    d->buttonCount = d->axisCount = d->hatCount = d->ballCount = 0;
    // Bytes of 0xff make every map entry -1, which the event code takes to mean that the device
    // does not have that control.
    std::memset(d->keyMap, 0xff, sizeof d->keyMap);
    std::memset(d->axisMap, 0xff, sizeof d->axisMap);
    std::memset(d->hatMap, 0xff, sizeof d->hatMap);
    std::memset(d->correction, 0, sizeof d->correction);
    // Numbering starts at code 0x120, runs to the last code and then wraps round to 0, so pad
    // buttons get the lowest numbers. Mappings refer to these numbers, so changing the order would
    // break them.
    for (int32_t k = 0; k < GAMEPAD_KEY_CODES; k++) {
        int32_t code = k < GAMEPAD_KEY_CODES - GAMEPAD_FIRST_PAD_KEY ? k + GAMEPAD_FIRST_PAD_KEY
                                                                    : k - (GAMEPAD_KEY_CODES - GAMEPAD_FIRST_PAD_KEY);
        if (!Gamepad_TestBit(keyBits, size_t(code)))
            continue;
        std::printf("Joystick has button: 0x%x\n", code);
        d->keyMap[code] = int16_t(d->buttonCount++);
    }
    for (int32_t code = 0; code < ABS_MAX; code++) {
        // Hat codes are handled in pairs further down and must not use up axis numbers.
        if (code >= GAMEPAD_HAT_FIRST && code <= GAMEPAD_HAT_LAST)
            continue;
        input_absinfo info = {};
        if (!Gamepad_TestBit(absBits, size_t(code)) || !GamepadDevice_ReadRange(d->fd, code, &info))
            continue;
        std::printf("Joystick has absolute axis: 0x%.2x\n", code);
        GamepadDevice_LogRange(info);
        d->axisMap[code] = int16_t(d->axisCount++);
        d->correction[code] = GamepadDevice_Calibrate(info.minimum, info.maximum, info.flat);
    }
    for (int32_t pair = 0; pair < GAMEPAD_HAT_PAIRS; pair++) {
        int32_t x = GAMEPAD_HAT_FIRST + 2 * pair;
        input_absinfo info = {};
        // One axis of the pair is enough to make a hat; the range read here serves only as a check
        // and for the log.
        bool present = Gamepad_TestBit(absBits, size_t(x)) || Gamepad_TestBit(absBits, size_t(x + 1));
        if (!present || !(GamepadDevice_ReadRange(d->fd, x, &info) || GamepadDevice_ReadRange(d->fd, x + 1, &info)))
            continue;
        std::printf("Joystick has hat %d\n", pair);
        GamepadDevice_LogRange(info);
        // Hats are numbered in probe order, so a lone hat on a later pair is still read.
        d->hatMap[pair] = int8_t(d->hatCount++);
    }
    if (Gamepad_TestBit(relBits, REL_X) || Gamepad_TestBit(relBits, REL_Y))
        d->ballCount = 1;

    // State 1 is centred, which agrees with the zero-filled hat values allocated below.
    for (auto& state : d->hatState)
        state[0] = state[1] = 1;
    // The extra element in each array keeps the size above zero when the device has none of that
    // control.
    d->balls = static_cast<int32_t*>(
        MemoryManager::Alloc(size_t(d->ballCount + 1) * 2 * sizeof(int32_t), __FILE__, __LINE__, true));
    d->buttons = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(d->buttonCount + 1), __FILE__, __LINE__, true));
    d->axes = static_cast<int16_t*>(
        MemoryManager::Alloc(size_t(d->axisCount + 1) * sizeof(int16_t), __FILE__, __LINE__, true));
    d->hats = static_cast<int32_t*>(
        MemoryManager::Alloc(size_t(d->hatCount + 1) * sizeof(int32_t), __FILE__, __LINE__, true));
    d->axesRead = 0;

    if (pad) {
        pad->Resize(d->buttonCount, d->axisCount, pad->hatCount);
        pad->SetDescription(d->mapping ? d->mapping->name : d->name);
        pad->SetConnected(false);
    }
    return true;
}

bool GamepadDevice_Open(int32_t slot)
{
    GamepadDevice* d = GamepadDevice_At(slot);
    if (!d)
        return false;
    std::snprintf(d->path, sizeof d->path, "/dev/input/event%d", slot);
    // The old descriptor is overwritten without being closed, so call this only for a closed slot.
    // A failed open leaves a negative value, and the slot counts as free.
    d->fd = GamepadSyscalls_Get().openFile(d->path, O_RDONLY);
    if (d->fd < 0)
        return false;
    return GamepadDevice_Probe(slot, Gamepad_At(slot));
}

static void GamepadDevice_ReReadAxes(GamepadDevice* d)
{
    // Asks the device for its present positions instead of waiting for events. Axes whose minimum
    // equals their maximum are left out.
    for (int32_t code = 0; code < GAMEPAD_ABS_CODES; code++) {
        int32_t axis = d->axisMap[code];
        input_absinfo info = {};
        if (axis < 0 || !d->correction[code].used || !GamepadDevice_ReadRange(d->fd, code, &info))
            continue;
        int32_t value = GamepadDevice_Correct(d->correction[code], info.value);
        d->axes[axis] = int16_t(value);
        std::printf("Joystick : Re-read Axis %d (%d) val= %d\n", axis, code, value);
    }
}

// Hat bits for each x and y state (0 negative, 1 centred, 2 positive), indexed y * 3 + x.
static const int32_t HAT_BITS[9] = {9, 1, 3, 8, 0, 2, 12, 4, 6};

static void GamepadDevice_Event(GamepadDevice* d, const input_event& e)
{
    // The kernel sends this when its event queue overflowed and events were lost, so the stored
    // axis positions may be out of date.
    if (e.type == EV_SYN && e.code == SYN_DROPPED) {
        std::puts("Event SYN_DROPPED detected");
        GamepadDevice_ReReadAxes(d);
    } else if (e.type == EV_KEY && e.code < GAMEPAD_KEY_CODES) {
        int32_t button = d->keyMap[e.code];
        // The map gives -1 for unknown codes, so both ends are checked before the array is
        // written. Auto-repeat sends 2, which still counts as held because readers only test for
        // nonzero.
        if (button >= 0 && button < d->buttonCount)
            d->buttons[button] = uint8_t(e.value);
    } else if (e.type == EV_ABS && e.code >= GAMEPAD_HAT_FIRST && e.code <= GAMEPAD_HAT_LAST) {
        int32_t pair = (e.code - GAMEPAD_HAT_FIRST) / 2;
        int32_t axis = (e.code - GAMEPAD_HAT_FIRST) % 2;
        int32_t state = e.value < 0 ? 0 : e.value == 0 ? 1 : 2;
        if (state == d->hatState[pair][axis])
            return;
        // The state of each axis is kept because an event carries only one of them, while the hat
        // value needs both. With x negative and y centred the index is 1 * 3 + 0 = 3, which gives
        // 8; if y then goes negative, index 0 gives 9.
        d->hatState[pair][axis] = state;
        int32_t hat = d->hatMap[pair];
        if (hat >= 0 && hat < d->hatCount)
            d->hats[hat] = HAT_BITS[d->hatState[pair][1] * 3 + d->hatState[pair][0]];
    } else if (e.type == EV_ABS && e.code < GAMEPAD_ABS_CODES) {
        int32_t axis = d->axisMap[e.code];
        if (axis >= 0 && axis < d->axisCount)
            d->axes[axis] = int16_t(GamepadDevice_Correct(d->correction[e.code], e.value));
    }
}

void GamepadDevice_ReadEvents(int32_t slot)
{
    GamepadDevice* d = GamepadDevice_At(slot);
    if (!d || d->fd < 0)
        return;
    // Events report changes only, so a stick or trigger already held away from its start would
    // read 0 until it moved. The first read after a probe therefore fetches the positions.
    if (!d->axesRead) {
        GamepadDevice_ReReadAxes(d);
        d->axesRead = 1;
    }
    input_event events[GAMEPAD_EVENTS_PER_READ];
    for (;;) {
        ssize_t got = GamepadSyscalls_Get().readFile(d->fd, events, sizeof events);
        // The size is cast to a signed type so that an error result of -1 counts as smaller and
        // ends the loop; compared as unsigned it would look huge.
        if (got < ssize_t(sizeof(input_event)))
            break;
        for (ssize_t i = 0; i < got / ssize_t(sizeof(input_event)); i++)
            GamepadDevice_Event(d, events[i]);
    }
}

// Maps -32768 to 0, 0 to 0.5 and 16384 to 0.75.
static float Gamepad_RawAxisUnit(int16_t value) { return (float(value) / 32768.0f + 1.0f) / 2.0f; }

void Gamepad_ApplyRaw(CGamepad* pad, int32_t slot)
{
    const GamepadDevice* d = GamepadDevice_At(slot);
    if (!pad || !d)
        return;
    float buttons[GAMEPAD_KEY_CODES];
    float axes[GAMEPAD_ABS_CODES];
    for (int32_t b = 0; b < d->buttonCount; b++)
        buttons[b] = d->buttons[b] ? 1.0f : 0.0f;
    for (int32_t a = 0; a < d->axisCount; a++)
        axes[a] = Gamepad_RawAxisUnit(d->axes[a]);
    // The pad is resized first so that its arrays match the counts of the values handed over next.
    pad->Resize(d->buttonCount, d->axisCount, d->hatCount);
    pad->SetValues(buttons, axes, d->hats);
}

// What a binding reads, as a button (0 … 1) or as an axis (-1 … 1); its modifiers play no part.
static float Gamepad_BindingValue(const GamepadDevice* d, const GamepadBinding& b, bool forAxis, bool* usedButtons,
                                  bool* usedAxes)
{
    switch (b.kind) {
    case GAMEPAD_BIND_BUTTON:
        if (b.index < 0 || b.index >= d->buttonCount)
            return 0.0f;
        // Marks the button as taken so it is not listed again among the extra ones. A button that
        // drives an axis output is not marked and stays in the extras.
        if (!forAxis)
            usedButtons[b.index] = true;
        return d->buttons[b.index] ? 1.0f : 0.0f;
    case GAMEPAD_BIND_AXIS: {
        if (b.index < 0 || b.index >= d->axisCount)
            return 0.0f;
        // An axis read as a button is not marked as used, so a trigger appears both as a button
        // value and among the extra axes. Here the centre reads 0.5, whereas for an axis output it
        // reads 0.
        if (!forAxis)
            return Gamepad_RawAxisUnit(d->axes[b.index]);
        usedAxes[b.index] = true;
        return float(d->axes[b.index]) / 32768.0f;
    }
    case GAMEPAD_BIND_HAT:
        if (b.index < 0 || b.index >= d->hatCount)
            return 0.0f;
        return (d->hats[b.index] & b.hatMask) ? 1.0f : 0.0f;
    default:
        return 0.0f;
    }
}

void Gamepad_ApplyMapping(CGamepad* pad, int32_t slot)
{
    const GamepadDevice* d = GamepadDevice_At(slot);
    if (!pad || !d || !pad->mapping) {
        Gamepad_ApplyRaw(pad, slot);
        return;
    }
    const GamepadMapping* m = pad->mapping;
    bool usedButtons[GAMEPAD_KEY_CODES] = {};
    bool usedAxes[GAMEPAD_ABS_CODES] = {};
    float buttons[GAMEPAD_OUT_BUTTONS + GAMEPAD_KEY_CODES];
    float axes[GAMEPAD_OUT_AXES + GAMEPAD_ABS_CODES];
    // All bindings must be read before the loops below, since they set the flags that decide which
    // raw controls are appended.
    for (int32_t b = 0; b < 16; b++)
        buttons[b] = Gamepad_BindingValue(d, m->bindings[b], false, usedButtons, usedAxes);
    buttons[16] = Gamepad_BindingValue(d, m->bindings[GAMEPAD_SLOT_BACK], false, usedButtons, usedAxes);
    for (int32_t a = 0; a < GAMEPAD_OUT_AXES; a++)
        axes[a] = Gamepad_BindingValue(d, m->bindings[GAMEPAD_SLOT_LEFTX + a], true, usedButtons, usedAxes);
    int32_t buttonCount = GAMEPAD_OUT_BUTTONS;
    // Leftover buttons keep their device order: if only buttons 3 and 7 are unused, they become 17
    // and 18. The array has room for the mapped outputs plus every key code.
    for (int32_t b = 0; b < d->buttonCount; b++)
        if (!usedButtons[b])
            buttons[buttonCount++] = d->buttons[b] ? 1.0f : 0.0f;
    int32_t axisCount = GAMEPAD_OUT_AXES;
    // Leftover axes follow from 4 and use the 0 to 1 scale, unlike the four mapped ones, which run
    // from -1 to 1.
    for (int32_t a = 0; a < d->axisCount; a++)
        if (!usedAxes[a])
            axes[axisCount++] = Gamepad_RawAxisUnit(d->axes[a]);
    pad->Resize(buttonCount, axisCount, d->hatCount);
    pad->SetValues(buttons, axes, d->hats);
}

void Gamepad_InitDevices()
{
    g_pLogConsole->Output("GAMEPAD: Initialising Ubuntu support\n");
    // The table is sized first because the loop stores a pad in every empty entry, and the opening
    // loop at the end needs those pads to exist.
    Gamepad_SetCount(GAMEPAD_SLOTS);
    for (int32_t k = 0; k < GAMEPAD_SLOTS; k++) {
        if (!g_Gamepads[k])
            g_Gamepads[k] = Gamepad_Create(16, 4);
        // Starting again (another game file) closes what the last start opened.
        if (s_devicesStarted)
            GamepadDevice_Release(&s_devices[k]);
        // Static slots start with descriptor 0, which is standard input; setting -1 marks them
        // closed, and the started flag keeps the first start from closing descriptor 0.
        s_devices[k].fd = -1;
    }
    s_devicesStarted = true;
    s_updateCounter = 0;
    for (int32_t k = 0; k < GAMEPAD_SLOTS; k++)
        GamepadDevice_Open(k);
}

void Gamepad_UpdateDevices()
{
    // The loop indexes the pad table directly, so a table smaller than the slot count stops the
    // update.
    if (!s_devicesStarted || g_GamepadCount < GAMEPAD_SLOTS)
        return;
    const GamepadSyscalls& sys = GamepadSyscalls_Get();
    s_updateCounter++;
    for (int32_t k = 0; k < GAMEPAD_SLOTS; k++) {
        GamepadDevice* d = &s_devices[k];
        CGamepad* pad = g_Gamepads[k];
        if (d->fd >= 0) {
            // The device node disappears when the pad is unplugged; the slot is then closed and
            // becomes free for another device.
            if (sys.accessFile(d->path, F_OK) != 0) {
                GamepadDevice_Release(d);
                if (pad)
                    pad->SetConnected(false);
                continue;
            }
            if (!pad)
                continue;
            // The mapping is chosen only at this moment, so one set or removed by a script stays
            // in force until the pad connects again.
            if (!pad->connected) {
                pad->AssignMappingByGuid(d->guid);
                if (pad->mapping)
                    pad->SetDescription(pad->mapping->name);
                pad->SetConnected(true);
            }
            GamepadDevice_ReadEvents(k);
            if (pad->mapping)
                Gamepad_ApplyMapping(pad, k);
            else
                Gamepad_ApplyRaw(pad, k);
        } else if (uint32_t(k) == s_updateCounter % GAMEPAD_SLOTS) {
            // One slot number comes up per update, so each closed slot is retried once every 32
            // updates. The counter wraps without a jump because 32 divides its range.
            GamepadDevice_Open(k);
        }
    }
}

void Gamepad_Shutdown()
{
    // Devices are closed even when the pad table is already empty. If they were never started the
    // slots are left alone, since their descriptors mean nothing yet.
    if (s_devicesStarted)
        for (GamepadDevice& d : s_devices)
            GamepadDevice_Release(&d);
    // Clearing the flag makes later updates return at once and tells the next start that there is
    // nothing to close.
    s_devicesStarted = false;
    if (g_GamepadCount == 0)
        return;
    for (int32_t i = 0; i < g_GamepadCount; i++)
        if (g_Gamepads[i])
            g_Gamepads[i]->Destroy();
    Gamepad_SetCount(0);
}
