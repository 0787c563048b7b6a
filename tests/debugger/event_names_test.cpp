// Event and key descriptions of error headers.
#include "debugger/event_names.h"

#include <gtest/gtest.h>

#include "instance/object_table.h"

namespace {

TEST(EventNames, Events)
{
    // Collision rows name the other object by its index in this table. The order of adding
    // therefore matters: obj_wall comes third and is index 2, while 99 has no object.
    Object_Add("obj_a");
    Object_Add("obj_b");
    Object_Add("obj_wall");
    // Many rows sit on the edge of a range. Mouse numbers 34 and 43 are known but 35 is not, and
    // async events are recognised at 62 and 75 but not at 76. Numbered names subtract a base: 12
    // gives User Defined 2 and 47 gives Outside View 7.
    const struct {
        int32_t type;
        int32_t number;
        const char* text;
    } rows[] = {
        {0, 0, "Create Event"},
        {2, 11, "Alarm Event for alarm 11"},
        {3, 0, " Step Event0"},
        {4, 2, " Step Eventobj_wall"},
        {4, 99, " Step Event<undefined>"},
        {5, 65, "Keyboard Event for A-key Key"},
        {6, 3, "Mouse Event for No Button"},
        {6, 21, "Mouse Event for Joystick 1 Button 1"},
        {6, 34, "Mouse Event for Joystick 2 Down"},
        {6, 43, "Mouse Event for Joystick 2 Button 8"},
        {6, 35, "Mouse Event for <unknown>"},
        {6, 58, "Mouse Event for Glob Middle Released"},
        {6, 61, "Mouse Event for Mouse Wheel Down"},
        {6, 62, "Mouse Event for <unknown>"},
        {7, 12, "Other Event: User Defined 2"},
        {7, 47, "Other Event: Outside View 7"},
        {7, 59, "Other Event: <unknown>"},
        {7, 62, "Async Event: HTTP"},
        {7, 64, "Async Event: <unknown>"},
        {7, 75, "Async Event: System Event"},
        {7, 76, "Async Event: <unknown>"},
        {8, 64, "Draw Event"},
        {9, 13, "Key Press Event for <Enter> Key"},
        {10, 100, "Key Release Event for Keypad-4 Key"},
        {12, 0, "<Unknown Event>"},
        {14, 0, "PreCreate Event"},
    };
    for (const auto& row : rows)
        EXPECT_STREQ(Event_GetName(row.type, row.number), row.text) << row.type << "," << row.number;
    // The object table is shared, so it is emptied to keep these entries from shifting the indexes
    // of later tests.
    Object_FreeAll();
}

TEST(EventNames, Keys)
{
    // Letter and digit keys use their ASCII codes, while keypad digits count from 96, so 100 is
    // Keypad-4. Code 0 has its own text, separate from unknown codes.
    EXPECT_STREQ(Key_GetName(65), "A-key");
    EXPECT_STREQ(Key_GetName(48), "0-key");
    EXPECT_STREQ(Key_GetName(100), "Keypad-4");
    EXPECT_STREQ(Key_GetName(123), "F12");
    EXPECT_STREQ(Key_GetName(128), "<unknown>");
    EXPECT_STREQ(Key_GetName(0), "<no key>");
    EXPECT_STREQ(Key_GetName(111), "Keypad /");
}

} // namespace
