// Event and key descriptions for error texts.
#include "debugger/event_names.h"

#include <cstdio>

#include "instance/object_table.h"

// Turns event type and number pairs, and key codes, into English phrases. Event_GetName chooses
// the wording by type, lets a helper or Key_GetName name the number where the type calls for it,
// and prints the whole into s_eventName. Key names are built in a buffer of their own, because
// Event_GetName formats them into this one and snprintf must not read from the buffer it writes.
static char s_eventName[512];
static char s_keyName[64];

// Doubles as the filler for unused slots in the async table.
static const char* const UNKNOWN = "<unknown>";

// Returns either a literal or scratch itself, so scratch must live as long as the result is used.
// Numbers in the gaps between the ranges end up as UNKNOWN.
static const char* EventNames_Mouse(int32_t n, char* scratch, size_t size)
{
    static const char* const s_first[] = {
        "Left Button", "Right Button", "Middle Button", "No Button", "Left Pressed", "Right Pressed",
        "Middle Pressed", "Left Released", "Right Released", "Middle Released", "Mouse Enter", "Mouse Leave",
    };
    static const char* const s_joystick[] = {"Left", "Right", "Up", "Down"};
    static const char* const s_glob[] = {
        "Glob Left Button", "Glob Right Button", "Glob Middle Button", "Glob Left Pressed", "Glob Right Pressed",
        "Glob Middle Pressed", "Glob Left Released", "Glob Right Released", "Glob Middle Released",
    };
    if (n >= 0 && n <= 11)
        return s_first[n];
    for (int pad = 1; pad <= 2; pad++) {
        int base = pad == 1 ? 16 : 31; // directions at base..base+3, buttons 1-8 at base+5..base+12
        if (n >= base && n <= base + 3) {
            std::snprintf(scratch, size, "Joystick %d %s", pad, s_joystick[n - base]);
            return scratch;
        }
        // Buttons count from 1: for pad 1, 21 - 16 - 4 = 1 and 28 gives 8; for pad 2, 36 gives 1
        // and 43 gives 8. The number between directions and buttons, 20 or 35, matches neither
        // range.
        if (n >= base + 5 && n <= base + 12) {
            std::snprintf(scratch, size, "Joystick %d Button %d", pad, n - base - 4);
            return scratch;
        }
    }
    // The range must match the nine entries of s_glob; 59 falls through to UNKNOWN.
    if (n >= 50 && n <= 58)
        return s_glob[n - 50];
    if (n == 60)
        return "Mouse Wheel Up";
    if (n == 61)
        return "Mouse Wheel Down";
    return UNKNOWN;
}

// Uses scratch in the same way as the mouse names: only the numbered phrases are printed into it,
// the rest are literals.
static const char* EventNames_Other(int32_t n, char* scratch, size_t size)
{
    static const char* const s_first[] = {
        "Outside Room", "Intersect Boundary", "Game Start", "Game End", "Room Start",
        "Room End", "No More Lives", "Animation End", "End Of Path", "No More Health",
    };
    if (n >= 0 && n <= 9)
        return s_first[n];
    // Numbered from 0, so 10 reads "User Defined 0" and 25 reads "User Defined 15".
    if (n >= 10 && n <= 25) {
        std::snprintf(scratch, size, "User Defined %d", n - 10);
        return scratch;
    }
    if (n == 30)
        return "Close Button";
    // Views are numbered from 0 too: 40 is view 0 and 47 is view 7.
    if (n >= 40 && n <= 47) {
        std::snprintf(scratch, size, "Outside View %d", n - 40);
        return scratch;
    }
    if (n >= 50 && n <= 57) {
        std::snprintf(scratch, size, "Boundary View %d", n - 50);
        return scratch;
    }
    if (n == 58)
        return "Animation Update";
    return UNKNOWN;
}

