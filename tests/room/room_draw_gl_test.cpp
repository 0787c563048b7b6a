// Whole frames drawn into a real window: views mapped through the application surface, the surface's
// lifecycle, and a frame that ends with a surface left on the stack.
#include "script/room_fixture.h"

#include "gpu/graphics.h"
#include "gpu/surface.h"
#include "gpu/texture_page.h"
#include "instance/event_lists.h"
#include "room/layer_manager.h"
#include "room/room_draw.h"
#include "room/room_draw_state.h"
#include "script/event_state.h"
#include "script/runtime_error.h"
#include "support/gl_fixture.h"

namespace {

constexpr uint32_t RED = 0xFF0000FFu, GREEN = 0xFF00FF00u;
// One window size for every suite of the program: a new size would drop the GL context mid-run.
constexpr int32_t WINDOW_W = 640, WINDOW_H = 480;
constexpr int32_t WIDTH = 1280, HEIGHT = 480; // the application surface

class RoomFrame : public RoomFixture {
protected:
    void SetUp() override
    {
        RoomFixture::SetUp();
        ASSERT_TRUE(GLFixture_Open(WINDOW_W, WINDOW_H)) << "needs an X server with GLX";
        CLayerManager::InitPools();
        g_ApplicationSurface = APP_SURFACE_NONE;
        AppSurface_Init(WIDTH, HEIGHT);
        m_program = GLFixture_ColourProgram(false);
        int32_t object = Object_Add("marker");
        for (int32_t n : {DRAW_EVENT_DRAW, DRAW_EVENT_GUI})
            AddEvent(object, EVENT_TYPE_DRAW, n, 0, {object});
        Object_BuildEventLists();
        CLayer* layer = CLayerManager::AddLayer(&m_room, 0, "main");
        CInstance* instance = Add(object);
        instance->m_instanceFlags |= INSTANCE_FLAG_VISIBLE;
        CLayerManager::AddInstanceToLayer(&m_room, layer, instance);
        m_room.m_showBackgroundColour = false;
        // Each view paints the whole room area: red from view 0, green from any other.
        SetBody(0, [this](CInstance*, CInstance*) {
            m_numbers.push_back(g_EventNumber);
            if (g_EventNumber != DRAW_EVENT_DRAW)
                return;
            const float room[12] = {0, 0, 640, 0, 0, 480, 0, 480, 640, 0, 640, 480};
            GLFixture_DrawTriangles(m_program, room, 6, g_RunCommand.viewCurrent == 0 ? RED : GREEN);
        });
    }
    void TearDown() override
    {
        GLFixture_DeleteProgram(m_program);
        if (g_ApplicationSurface >= 0)
            Surface_Free(g_ApplicationSurface, true);
        g_ApplicationSurface = APP_SURFACE_NONE;
        CLayerManager::CleanRoomLayers(&m_room);
        RoomFixture::TearDown();
        Object_BuildEventLists();
    }
    static void TearDownTestSuite()
    {
        Graphics_Shutdown();
        Texture_FreeAll();
    }
    uint32_t m_program = 0;
    std::vector<int32_t> m_numbers;
};

} // namespace

TEST_F(RoomFrame, TwoViewsFillTheTwoHalvesThroughTheSurface)
{
    m_room.m_viewsEnabled = true;
    m_room.m_views[0] = CRoomView{true, 0, 0, 640, 480, 0, 0, 320, 240, 0, 32, 32, -1, -1, -1, -1, -1};
    m_room.m_views[1] = CRoomView{true, 0, 0, 640, 480, 320, 0, 320, 240, 0, 32, 32, -1, -1, -1, -1, -1};
    DrawRoom();
    EXPECT_GE(g_ApplicationSurface, 0);
    EXPECT_TRUE(Surface_Exists(g_ApplicationSurface));
    // Ports 640 wide onto a surface of 1280: scale 2, kept after the frame.
    EXPECT_FLOAT_EQ(g_PortScaleX, 2.0f);
    EXPECT_FLOAT_EQ(g_PortScaleY, 2.0f);
    // The surface is shown in the whole window: each half, checked just inside its edges.
    for (int32_t x : {1, 160, 318})
        EXPECT_EQ(GLFixture_Pixel(x, 240), RED) << x;
    for (int32_t x : {321, 480, 638})
        EXPECT_EQ(GLFixture_Pixel(x, 240), GREEN) << x;
}

