// The keyboard and mouse passes: which instances get which events, in which order, from the frame copy.
#include <X11/keysym.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/run_state.h"
#include "draw/draw_setup.h"
#include "instance/event_lists.h"
#include "instance/room_entry.h"
#include "platform/input_passes.h"
#include "platform/input_state.h"
#include "platform/window.h"
#include "platform/platform_setup.h"
#include "runner/command_line.h"
#include "script/event.h"
#include "support/room_fixture.h"
#include "sprite/sprite_table.h"

namespace {

// One performed event and the instance it ran on. Equality takes in all three fields, so comparing
// whole vectors checks order, recipients and the absence of extras together.
struct PassSeen {
    int32_t type;
    int32_t sub;
    int32_t id;
    bool operator==(const PassSeen& o) const { return type == o.type && sub == o.sub && id == o.id; }
};

std::ostream& operator<<(std::ostream& out, const PassSeen& s)
{
    return out << "(" << s.type << "," << s.sub << " on " << s.id << ")";
}

// Records the events that the input passes perform. Handlers made by MakeObject share body 0,
// which notes the current event and instance, then runs s_during if a test set it.
class InputPassTest : public RoomFixture {
protected:
    void SetUp() override
    {
        RoomFixture::SetUp();
        g_LaunchOptions.record = g_LaunchOptions.playback = false;
        IO_Init();
        // Gets the first roll-over done, so that a test's own input is the first thing Step
        // carries into the frame copy.
        IO_Update();
        s_seen.clear();
        s_during = nullptr;
        // The body captures nothing and reaches its results through static members; these outlive
        // a test, hence the clearing above.
        SetBody(0, [](CInstance* self, CInstance*) {
            s_seen.push_back(PassSeen{g_EventType, g_EventNumber, self->i_id});
            if (s_during)
                s_during(self);
        });
        m_savedFormat = GameData_NewFormat;
        GameData_NewFormat = true;
        // Without views a window of the room's size maps window points to the same room points.
        m_savedClient[0] = g_ClientWidth, m_savedClient[1] = g_ClientHeight;
        m_room.m_width = g_ClientWidth = 640;
        m_room.m_height = g_ClientHeight = 480;
        // A 4 × 4 box from the origin: an instance covers its position and three pixels right and down.
        m_sprite = Sprite_Create();
        CSprite* sprite = Sprite_Data(m_sprite);
        sprite->m_width = 4;
        sprite->m_height = 4;
        sprite->m_frameCount = 1;
        sprite->m_bbox = SpriteBox{0, 0, 3, 3};
    }
    void TearDown() override
    {
        GameData_NewFormat = m_savedFormat;
        g_ClientWidth = m_savedClient[0], g_ClientHeight = m_savedClient[1];
        IO_End();
        Object_FreeEventLists();
        RoomFixture::TearDown();
        Sprite_Free();
        s_during = nullptr;
    }

    // An object handling each (type, sub) given.
    int32_t MakeObject(const char* name, const std::vector<std::pair<int32_t, int32_t>>& events)
    {
        int32_t object = Object_Add(name);
        for (auto [type, sub] : events)
            AddEvent(object, type, sub, 0, {object});
        return object;
    }
    // The sprite and box are set by hand because the mouse pass hits by box: an instance at (10,
    // 10) covers 10 to 13 on both axes.
    CInstance* Place(int32_t object, float x, float y)
    {
        CInstance* instance = RoomEntry_AddInstance(&m_room, object, x, y);
        instance->SetSpriteIndex(m_sprite);
        instance->Compute_BoundingBox(false);
        return instance;
    }
    // Plays one frame: input given since the last call is rolled over, then the keyboard pass runs
    // before the mouse pass. Clearing first leaves s_seen with this frame's events only.
    static void Step()
    {
        s_seen.clear();
        IO_Update();
        HandleKeyboard();
        HandleMouse();
    }