// n is already relative to the first async number. The UNKNOWN entries at 1, 4 and 5 hold their
// places so that the later names keep their index.
static const char* EventNames_Async(int32_t n)
{
    static const char* const s_names[] = {
        "Image Loaded", UNKNOWN, "HTTP", "Dialog", UNKNOWN, UNKNOWN, "IAP", "Cloud", "Networking",
        "Steam", "Social", "Push", "Save-Load", "Audio Recording", "Audio Playback", "System Event",
    };
    return n >= 0 && n <= 15 ? s_names[n] : UNKNOWN;
}

const char* Event_GetName(int32_t type, int32_t number)
{
    // Scratch for the helpers; it is copied into the event text before this function returns.
    char part[64];
    char* out = s_eventName;
    size_t size = sizeof(s_eventName);
    switch (type) {
    case 0: std::snprintf(out, size, "Create Event"); break;
    case 1: std::snprintf(out, size, "Destroy Event"); break;
    case 2: std::snprintf(out, size, "Alarm Event for alarm %d", number); break;
    case 3: std::snprintf(out, size, " Step Event%d", number); break;
    case 4: std::snprintf(out, size, " Step Event%s", Object_GetName(number)); break;
    case 5: std::snprintf(out, size, "Keyboard Event for %s Key", Key_GetName(number)); break;
    case 6: std::snprintf(out, size, "Mouse Event for %s", EventNames_Mouse(number, part, sizeof(part))); break;
    case 7:
        // Type 7 covers two families split at 60. Number 62 becomes 62 - 60 = 2, "HTTP"; anything
        // above 75 is passed as -1, which the async lookup answers with UNKNOWN.
        if (number <= 59)
            std::snprintf(out, size, "Other Event: %s", EventNames_Other(number, part, sizeof(part)));
        else
            std::snprintf(out, size, "Async Event: %s", EventNames_Async(number <= 75 ? number - 60 : -1));
        break;
    case 8: std::snprintf(out, size, "Draw Event"); break;
    case 9: std::snprintf(out, size, "Key Press Event for %s Key", Key_GetName(number)); break;
    case 10: std::snprintf(out, size, "Key Release Event for %s Key", Key_GetName(number)); break;
    case 14: std::snprintf(out, size, "PreCreate Event"); break;
    default: std::snprintf(out, size, "<Unknown Event>"); break;
    }
    return out;
}

// Fixed names are looked up first, then names are computed for runs of consecutive codes. The
// table shares no code with those runs, and a code in neither, such as 108, gives UNKNOWN.
const char* Key_GetName(int32_t code)
{
    struct KeyName {
        int32_t code;
        const char* name;
    };
    static const KeyName s_named[] = {
        {0, "<no key>"}, {1, "<any key>"}, {8, "<Backspace>"}, {9, "<Tab>"}, {13, "<Enter>"},
        {16, "<Shift>"}, {17, "<Ctrl>"}, {18, "<Alt>"}, {27, "<Escape>"}, {32, "<Space>"},
        {33, "<Page Up>"}, {34, "<Page Down>"}, {35, "<End>"}, {36, "<Home>"}, {37, "<Left>"},
        {38, "<Up>"}, {39, "<Right>"}, {40, "<Down>"}, {45, "<Insert>"}, {46, "<Delete>"},
        {106, "Keypad *"}, {107, "Keypad +"}, {109, "Keypad -"}, {110, "Keypad ."}, {111, "Keypad /"},
    };
    for (const KeyName& k : s_named)
        if (k.code == code)
            return k.name;
    // These codes equal the ASCII digits and capital letters, so the code prints as its own
    // character: 65 gives "A-key". The runs below subtract their base: 96 gives "Keypad-0", 112
    // gives "F1" and 123 gives "F12".
    if ((code >= 48 && code <= 57) || (code >= 65 && code <= 90))
        std::snprintf(s_keyName, sizeof(s_keyName), "%c-key", static_cast<char>(code));
    else if (code >= 96 && code <= 105)
        std::snprintf(s_keyName, sizeof(s_keyName), "Keypad-%d", code - 96);
    else if (code >= 112 && code <= 123)
        std::snprintf(s_keyName, sizeof(s_keyName), "F%d", code - 111);
    else
        return UNKNOWN;
    // Only computed names reach this point; the others were returned as literals.
    return s_keyName;
}