TEST_F(RoomFrame, SurfaceIsKeptResizedFreedAndRestored)
{
    DrawRoom();
    int32_t first = g_ApplicationSurface;
    ASSERT_GE(first, 0);
    EXPECT_EQ(Surface_GetWidth(first), WIDTH);

    // A surface freed behind the frame's back is made again at the start of the next.
    Surface_Free(first, true);
    DrawRoom();
    EXPECT_TRUE(Surface_Exists(g_ApplicationSurface));
    EXPECT_NE(g_ApplicationSurface, first);

    // A resize waits for the next frame.
    AppSurface_RequestResize(640, 240);
    EXPECT_EQ(g_AppSurfaceState.width, WIDTH);
    DrawRoom();
    EXPECT_EQ(g_AppSurfaceState.width, 640);
    EXPECT_EQ(Surface_GetHeight(g_ApplicationSurface), 240);

    AppSurface_Enable(false);
    DrawRoom();
    EXPECT_EQ(g_ApplicationSurface, APP_SURFACE_NONE);
    EXPECT_EQ(uint32_t(g_ApplicationSurface), 0xFEEEDEADu);
    EXPECT_EQ(g_AppSurfaceState.width, WINDOW_W); // the back buffer's while disabled

    AppSurface_Enable(true);
    DrawRoom();
    ASSERT_GE(g_ApplicationSurface, 0);
    EXPECT_EQ(g_AppSurfaceState.width, 640);
    EXPECT_EQ(g_AppSurfaceState.height, 240);
}

TEST_F(RoomFrame, SurfaceLeftSetRaisesAndTheFrameStillEnds)
{
    int32_t leftOver = Surface_Create(16, 16, -1);
    ASSERT_GE(leftOver, 0);
    SetBody(0, [&](CInstance*, CInstance*) {
        m_numbers.push_back(g_EventNumber);
        if (g_EventNumber == DRAW_EVENT_DRAW)
            Surface_SetTarget(0, leftOver);
    });
    {
        // Caught, the error lets the frame go on (the GUI event clears the flag as it runs).
        CatchingScope catching;
        DrawRoom();
    }
    // The GUI ran, and the stack is back at the window for the next frame.
    EXPECT_EQ(m_numbers, (std::vector<int32_t>{DRAW_EVENT_DRAW, DRAW_EVENT_GUI}));
    EXPECT_EQ(g_Surfaces.depth, 0);
    EXPECT_EQ(Surface_GetTarget(), -1);
    EXPECT_EQ(Raised([] { DrawRoom(); }),
        "Unbalanced surface stack. You MUST use surface_reset_target() for each set.");
    while (g_Surfaces.depth > 0)
        Surface_ResetTarget();
    Surface_Free(leftOver, true);
}

TEST_F(RoomFrame, BackgroundWithoutSpriteFillsTheTargetWithItsColour)
{
    CLayer* layer = CLayerManager::AddLayer(&m_room, 10, "colour");
    CLayerBackgroundElement* element = CLayerManager::NewBackgroundElement();
    CLayerBackground data{};
    data.visible = true;
    data.spriteIndex = -1;
    struct Case {
        int32_t blend;
        float alpha;
        uint32_t expected; // over black
    };
    const Case cases[] = {
        {0x00FF00, 1.5f, GREEN},      // alpha clamped to 255
        {0x0000FF, 1.0f, RED},
        {0x00FF00, -0.2f, 0xFF000000u}, // alpha 0: nothing shows
    };
    element->background = &data;
    CLayerManager::AddElement(&m_room, layer, element, false);
    Graphics_SetViewport(0, 0, WINDOW_W, WINDOW_H);
    for (const Case& c : cases) {
        data.blend = c.blend;
        data.alpha = c.alpha;
        Graphics_Clear(0xFF000000u, 0, 7, 1.0f);
        Room_DrawBackgroundElement(VisibleRect{0, 0, WINDOW_W, WINDOW_H}, layer, element);
        for (int32_t x : {1, 320, 638})
            EXPECT_EQ(GLFixture_Pixel(x, 479), c.expected) << c.blend << " alpha " << c.alpha << " at " << x;
    }
    element->background = nullptr;
}