    static inline std::vector<PassSeen> s_seen;
    static inline void (*s_during)(CInstance* self);
    bool m_savedFormat = false;
    int32_t m_savedClient[2] = {0, 0};
    int32_t m_sprite = -1;
};

// Sub 0 means no key and 1 any key; 65 and 66 are the A and B keys. 3 is handled too, so that an
// event for it would show up.
std::vector<std::pair<int32_t, int32_t>> KeyEvents()
{
    std::vector<std::pair<int32_t, int32_t>> events;
    for (int32_t type : {EVENT_KEYBOARD, EVENT_KEYPRESS, EVENT_KEYRELEASE})
        for (int32_t k : {0, 1, 3, 65, 66})
            events.push_back({type, k});
    return events;
}

TEST_F(InputPassTest, KeyboardEventsInTheirOrder)
{
    int32_t keys = MakeObject("o_keys", KeyEvents());
    Object_BuildEventLists();
    int32_t id = Place(keys, 0, 0)->i_id;

    Step();
    EXPECT_EQ(s_seen, (std::vector<PassSeen>{{5, 0, id}, {9, 0, id}, {10, 0, id}}));

    // A key pressed and released within one frame still counts as held, pressed and released in
    // the next step, first under its own number and then as any key.
    IO_KeyDownEvent(XK_a, 0, 'a');
    IO_KeyUpEvent(XK_a, 0, 'a');
    Step();
    EXPECT_EQ(s_seen,
              (std::vector<PassSeen>{{5, 65, id}, {9, 65, id}, {10, 65, id}, {5, 1, id}, {9, 1, id}, {10, 1, id}}));

    // Held: Keyboard only, and "any key".
    IO_KeyDownEvent(XK_b, 0, 'b');
    // The first step takes the press; the second clears that and shows the key merely held.
    Step();
    Step();
    EXPECT_EQ(s_seen, (std::vector<PassSeen>{{5, 66, id}, {5, 1, id}, {9, 0, id}, {10, 0, id}}));
    IO_KeyUpEvent(XK_b, 0, 'b');
    Step();

    // Keys 0-7 have no events of their own and count as no key.
    IO_KeyDownDirect(3);
    Step();
    // The key does register as down, yet sub 3 is not performed, and sub 0 comes in place of sub
    // 1.
    EXPECT_TRUE(IO_KeyDown(3));
    EXPECT_EQ(s_seen, (std::vector<PassSeen>{{5, 0, id}, {9, 0, id}, {10, 0, id}}));
}

TEST_F(InputPassTest, NewDeactivatedAndDestroyedInstancesAreSkipped)
{
    int32_t keys = MakeObject("o_keys", KeyEvents());
    Object_BuildEventLists();
    CInstance* first = Place(keys, 0, 0);
    CInstance* asleep = Place(keys, 0, 0);
    CInstance* doomed = Place(keys, 0, 0);
    asleep->m_instanceFlags |= INSTANCE_FLAG_DEACTIVATED;
    doomed->m_instanceFlags |= INSTANCE_FLAG_DESTROYED;
    // s_during is a plain function pointer, so its lambda cannot capture and needs these statics.
    static CRoom* room;
    static int32_t object;
    static int32_t created;
    room = &m_room;
    object = keys;
    created = -1;
    s_during = [](CInstance*) {
        if (g_EventType == EVENT_KEYBOARD && g_EventNumber == 65 && created < 0)
            created = RoomEntry_AddInstance(room, object, 0, 0)->i_id;
    };
    IO_KeyDownEvent(XK_a, 0, 'a');
    Step();
    ASSERT_GE(created, 0);
    // The new instance misses the Keyboard event that created it but gets the key press later in
    // the same step. The deactivated and destroyed ones get nothing.
    std::vector<PassSeen> expected = {{5, 65, first->i_id}, {9, 65, first->i_id}, {9, 65, created}};
    // Held and pressed end with any key, while nothing was released, so type 10 comes as sub 0.
    for (int32_t type : {5, 9, 10})
        for (int32_t id : {first->i_id, created})
            expected.push_back({type, type == 10 ? 0 : 1, id});
    EXPECT_EQ(s_seen, expected);
}

// Enter and Leave, 10 and 11, are left out, since they would mix into the expected lists.
std::vector<std::pair<int32_t, int32_t>> ButtonEvents()
{
    std::vector<std::pair<int32_t, int32_t>> events;
    for (int32_t sub : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 50, 51, 52, 53, 54, 55, 56, 57, 58, 60, 61})
        events.push_back({EVENT_MOUSE, sub});
    return events;
}

