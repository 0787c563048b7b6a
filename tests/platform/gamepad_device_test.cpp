// Evdev gamepad devices over scripted devices: probing, GUIDs, calibration, hats, dropped events,
// plugging and pulling, and the raw and mapped conversion into the gamepad objects.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "gamepad_fixture.h"
#include "platform/gamepad_device.h"
#include "platform/gamepad_mapping.h"
#include "platform/platform_setup.h"

namespace {

FakeDeviceCase Pad(const char* name, uint16_t vendor = 0x045e, uint16_t product = 0x028e)
{
    FakeDeviceCase c;
    c.name = name;
    c.vendor = vendor;
    c.product = product;
    return c;
}

std::vector<float> Buttons(const CGamepad* pad) { return {pad->buttons, pad->buttons + pad->buttonCount}; }
std::vector<float> Axes(const CGamepad* pad) { return {pad->axes, pad->axes + pad->axisCount}; }

using GamepadDeviceTest = GamepadTest;

TEST_F(GamepadDeviceTest, WithoutDevicesThe32PadsExistAndNoneIsConnected)
{
    std::string out = Start();
    EXPECT_NE(out.find("GAMEPAD: Initialising Ubuntu support\n"), std::string::npos);
    ASSERT_EQ(g_GamepadCount, 32);
    Step(40);
    for (int32_t k = 0; k < 32; k++) {
        ASSERT_NE(Gamepad_At(k), nullptr);
        EXPECT_FALSE(Gamepad_At(k)->connected) << k;
        EXPECT_EQ(Gamepad_At(k)->buttonCount, 16);
        EXPECT_EQ(Gamepad_At(k)->axisCount, 4);
    }
    EXPECT_TRUE(Posted().empty());
    // 32 opens at start, then one free slot per step.
    EXPECT_EQ(fakes.opens, 32 + 40);
}

TEST_F(GamepadDeviceTest, StartingAgainClosesWhatTheLastStartOpened)
{
    fakes.Plug(4, Pad("Pad"));
    Start();
    Step();
    EXPECT_EQ(fakes.openNow, 1);
    EXPECT_EQ(Posted(), (std::vector<std::pair<std::string, int32_t>>{{"gamepad discovered", 4}}));
    // Another game file starts the devices again: the pad is probed afresh and found again.
    Start();
    EXPECT_EQ(fakes.openNow, 1);
    EXPECT_EQ(g_GamepadCount, 32);
    Step();
    EXPECT_TRUE(Gamepad_At(4)->connected);
    EXPECT_EQ(Posted(), (std::vector<std::pair<std::string, int32_t>>{{"gamepad lost", 4}, {"gamepad discovered", 4}}));
}

TEST_F(GamepadDeviceTest, GuidHoldsIdsOrTheNameForVendorZero)
{
    struct Case {
        FakeDeviceCase device;
        const char* guid;
    } cases[] = {
        {Pad("Xbox pad", 0x045e, 0x028e), "030000005e0400008e02000014010000"},
        // Without vendor the name's first 12 bytes follow the bus.
        {Pad("Ancient Joystick Deluxe", 0, 0x1234), "03000000416e6369656e74204a6f7973"},
        {Pad("Tiny", 0x1234, 0), "0300000054696e790000000000000000"},
    };
    cases[0].device.bustype = 3;
    int32_t slot = 0;
    for (const Case& c : cases)
        fakes.Plug(slot++, c.device);
    Start();
    Step();
    for (int32_t k = 0; k < slot; k++) {
        ASSERT_TRUE(Gamepad_At(k)->connected) << k;
        EXPECT_STREQ(Gamepad_At(k)->guid, cases[k].guid) << cases[k].device.name;
        EXPECT_STREQ(Gamepad_At(k)->description, cases[k].device.name.c_str());
    }
}

TEST_F(GamepadDeviceTest, ButtonsAreNumberedFromThePadCodesThenFromZero)
{
    FakeDeviceCase c = Pad("Buttons");
    c.keys = {KEY_ESC, BTN_TRIGGER, BTN_A, BTN_START, KEY_A};
    fakes.Plug(3, c);
    std::string out = Start();
    EXPECT_NE(out.find("Joystick has button: 0x120\nJoystick has button: 0x130\nJoystick has button: 0x13b\n"
                       "Joystick has button: 0x1\nJoystick has button: 0x1e\n"),
              std::string::npos)
        << out;
    fakes.Send(3, EV_KEY, KEY_ESC, 1);
    fakes.Send(3, EV_KEY, BTN_A, 1);
    Step();
    EXPECT_EQ(Buttons(Gamepad_At(3)), (std::vector<float>{0, 1, 0, 1, 0}));
    fakes.Send(3, EV_KEY, BTN_A, 0);
    fakes.Send(3, EV_KEY, KEY_A, 1);
    Step();
    EXPECT_EQ(Buttons(Gamepad_At(3)), (std::vector<float>{0, 0, 0, 1, 1}));
}

TEST_F(GamepadDeviceTest, AxisCorrectionFollowsRangeAndFlat)
{
    struct Case {
        int32_t minimum, maximum, flat, value, corrected;
    } cases[] = {
        // Full range, no flat: values pass unchanged.
        {-32768, 32767, 0, 0, 0},
        {-32768, 32767, 0, 12345, 12345},
        {-32768, 32767, 0, -12345, -12345},
        {-32768, 32767, 0, 32767, 32767},
        {-32768, 32767, 0, -32768, -32768},
        // Within about the flat of the centre reads 0; outside it the travel is stretched.
        {-32768, 32767, 4000, 3999, 0},
        {-32768, 32767, 4000, -3999, 0},
        {-32768, 32767, 4000, 32767, 32767},
        {-32768, 32767, 4000, 18000, 18522},
        // A byte axis is centred and scaled to the full range.
        {0, 255, 0, 128, 128},
        {0, 255, 0, 255, 32767},
        {0, 255, 0, 0, -32768},
        // A tiny range with a reading far outside it saturates instead of wrapping.
        {0, 3, 0, 200, 32767},
        {0, 3, 0, -200, -32768},
        {INT_MIN / 2, INT_MAX / 2, 0, INT_MAX / 2, 32767},
        {INT_MIN / 2, INT_MAX / 2, 0, INT_MIN / 4, -16384},
        {INT_MIN, INT_MAX, 0, 0, 0},
        {INT_MIN, INT_MAX, 0, INT_MAX, 32767},
        // An inverted range, or a flat wider than the range, leaves no live travel.
        {100, -100, 0, 90, 0},
        {-10, 10, 50, 10, 0},
        // No range: the value itself, clamped.
        {5, 5, 0, 70000, 32767},
        {5, 5, 0, 123, 123},
    };
    for (const Case& c : cases) {
        GamepadAxisCorrection correction = GamepadDevice_Calibrate(c.minimum, c.maximum, c.flat);
        EXPECT_EQ(GamepadDevice_Correct(correction, c.value), c.corrected)
            << c.minimum << ".." << c.maximum << " flat " << c.flat << " value " << c.value;
    }
}

TEST_F(GamepadDeviceTest, AxesReadRawAndAreReReadAfterDroppedEvents)
{
    FakeDeviceCase c = Pad("Sticks");
    c.axes = {{ABS_X, 16384, -32768, 32767, 0, 0}, {ABS_Y, 0, -32768, 32767, 0, 0}, {ABS_RZ, 0, 0, 255, 0, 0}};
    fakes.Plug(0, c);
    Start();
    // The first read takes every axis's current value.
    std::string out = Step();
    EXPECT_NE(out.find("Joystick : Re-read Axis 0 (0) val= 16384\n"), std::string::npos) << out;
    EXPECT_EQ(Axes(Gamepad_At(0)), (std::vector<float>{0.75f, 0.5f, 0.0f}));
    fakes.Send(0, EV_ABS, ABS_Y, -32768);
    fakes.Send(0, EV_ABS, ABS_RZ, 255);
    Step();
    EXPECT_EQ(Axes(Gamepad_At(0)), (std::vector<float>{0.75f, 0.0f, (32767.0f / 32768.0f + 1.0f) / 2.0f}));
    // Dropped events: the axes are read again from the device.
    fakes.SetAxisValue(0, ABS_X, -32768);
    fakes.Send(0, EV_SYN, SYN_DROPPED, 0);
    out = Step();
    EXPECT_NE(out.find("Event SYN_DROPPED detected\n"), std::string::npos);
    EXPECT_EQ(Axes(Gamepad_At(0))[0], 0.0f);
}

TEST_F(GamepadDeviceTest, HatsCombineTheirTwoCodesAndAreNumberedInProbeOrder)
{
    FakeDeviceCase c = Pad("Hats");
    c.axes.push_back({ABS_HAT0X, 0, -1, 1, 0, 0});
    c.axes.push_back({ABS_HAT0Y, 0, -1, 1, 0, 0});
    fakes.Plug(0, c);
    // A lone hat on the second pair is still the device's first hat.
    FakeDeviceCase lone = Pad("Lone hat");
    lone.axes.push_back({ABS_HAT1X, 0, -1, 1, 0, 0});
    lone.axes.push_back({ABS_HAT1Y, 0, -1, 1, 0, 0});
    fakes.Plug(1, lone);
    Start();
    struct Move {
        uint16_t code;
        int32_t value;
        int32_t bits;
    } moves[] = {
        {0, -1, 1},   // up
        {1, 1, 3},    // and right
        {0, 0, 2},    // right
        {0, 1, 6},    // down and right
        {1, -1, 12},  // down and left
        {1, 0, 4},    // down
        {0, 0, 0},    // centred
    };
    for (const Move& m : moves) {
        // Even codes are x, odd ones y: the move's code 0 is y here.
        uint16_t axis = m.code == 0 ? 1 : 0;
        fakes.Send(0, EV_ABS, uint16_t(ABS_HAT0X + axis), m.value);
        fakes.Send(1, EV_ABS, uint16_t(ABS_HAT1X + axis), m.value);
        Step();
        ASSERT_EQ(Gamepad_At(0)->hatCount, 1);
        ASSERT_EQ(Gamepad_At(1)->hatCount, 1);
        EXPECT_EQ(Gamepad_At(0)->hats[0], m.bits);
        EXPECT_EQ(Gamepad_At(1)->hats[0], m.bits);
    }
}

TEST_F(GamepadDeviceTest, DevicesThatAreNotGamepadsAreClosedAndLeftFree)
{
    FakeDeviceCase keyboard = Pad("Keyboard");
    keyboard.axes.clear();
    FakeDeviceCase mouse = Pad("Mouse");
    mouse.axes = {{ABS_WHEEL, 0, 0, 10, 0, 0}};
    mouse.relative = {REL_X, REL_Y};
    FakeDeviceCase broken = Pad("Broken");
    broken.failBits = true;
    FakeDeviceCase nameless = Pad("Nameless");
    nameless.failName = true;
    struct Case {
        FakeDeviceCase device;
        const char* log;
    } cases[] = {
        {keyboard, "Something not big enough 2\n"},
        {mouse, "Something not big enough 2\n"},
        {broken, "Something not big enough 1 : nEVBIT=-1, nKEYBIT=-1, nABSBIT=-1\n"},
        {nameless, "Nae name\n"},
        // Tablets and the like that report like joysticks, first, last and inside ranges of the list.
        {Pad("Tablet", 0x045e, 0x009d), "!!!!!Hmmmm we don't think this is a joystick!!!!!\n"},
        {Pad("Tablet", 0x056a, 0x0010), "!!!!!Hmmmm"},
        {Pad("Tablet", 0x056a, 0x0015), "!!!!!Hmmmm"},
        {Pad("Tablet", 0x056a, 0x0019), "!!!!!Hmmmm"},
        {Pad("Tablet", 0x09da, 0x9090), "!!!!!Hmmmm"},
        {Pad("Tablet", 0x2516, 0x0028), "!!!!!Hmmmm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device.name + " " + std::to_string(c.device.vendor) + ":" + std::to_string(c.device.product));
        fakes.Plug(0, c.device);
        int32_t opensBefore = fakes.opens;
        std::string out = Start();
        EXPECT_NE(out.find(c.log), std::string::npos) << out;
        EXPECT_EQ(out.find("looks like a joystick"), std::string::npos);
        EXPECT_EQ(fakes.openNow, 0);
        Step(32);
        EXPECT_FALSE(Gamepad_At(0)->connected);
        EXPECT_STREQ(Gamepad_At(0)->description, "");
        // The free slot is tried again once every 32 steps.
        EXPECT_EQ(fakes.opens - opensBefore, 32 + 32);
        EXPECT_TRUE(Posted().empty());
        Gamepad_Shutdown();
        fakes.Pull(0);
    }
    // Next to the listed products the same vendor's pads are gamepads.
    fakes.Plug(0, Pad("Pad", 0x056a, 0x001a));
    Start();
    Step();
    EXPECT_TRUE(Gamepad_At(0)->connected);
}

TEST_F(GamepadDeviceTest, PullingAndPluggingPostsLostAndDiscovered)
{
    Start();
    fakes.Plug(5, Pad("Late pad"));
    int32_t steps = StepUntilConnected(5);
    EXPECT_GE(steps, 1);
    EXPECT_LE(steps, 32);
    EXPECT_EQ(Posted(), (std::vector<std::pair<std::string, int32_t>>{{"gamepad discovered", 5}}));
    fakes.Send(5, EV_KEY, BTN_A, 1);
    Step();
    EXPECT_EQ(Gamepad_At(5)->buttons[0], 1.0f);

    fakes.Pull(5);
    Step();
    EXPECT_FALSE(Gamepad_At(5)->connected);
    EXPECT_EQ(fakes.openNow, 0) << "the pulled device's descriptor is closed";
    EXPECT_EQ(Posted(), (std::vector<std::pair<std::string, int32_t>>{{"gamepad lost", 5}}));
    EXPECT_EQ(Gamepad_At(5)->buttons[0], 0.0f);
    EXPECT_EQ(Gamepad_At(5)->buttonsPrevious[0], 0.0f);

    fakes.Plug(5, Pad("Late pad"));
    steps = StepUntilConnected(5);
    EXPECT_GE(steps, 1);
    EXPECT_LE(steps, 32);
    EXPECT_EQ(Posted(), (std::vector<std::pair<std::string, int32_t>>{{"gamepad discovered", 5}}));
}

TEST_F(GamepadDeviceTest, DiscoveredEventsArePostedAgainInIndexOrder)
{
    fakes.Plug(7, Pad("Second"));
    fakes.Plug(2, Pad("First"));
    Start();
    Step();
    EXPECT_EQ(Posted(), (std::vector<std::pair<std::string, int32_t>>{{"gamepad discovered", 2},
                                                                      {"gamepad discovered", 7}}));
    Gamepad_PostDiscoveredEvents();
    EXPECT_EQ(Posted(), (std::vector<std::pair<std::string, int32_t>>{{"gamepad discovered", 2},
                                                                      {"gamepad discovered", 7}}));
    Gamepad_PostLostEvents();
    EXPECT_EQ(Posted(), (std::vector<std::pair<std::string, int32_t>>{{"gamepad lost", 2}, {"gamepad lost", 7}}));
}

TEST_F(GamepadDeviceTest, MappedConversionGivesTheStandardLayoutThenTheUnusedRawValues)
{
    FakeDeviceCase c = Pad("Mapped pad", 0x1234, 0x5678);
    c.keys = {BTN_A, BTN_B, BTN_X, BTN_Y, BTN_TL2};
    c.axes = {{ABS_X, 0, -32768, 32767, 0, 0},      {ABS_Y, 0, -32768, 32767, 0, 0},
              {ABS_Z, -32768, -32768, 32767, 0, 0}, {ABS_RX, 0, -32768, 32767, 0, 0},
              {ABS_HAT0X, 0, -1, 1, 0, 0},          {ABS_HAT0Y, 0, -1, 1, 0, 0}};
    fakes.Plug(0, c);
    // Raw buttons 0, 1, 3 and axes 0, 1 are used; button 2 and axes 2, 3 follow. The left trigger reads
    // raw axis 2 as a button, dpup the hat.
    ASSERT_TRUE(GamepadMapping_AddFromString("03000000341200007856000014010000,Mapped Name,a:b0,b:b1,y:b3,"
                                             "lefttrigger:a2,dpup:h0.1,dpleft:h0.8,leftx:a0,lefty:a1,rightx:b2,"));
    Start();
    fakes.Send(0, EV_KEY, BTN_A, 1);
    fakes.Send(0, EV_KEY, BTN_X, 1);
    fakes.Send(0, EV_ABS, ABS_X, -16384);
    fakes.Send(0, EV_ABS, ABS_Z, 32767);
    fakes.Send(0, EV_ABS, ABS_HAT0Y, -1);
    Step();
    const CGamepad* pad = Gamepad_At(0);
    ASSERT_TRUE(pad->connected);
    EXPECT_STREQ(pad->description, "Mapped Name");
    ASSERT_EQ(pad->buttonCount, 17 + 5 - 3);
    ASSERT_EQ(pad->axisCount, 4 + 4 - 2);
    float trigger = (32767.0f / 32768.0f + 1.0f) / 2.0f;
    EXPECT_EQ(Buttons(pad), (std::vector<float>{1, 0, 0, 0, 0, 0, trigger, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0,
                                                1, 0}));
    // rightx reads raw button 2 (held); righty is unbound; the unused raw axes read 0 … 1.
    EXPECT_EQ(Axes(pad), (std::vector<float>{-0.5f, 0.0f, 1.0f, 0.0f, trigger, 0.5f}));
    EXPECT_EQ(pad->hatCount, 1);
    EXPECT_EQ(pad->hats[0], 1);

    // Without its mapping the pad reads raw values.
    pad = nullptr;
    Gamepad_At(0)->ReplaceMapping(nullptr);
    Step();
    EXPECT_EQ(Buttons(Gamepad_At(0)), (std::vector<float>{1, 0, 1, 0, 0}));
    EXPECT_EQ(Axes(Gamepad_At(0)), (std::vector<float>{0.25f, 0.5f, trigger, 0.5f}));
}

} // namespace
