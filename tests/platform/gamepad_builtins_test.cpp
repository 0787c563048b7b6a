// The gamepad builtins over scripted devices: codes, thresholds, dead zones, disconnection, mappings,
// GUIDs, options, the hardware mapping rows and the start-up load.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "gamepad_fixture.h"
#include "platform/platform_setup.h"
#include "platform/gamepad_device.h"
#include "platform/gamepad_mapping.h"
#include "support/save_area_fixture.h"
#include "script/builtin_table.h"
#include "support/builtin_capture.h"

namespace {

// Calls the gamepad script functions by name and checks their answers against a fake pad. Each
// test calls Register, which loads the mappings and opens the devices, and nearly all then call
// Step, which reads device events into the pad objects. The fixture has already plugged one pad
// into slot 0. Some tests pass the device by and write a pad's values with SetValues. The pads,
// the mappings and the function table live outside the test class, so whatever start-up must see
// has to be in place before Register runs.
const char PAD_GUID[] = "030000005e0400008e02000014010000";

// SetUp plugs the pad but leaves registration to the tests, so that a test can change the
// environment first. Real and Text wrap one script call each: they take the result, read it and
// release it.
class GamepadBuiltinsTest : public GamepadTest {
protected:
    void SetUp() override
    {
        GamepadTest::SetUp();
        padCase.name = "Fake Pad";
        // Raw buttons are numbered in code order, so BTN_A is raw button 0, BTN_B is 1 and BTN_TL2
        // is 2. Bindings such as b0 and b2 in the mapping lines use these numbers.
        padCase.keys = {BTN_A, BTN_B, BTN_TL2};
        // A row starts with code, current value, minimum and maximum. The two hat rows form one
        // hat and do not count as axes, so unmapped this pad has 3 buttons, 2 axes and 1 hat.
        padCase.axes = {{ABS_X, 0, -32768, 32767, 0, 0},
                    {ABS_Y, 0, -32768, 32767, 0, 0},
                    {ABS_HAT0X, 0, -1, 1, 0, 0},
                    {ABS_HAT0Y, 0, -1, 1, 0, 0}};
        fakes.Plug(0, padCase);
    }
    void Register()
    {
        // The function table is emptied before registering again, and the start-up output is kept
        // so that a test can search it.
        Code_Function_Free();
        printed = Printed([] { Gamepad_RegisterFunctions(); });
    }
    static double Real(const char* name, std::vector<RValue> args, std::string* raised = nullptr)
    {
        RValue out;
        std::string message = Builtin_CallCapturing(name, std::move(args), &out);
        if (raised)
            *raised = message;
        // An undefined result becomes -999, which no check here expects, so it cannot pass for a
        // real 0.
        double value = RValue_Kind(&out) == VALUE_UNDEFINED ? -999 : out.real;
        RValue_Release(&out);
        return value;
    }
    static std::string Text(const char* name, std::vector<RValue> args, std::string* log = nullptr)
    {
        RValue out;
        Builtin_CallCapturing(name, std::move(args), &out, log);
        std::string text = RValue_Kind(&out) == VALUE_STRING ? V_Text(out) : "<not a string>";
        RValue_Release(&out);
        return text;
    }
    std::string printed;
    FakeDeviceCase padCase;
};

// Start-up opens the pad but does not yet report it as connected; that takes the first Step. The
// device count is the number of slots, 32, and not the number of pads plugged in.
TEST_F(GamepadBuiltinsTest, RegisteringLoadsTheMappingsAndStartsTheDevices)
{
    Register();
    EXPECT_NE(printed.find("GAMEPAD: Initialising Ubuntu support"), std::string::npos);
    EXPECT_NE(printed.find("Unable to find mapping for device \"Fake Pad\""), std::string::npos);
    EXPECT_EQ(Real("gamepad_is_supported", {}), 1);
    EXPECT_EQ(Real("gamepad_get_device_count", {}), 32);
    EXPECT_EQ(Real("gamepad_is_connected", {V_Real(0)}), 0);
    Step();
    EXPECT_EQ(Real("gamepad_is_connected", {V_Real(0)}), 1);
    EXPECT_EQ(Text("gamepad_get_description", {V_Real(0)}), "Fake Pad");
    EXPECT_EQ(Text("gamepad_get_description", {V_Real(40)}), "");
    // The built-in list is in the database.
    std::string all = Text("gamepad_get_hardware_mappings", {});
    EXPECT_NE(all.find("0500000047532047616d657061640000,GameStop Gamepad,platform:linux,a:b0,"), std::string::npos);
    EXPECT_NE(all.find("050000007e0500000920000001000000,Nintendo Switch Pro Controller,"), std::string::npos);
}

TEST_F(GamepadBuiltinsTest, TheEnvironmentMappingServesAPadFromStartUp)
{
    std::string line = std::string(PAD_GUID) + ",Environment Name,a:b1,b:b0,leftx:a0,lefty:a1,";
    // The variable is read while Register runs, so it is set just before and removed straight
    // after, which keeps it from the tests that follow.
    setenv("SDL_GAMECONTROLLERCONFIG", line.c_str(), 1);
    Register();
    unsetenv("SDL_GAMECONTROLLERCONFIG");
    fakes.Send(0, EV_KEY, BTN_A, 1);
    Step();
    EXPECT_EQ(Text("gamepad_get_description", {V_Real(0)}), "Environment Name");
    // The GUID holds four ids, low byte first and each padded to four bytes: 0300 is bus 3, 5e04
    // vendor 0x045e, 8e02 product 0x028e and 1401 version 0x0114.
    EXPECT_EQ(Text("gamepad_get_guid", {V_Real(0)}), PAD_GUID);
    // The text is rebuilt from the parsed mapping, not echoed: platform:linux appears although the
    // line above did not have it.
    EXPECT_EQ(Text("gamepad_get_mapping", {V_Real(0)}),
              std::string(PAD_GUID) + ",Environment Name,platform:linux,a:b1,b:b0,leftx:a0,lefty:a1,");
    EXPECT_EQ(Real("gamepad_button_check", {V_Real(0), V_Real(32770)}), 1); // gp_face2 is b, raw button 0
    EXPECT_EQ(Real("gamepad_button_check", {V_Real(0), V_Real(32769)}), 0);
    // 17 buttons plus the raw button no binding uses; 4 axes; one hat.
    EXPECT_EQ(Real("gamepad_button_count", {V_Real(0)}), 18);
    // The mapped layout has 4 standard axes. Both raw axes are used by leftx and lefty, so none is
    // added after them: 4 + 2 - 2.
    EXPECT_EQ(Real("gamepad_axis_count", {V_Real(0)}), 4);
    EXPECT_EQ(Real("gamepad_hat_count", {V_Real(0)}), 1);
}

// Code 32771 is button index 2, counted from 32769. A scripted key arrives as 0 or 1, so the
// in-between trigger values are given to SetValues directly. Edges compare one call's values with
// those of the call before, so the rows depend on their order.
TEST_F(GamepadBuiltinsTest, ThresholdPressedHeldAndReleasedFollowTheSteps)
{
    Register();
    fakes.Send(0, EV_KEY, BTN_A, 1);
    Step();
    CGamepad* pad = Gamepad_At(0);
    ASSERT_TRUE(pad->connected);
    // A trigger read as an analogue value: held at 0.6, pressed only in its crossing step.
    struct StepCase {
        float trigger;
        // With the starting threshold a value of exactly 0.5 still counts as held, as the fourth
        // row shows; the release comes with 0.3.
        int held, pressed, released;
    } steps[] = {{0.4f, 0, 0, 0}, {0.6f, 1, 1, 0}, {0.6f, 1, 0, 0}, {0.5f, 1, 0, 0}, {0.3f, 0, 0, 1}, {0.3f, 0, 0, 0}};
    for (const StepCase& s : steps) {
        float values[3] = {1, 0, s.trigger};
        pad->SetValues(values, nullptr, nullptr);
        SCOPED_TRACE(s.trigger);
        EXPECT_EQ(Real("gamepad_button_check", {V_Real(0), V_Real(32771)}), s.held);
        EXPECT_EQ(Real("gamepad_button_check_pressed", {V_Real(0), V_Real(32771)}), s.pressed);
        EXPECT_EQ(Real("gamepad_button_check_released", {V_Real(0), V_Real(32771)}), s.released);
        EXPECT_FLOAT_EQ(Real("gamepad_button_value", {V_Real(0), V_Real(32771)}), s.trigger);
    }
    // The threshold moves the edge; out-of-range values raise.
    Real("gamepad_set_button_threshold", {V_Real(0), V_Real(0.2)});
    EXPECT_FLOAT_EQ(Real("gamepad_get_button_threshold", {V_Real(0)}), 0.2f);
    EXPECT_EQ(Real("gamepad_button_check", {V_Real(0), V_Real(32771)}), 1);
    std::string raised;
    Real("gamepad_set_button_threshold", {V_Real(0), V_Real(1.5)}, &raised);
    EXPECT_EQ(raised, "Button threshold is outside the accepted range");
    Real("gamepad_set_axis_deadzone", {V_Real(0), V_Real(-0.1)}, &raised);
    EXPECT_EQ(raised, "Axis dead zone is outside the accepted range");
    // The rejected 1.5 must leave the earlier 0.2 in place. Index 32 below is the first one past
    // the last slot.
    EXPECT_FLOAT_EQ(Real("gamepad_get_button_threshold", {V_Real(0)}), 0.2f);
    EXPECT_EQ(Real("gamepad_get_button_threshold", {V_Real(32)}), 0);
    // Bad pads and codes read 0.
    EXPECT_EQ(Real("gamepad_button_check", {V_Real(-1), V_Real(32769)}), 0);
    EXPECT_EQ(Real("gamepad_button_check", {V_Real(0), V_Real(99)}), 0);
}

// The dead zone is applied on reading and the rest of the travel is stretched back to the full
// range: with 0.2, a value of 0.6 gives (0.6 - 0.2) / (1 - 0.2) = 0.5. The sign is kept, and
// values inside the zone read 0.
TEST_F(GamepadBuiltinsTest, DeadZoneInversionAndAxesReadAsButtons)
{
    Register();
    Step();
    CGamepad* pad = Gamepad_At(0);
    Real("gamepad_set_axis_deadzone", {V_Real(0), V_Real(0.2)});
    EXPECT_FLOAT_EQ(Real("gamepad_get_axis_deadzone", {V_Real(0)}), 0.2f);
    struct Case {
        float value;
        double axis;      // gp_axislh
        double inverted;  // axis 0 with the inversion bit
    } cases[] = {{0.6f, 0.5, -0.5}, {0.1f, 0.0, 0.0}, {-0.6f, -0.5, 0.5}, {-0.19f, 0.0, 0.0}, {1.0f, 1.0, -1.0}};
    for (const Case& c : cases) {
        float axes[2] = {c.value, 0};
        pad->SetValues(nullptr, axes, nullptr);
        SCOPED_TRACE(c.value);
        EXPECT_NEAR(Real("gamepad_axis_value", {V_Real(0), V_Real(32785)}), c.axis, 1e-6);
        EXPECT_NEAR(Real("gamepad_axis_value", {V_Real(0), V_Real(0x8000)}), c.inverted, 1e-6);
    }
    // Axis 0 read as a button in either direction (0x1000, with 0x2000 for negative).
    struct Direction {
        float value;
        double positive, negative;
    } directions[] = {{0.7f, 0.7, 0.0}, {-0.7f, 0.0, 0.7}, {-0.1f, -0.1, 0.0}};
    for (const Direction& d : directions) {
        float axes[2] = {d.value, 0};
        pad->SetValues(nullptr, axes, nullptr);
        SCOPED_TRACE(d.value);
        EXPECT_NEAR(Real("gamepad_button_value", {V_Real(0), V_Real(0x1000)}), d.positive, 1e-6);
        EXPECT_NEAR(Real("gamepad_button_value", {V_Real(0), V_Real(0x3000)}), d.negative, 1e-6);
        EXPECT_EQ(Real("gamepad_button_check", {V_Real(0), V_Real(0x3000)}), d.negative >= 0.5 ? 1 : 0);
    }
    // A dead zone of 1 leaves only the sign of a full deflection.
    float full[2] = {-1.0f, 0.5f};
    pad->SetValues(nullptr, full, nullptr);
    // The stretch divides by 1 minus the zone, which is 0 here, so this limit needs a check of its
    // own. The zone is set after the values and still applies to them.
    Real("gamepad_set_axis_deadzone", {V_Real(0), V_Real(1.0)});
    EXPECT_EQ(Real("gamepad_axis_value", {V_Real(0), V_Real(32785)}), -1.0);
    EXPECT_EQ(Real("gamepad_axis_value", {V_Real(0), V_Real(32786)}), 0.0);
    // 0x1000 on an axis code reads the button instead.
    float buttons[3] = {0, 1, 0};
    pad->SetValues(buttons, nullptr, nullptr);
    // The low bits select index 1, which is the one button set above.
    EXPECT_EQ(Real("gamepad_axis_value", {V_Real(0), V_Real(0x1001)}), 1.0);
}

TEST_F(GamepadBuiltinsTest, DisconnectingClearsValuesSoNoReleasedEdgeFollows)
{
    Register();
    fakes.Send(0, EV_KEY, BTN_A, 1);
    fakes.Send(0, EV_ABS, ABS_HAT0X, 1);
    // The first step connects the pad and reads the events. The second makes the button held in
    // the previous values as well; if the pull cleared only the current values, a released edge
    // would then show.
    Step(2);
    EXPECT_EQ(Real("gamepad_button_check", {V_Real(0), V_Real(32769)}), 1);
    // A hat value is a set of bits: up is 1, right 2, down 4 and left 8, so x = 1 gives 2.
    EXPECT_EQ(Real("gamepad_hat_value", {V_Real(0), V_Real(0)}), 2);
    EXPECT_EQ(Real("gamepad_button_count", {V_Real(0)}), 3);
    fakes.Pull(0);
    Step();
    EXPECT_EQ(Real("gamepad_is_connected", {V_Real(0)}), 0);
    EXPECT_EQ(Real("gamepad_button_check", {V_Real(0), V_Real(32769)}), 0);
    EXPECT_EQ(Real("gamepad_button_check_released", {V_Real(0), V_Real(32769)}), 0);
    EXPECT_EQ(Real("gamepad_button_value", {V_Real(0), V_Real(32769)}), 0);
    EXPECT_EQ(Real("gamepad_hat_value", {V_Real(0), V_Real(0)}), 0);
    // The arrays stay sized, but a pad that is not connected counts nothing.
    EXPECT_EQ(Gamepad_At(0)->buttonCount, 3);
    EXPECT_EQ(Real("gamepad_button_count", {V_Real(0)}), 0);
    EXPECT_EQ(Real("gamepad_axis_count", {V_Real(0)}), 0);
    EXPECT_EQ(Real("gamepad_hat_count", {V_Real(0)}), 0);
}

TEST_F(GamepadBuiltinsTest, MappingGuidAndOptionAnswers)
{
    Register();
    Step();
    EXPECT_EQ(Text("gamepad_get_guid", {V_Real(99)}), "device index out of range");
    EXPECT_EQ(Text("gamepad_get_mapping", {V_Real(99)}), "device index out of range");
    EXPECT_EQ(Text("gamepad_get_guid", {V_Real(1)}), "none");
    EXPECT_EQ(Text("gamepad_get_guid", {V_Real(0)}), PAD_GUID);
    EXPECT_EQ(Text("gamepad_get_mapping", {V_Real(0)}), "no mapping");

    // A test mapping serves at once; removing it returns to raw values.
    Real("gamepad_test_mapping", {V_Real(0), V_String("g,Test Map,a:b1,")});
    EXPECT_EQ(Text("gamepad_get_mapping", {V_Real(0)}), "g,Test Map,platform:linux,a:b1,");
    // The mapping text changes at once, but the button array takes its new layout only when a step
    // converts the values: 17 standard buttons plus 3 raw ones, less raw button 1, which the
    // mapping uses.
    Step();
    EXPECT_EQ(Real("gamepad_button_count", {V_Real(0)}), 17 + 3 - 1);
    // Text that does not parse as a mapping takes away the one in use instead of leaving it.
    Real("gamepad_test_mapping", {V_Real(0), V_String("not a mapping")});
    EXPECT_EQ(Text("gamepad_get_mapping", {V_Real(0)}), "no mapping");
    Real("gamepad_test_mapping", {V_Real(0), V_String("g,Again,b:b0,")});
    Real("gamepad_remove_mapping", {V_Real(0)});
    EXPECT_EQ(Text("gamepad_get_mapping", {V_Real(0)}), "no mapping");
    Step();
    EXPECT_EQ(Real("gamepad_button_count", {V_Real(0)}), 3);

    // A hardware mapping added at run time serves the pad when it next connects.
    Real("gamepad_add_hardware_mapping_from_string", {V_String((std::string(PAD_GUID) + ",Added,x:b0,").c_str())});
    EXPECT_EQ(Text("gamepad_get_mapping", {V_Real(0)}), "no mapping");
    fakes.Pull(0);
    // This step lets the loss be noticed before the pad returns. Without it the pad could seem
    // never to have left, and the added mapping would not be looked up.
    Step();
    fakes.Plug(0, padCase);
    // Free slots are tried one per step, so the pad may take up to 32 steps to be found.
    EXPECT_GT(StepUntilConnected(0), 0);
    EXPECT_EQ(Text("gamepad_get_description", {V_Real(0)}), "Added");

    std::string log;
    RValue out;
    Builtin_CallCapturing("gamepad_set_option", {V_Real(0), V_String("rumble"), V_Real(1)}, &out, &log);
    EXPECT_EQ(log, "Failed to set option 'rumble' for gamepad 0.\n");
    EXPECT_EQ(RValue_Kind(&out), VALUE_BOOL);
    EXPECT_EQ(out.real, 0.0);
    // The same variable receives the next result, so this one is released first.
    RValue_Release(&out);
    Builtin_CallCapturing("gamepad_get_option", {V_Real(3), V_String("light")}, &out, &log);
    EXPECT_EQ(log, "Could not get option 'light' for gamepad 3.\n");
    EXPECT_EQ(RValue_Kind(&out), VALUE_UNDEFINED);

    Real("gamepad_set_vibration", {V_Real(0), V_Real(2.0), V_Real(-1.0)});
    // Vibration strengths are clamped to 0 to 1, unlike thresholds and dead zones, where a value
    // outside the range raises an error.
    EXPECT_EQ(Gamepad_At(0)->vibrationLeft, 1.0f);
    EXPECT_EQ(Gamepad_At(0)->vibrationRight, 0.0f);
}

// The name is cut to 511 characters, which with the terminator makes 512. No step has run, so this
// also shows that a pad not yet connected gives its description.
TEST_F(GamepadBuiltinsTest, LongDescriptionsAreCutAndTerminated)
{
    Register();
    std::string longName(700, 'n');
    Gamepad_At(0)->SetDescription(longName.c_str());
    EXPECT_EQ(Text("gamepad_get_description", {V_Real(0)}), longName.substr(0, 511));
}

// Mappings of each form drive the pad, read back through the builtins: axes bound to buttons (at rest
// and pushed each way), a hat d-pad, a button and axes bound to axes, with the half-axis and inversion
// modifiers of the values playing no part and "+" or "-" before a key naming no slot. Values are
// gamepad_button_value for button codes, gamepad_axis_value for axis codes; a button is held from 0.5 on.
TEST_F(GamepadBuiltinsTest, BindingsReadAxesHatsAndButtonsWithoutTheirModifiers)
{
    Register();
    Step();
    ASSERT_TRUE(Gamepad_At(0)->connected);
    // With no dead zone the axis values come through unstretched, so a reading of 16384 must give
    // exactly 0.5.
    Real("gamepad_set_axis_deadzone", {V_Real(0), V_Real(0)});
    struct Event {
        uint16_t type, code;
        int32_t value;
    };
    struct Reading {
        int32_t code;
        double value;
    };
    const int32_t PADU = 32781, PADD = 32782, PADL = 32783, PADR = 32784, FACE1 = 32769, SHOULDERLB = 32775;
    const int32_t AXISLH = 32785, AXISLV = 32786, AXISRH = 32787;
    // Axis readings are divided by 32768, so the highest, 32767, falls just short of 1. An axis
    // bound to a button gives (value + 1) / 2, which is why an axis at rest reads 0.5 and counts
    // as held.
    const double nearlyOne = 32767.0 / 32768.0;
    const struct Case {
        const char* fields;
        std::vector<Event> events;
        std::vector<Reading> readings;
    } cases[] = {
        {"dpup:-a1,dpdown:+a1,", {}, {{PADU, 0.5}, {PADD, 0.5}}},
        {"dpup:-a1,dpdown:+a1,", {{EV_ABS, ABS_Y, -32768}}, {{PADU, 0}, {PADD, 0}}},
        {"dpup:-a1,dpdown:+a1,", {{EV_ABS, ABS_Y, 32767}}, {{PADU, (1 + nearlyOne) / 2}, {PADD, (1 + nearlyOne) / 2}}},
        {"lefttrigger:a0~,", {}, {{SHOULDERLB, 0.5}}},
        {"lefttrigger:a0~,", {{EV_ABS, ABS_X, -32768}}, {{SHOULDERLB, 0}}},
        {"lefttrigger:a0~,", {{EV_ABS, ABS_X, 32767}}, {{SHOULDERLB, (1 + nearlyOne) / 2}}},
        {"dpleft:h0.8,dpright:h0.2,", {{EV_ABS, ABS_HAT0X, -1}}, {{PADL, 1}, {PADR, 0}}},
        {"dpleft:h0.8,dpright:h0.2,", {{EV_ABS, ABS_HAT0X, 1}}, {{PADL, 0}, {PADR, 1}}},
        {"a:b1,", {}, {{FACE1, 0}}},
        {"a:b1,", {{EV_KEY, BTN_B, 1}}, {{FACE1, 1}}},
        {"+leftx:b0,-leftx:b2,", {}, {{AXISLH, 0}}},
        {"+leftx:b0,-leftx:b2,", {{EV_KEY, BTN_A, 1}}, {{AXISLH, 0}}},
        {"+leftx:b0,-leftx:b2,", {{EV_KEY, BTN_TL2, 1}}, {{AXISLH, 0}}},
        {"+leftx:b0,-leftx:b2,", {{EV_KEY, BTN_A, 1}, {EV_KEY, BTN_TL2, 1}}, {{AXISLH, 0}}},
        {"+lefty:+a1,-lefty:-a1,", {{EV_ABS, ABS_Y, -16384}}, {{AXISLV, 0}}},
        {"lefty:a1~,", {{EV_ABS, ABS_Y, 16384}}, {{AXISLV, 0.5}}},
        {"rightx:+a0,", {}, {{AXISRH, 0}}},
        {"rightx:+a0,", {{EV_ABS, ABS_X, 32767}}, {{AXISRH, nearlyOne}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fields) + " after " + std::to_string(c.events.size()) + " events");
        std::string line = std::string(PAD_GUID) + ",Case," + c.fields;
        // The cases share one GUID, so each line must take the place of the one before. The pad
        // stays connected, so the mapping is assigned by hand on the next line instead of by
        // replugging.
        ASSERT_TRUE(GamepadMapping_AddFromString(line.c_str()));
        Gamepad_At(0)->AssignMappingByGuid(GamepadDevice_At(0)->guid);
        // Values last between cases, so keys and axes are first sent back to rest. The case's own
        // events follow in the same step and win because they are read later.
        for (uint16_t key : {BTN_A, BTN_B, BTN_TL2})
            fakes.Send(0, EV_KEY, key, 0);
        for (uint16_t axis : {ABS_X, ABS_Y, ABS_HAT0X, ABS_HAT0Y})
            fakes.Send(0, EV_ABS, axis, 0);
        for (const Event& e : c.events)
            fakes.Send(0, e.type, e.code, e.value);
        Step();
        for (const Reading& r : c.readings) {
            bool axis = r.code >= AXISLH;
            EXPECT_NEAR(Real(axis ? "gamepad_axis_value" : "gamepad_button_value", {V_Real(0), V_Real(r.code)}),
                        r.value, 1e-4)
                << r.code;
            if (!axis) {
                EXPECT_EQ(Real("gamepad_button_check", {V_Real(0), V_Real(r.code)}), r.value >= 0.5 ? 1 : 0) << r.code;
            }
        }
    }
    // The modifiers do not print, and the signed keys bound nothing.
    EXPECT_EQ(Text("gamepad_get_mapping", {V_Real(0)}),
              std::string(PAD_GUID) + ",Case,platform:linux,rightx:a0,");
    // The output follows the order of the standard slots, not of the input, so lefttrigger comes
    // before dpup. Parsing involves no device, so axis 12 is accepted.
    GamepadMapping* mixed = GamepadMapping_Parse("g,Mixed,dpup:-a1,lefttrigger:a12~,+leftx:b0,-leftx:h0.8,");
    char* printed = GamepadMapping_ToText(mixed);
    EXPECT_STREQ(printed, "g,Mixed,platform:linux,lefttrigger:a12,dpup:a1,");
    // The text and the mapping are separate allocations, each with its own way of being freed.
    MemoryManager::Free(printed);
    GamepadMapping_Free(mixed);
}

} // namespace