TEST_F(InputPassTest, MouseButtonEventsInTheirOrder)
{
    int32_t buttons = MakeObject("o_buttons", ButtonEvents());
    Object_BuildEventLists();
    int32_t a = Place(buttons, 10, 10)->i_id;
    int32_t b = Place(buttons, 100, 100)->i_id;
    // Only a lies under the pointer; b shows which events reach instances anywhere.
    IO_SetLiveMousePosition(10, 10);

    Step();
    EXPECT_EQ(s_seen, (std::vector<PassSeen>{{6, 3, a}}));

    // The newer format performs pressed (4, 12, 53) before held (0, 50). 12, 53 and 50 reach b as
    // well; 4 and 0 need the pointer.
    IO_MouseButtonDown(1);
    Step();
    EXPECT_EQ(s_seen, (std::vector<PassSeen>{{6, 4, a}, {6, 12, a}, {6, 12, b}, {6, 53, a}, {6, 53, b}, {6, 0, a},
                          {6, 50, a}, {6, 50, b}}));

    IO_MouseButtonUp(1);
    Step();
    EXPECT_EQ(s_seen, (std::vector<PassSeen>{{6, 3, a}, {6, 7, a}, {6, 13, a}, {6, 13, b}, {6, 56, a}, {6, 56, b}}));

    // Buttons 4 and 5 are the wheel: they give 60 and 61 everywhere and leave the no-button event
    // 3 in place.
    IO_MouseButtonDown(4);
    IO_MouseButtonDown(5);
    Step();
    EXPECT_EQ(s_seen, (std::vector<PassSeen>{{6, 3, a}, {6, 60, a}, {6, 60, b}, {6, 61, a}, {6, 61, b}}));

    // The older format performs the held buttons before the pressed ones.
    GameData_NewFormat = false;
    IO_MouseButtonDown(3);
    Step();
    EXPECT_EQ(s_seen, (std::vector<PassSeen>{{6, 2, a}, {6, 52, a}, {6, 52, b}, {6, 6, a}, {6, 12, a}, {6, 12, b},
                          {6, 55, a}, {6, 55, b}}));

    // A hidden window has no mouse pass.
    g_WindowVisible = false;
    // Button 3 is still down here, so a visible window would have given events.
    Step();
    g_WindowVisible = true;
    EXPECT_TRUE(std::find_if(s_seen.begin(), s_seen.end(), [](const PassSeen& s) { return s.type == 6; }) ==
                s_seen.end());
}

TEST_F(InputPassTest, EnterAndLeaveOncePerCrossing)
{
    int32_t hover = MakeObject("o_hover", {{EVENT_MOUSE, 10}, {EVENT_MOUSE, 11}});
    int32_t enterOnly = MakeObject("o_enter", {{EVENT_MOUSE, 10}});
    Object_BuildEventLists();
    int32_t p = Place(hover, 10, 10)->i_id;
    int32_t q = Place(hover, 50, 50)->i_id;
    // Shares q's spot but has no Leave handler, so its leaving never shows.
    int32_t r = Place(enterOnly, 50, 50)->i_id;
    IO_SetLiveMousePosition(10, 10);

    // The first look: Enter under the pointer, Leave elsewhere.
    Step();
    EXPECT_EQ(s_seen, (std::vector<PassSeen>{{6, 10, p}, {6, 11, q}}));
    Step();
    EXPECT_TRUE(s_seen.empty());
    IO_SetLiveMousePosition(50, 50);
    Step();
    // Both Enters come before the Leave, although p was placed first.
    EXPECT_EQ(s_seen, (std::vector<PassSeen>{{6, 10, q}, {6, 10, r}, {6, 11, p}}));
    Step();
    EXPECT_TRUE(s_seen.empty());
    IO_SetLiveMousePosition(10, 10);
    Step();
    EXPECT_EQ(s_seen, (std::vector<PassSeen>{{6, 10, p}, {6, 11, q}}));
}

} // namespace
