// Whole frames drawn into a real window: views mapped through the application surface, the surface's
// lifecycle, and a frame that ends with a surface left on the stack.
#include "draw/draw_setup.h"
#include "support/texel_colours.h"
#include "support/room_fixture.h"

#include <vector>

#include "sprite/sprite_table.h"
#include "gpu/batch.h"
#include "gpu/graphics.h"
#include "gpu/texture_page.h"
#include "instance/event_lists.h"
#include "platform/input_state.h"
#include "platform/window.h"
#include "room/layer_manager.h"
#include "room_draw/room_draw.h"
#include "gpu/camera.h"
#include "script/event.h"
#include "script/runtime_error.h"
#include "support/gl_fixture.h"

namespace {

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
        m_object = object;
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
    int32_t m_object = -1;
    std::vector<int32_t> m_numbers;
};

} // namespace

// Under clear-view-background the window is cleared once: before the first Pre-Draw event when there is
// one, else after the views; never with the application surface off.
TEST_F(RoomFrame, ClearViewBackgroundClearsTheWindowOnceBeforePreDrawOrAfterTheViews)
{
    constexpr uint32_t BLUE = 0xFFFF0000u, GREY = 0xFF404040u;
    struct Case {
        const char* name;
        bool preDraw, surface;
        uint32_t inPreDraw, inPostDraw; // 0: that event does not run
    };
    const Case cases[] = {
        {"no pre-draw", false, true, 0, GREY}, // first: the Pre-Draw event, once added, stays
        {"pre-draw present", true, true, GREY, GREY},
        {"surface off", true, false, BLUE, 0},
    };
    m_room.m_clearViewBackground = true;
    Window_SetColour(0x404040);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AddEvent(m_object, EVENT_TYPE_DRAW, DRAW_EVENT_POST, 0, {m_object});
        if (c.preDraw)
            AddEvent(m_object, EVENT_TYPE_DRAW, DRAW_EVENT_PRE, 0, {m_object});
        Object_BuildEventLists();
        AppSurface_Enable(c.surface);
        std::vector<uint32_t> pre, post;
        SetBody(0, [&](CInstance*, CInstance*) {
            if (g_EventNumber == DRAW_EVENT_PRE)
                pre.push_back(GLFixture_Pixel(WINDOW_W - 2, WINDOW_H - 2));
            if (g_EventNumber == DRAW_EVENT_POST && c.inPostDraw)
                post.push_back(GLFixture_Pixel(WINDOW_W - 2, WINDOW_H - 2));
        });
        Graphics_SetViewport(0, 0, WINDOW_W, WINDOW_H);
        Graphics_Clear(BLUE, 0, 7, 1.0f);
        DrawRoom();
        EXPECT_EQ(pre, c.preDraw ? std::vector<uint32_t>{c.inPreDraw} : std::vector<uint32_t>{});
        EXPECT_EQ(post, c.inPostDraw ? std::vector<uint32_t>{c.inPostDraw} : std::vector<uint32_t>{});
    }
    AppSurface_Enable(true);
    Window_SetColour(0);
}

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

// A surface left set raises after Post-Draw, and the frame ends there: with the error caught nothing reaches
// the window, the GUI does not run, the stack stays as the scripts left it, the port scale stays 1 and
// view_current names the last view drawn.
TEST_F(RoomFrame, SurfaceLeftSetRaisesAndEndsTheFrame)
{
    constexpr uint32_t BLUE = 0xFFFF0000u;
    int32_t leftOver = Surface_Create(16, 16, -1);
    ASSERT_GE(leftOver, 0);
    m_room.m_viewsEnabled = true;
    m_room.m_views[0] = CRoomView{true, 0, 0, 640, 480, 0, 0, 320, 240, 0, 32, 32, -1, -1, -1, -1, -1};
    m_room.m_views[2] = CRoomView{true, 0, 0, 640, 480, 320, 0, 320, 240, 0, 32, 32, -1, -1, -1, -1, -1};
    AddEvent(m_object, EVENT_TYPE_DRAW, DRAW_EVENT_POST, 0, {m_object});
    Object_BuildEventLists();
    bool set = false;
    SetBody(0, [&](CInstance*, CInstance*) {
        m_numbers.push_back(g_EventNumber);
        if (g_EventNumber == DRAW_EVENT_DRAW && !set)
            set = Surface_SetTarget(0, leftOver);
    });
    Graphics_SetViewport(0, 0, WINDOW_W, WINDOW_H);
    Graphics_Clear(BLUE, 0, 7, 1.0f);
    {
        CatchingScope catching;
        DrawRoom();
    }
    EXPECT_EQ(m_numbers, (std::vector<int32_t>{DRAW_EVENT_DRAW, DRAW_EVENT_DRAW, DRAW_EVENT_POST}));
    // The application surface's pop took the surface the script set: the surface itself stays set.
    EXPECT_EQ(g_Surfaces.depth, 1);
    EXPECT_EQ(Surface_GetTarget(), g_ApplicationSurface);
    EXPECT_FLOAT_EQ(g_PortScaleX, 1.0f);
    EXPECT_FLOAT_EQ(g_PortScaleY, 1.0f);
    EXPECT_EQ(g_RunCommand.viewCurrent, 2);
    EXPECT_FALSE(g_DrawingGUI);
    while (g_Surfaces.depth > 0)
        Surface_ResetTarget();
    EXPECT_EQ(GLFixture_Pixel(WINDOW_W / 2, WINDOW_H / 2), BLUE) << "the surface was not copied into the window";

    set = false;
    EXPECT_EQ(Raised([] { DrawRoom(); }),
        "Unbalanced surface stack. You MUST use surface_reset_target() for each set.");
    while (g_Surfaces.depth > 0)
        Surface_ResetTarget();
    g_RunCommand.viewCurrent = 0;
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
    // Without a game's shader the fill is untextured; under one it carries the white texture's coordinates.
    const char* sources[8] = {nullptr, nullptr,
        "#version 120\nattribute vec3 in_Position;\nattribute vec4 in_Colour;\nattribute vec2 in_TextureCoord;\n"
        "uniform mat4 qm_Matrices[5];\nvarying vec4 colour;\n"
        "void main() { colour = in_Colour; gl_Position = qm_Matrices[4] * vec4(in_Position, 1.0); }\n",
        "#version 120\nvarying vec4 colour;\nvoid main() { gl_FragColor = colour; }\n", nullptr, nullptr, nullptr,
        nullptr};
    const uint8_t* blobs[6] = {};
    const int32_t sizes[4] = {};
    Shader* shader = Shader_Create("flat", 1, sources, blobs, sizes, 0, nullptr);
    ASSERT_TRUE(Shader_Load(shader));
    for (bool shaded : {false, true}) {
        if (shaded)
            F_ShaderSet(shader->index);
        for (const Case& c : cases) {
            data.blend = c.blend;
            data.alpha = c.alpha;
            Graphics_Clear(0xFF000000u, 0, 7, 1.0f);
            Room_DrawBackgroundElement(VisibleRect{0, 0, WINDOW_W, WINDOW_H}, layer, element);
            EXPECT_EQ(g_Batch.layout, shaded ? VERTEX_LAYOUT_TEXTURED : VERTEX_LAYOUT_COLOUR);
            EXPECT_EQ(g_Batch.texture, shaded ? g_Graphics.whiteTexture : nullptr);
            for (int32_t x : {1, 320, 638})
                EXPECT_EQ(GLFixture_Pixel(x, 479), c.expected)
                    << c.blend << " alpha " << c.alpha << " at " << x << (shaded ? " shaded" : "");
        }
    }
    F_ShaderReset();
    Shader_FreeAll();
    element->background = nullptr;
}

namespace {

// A room-drawing frame with one sprite in the table: a 100 × 50 image, left half red, right half green.
class RoomFrameSprite : public RoomFrame {
protected:
    void SetUp() override
    {
        RoomFrame::SetUp();
        std::vector<uint32_t> texels(100 * 50);
        for (int32_t y = 0; y < 50; y++)
            for (int32_t x = 0; x < 100; x++)
                texels[size_t(y * 100 + x)] = x < 50 ? RED : GREEN;
        m_page = Texture_CreateFromData(100, 50, reinterpret_cast<const uint8_t*>(texels.data()), 100 * 50 * 4);
        m_entry = TexturePageEntry{0, 0, 100, 50, 0, 0, 100, 50, 100, 50, int16_t(m_page)};
        m_entryPointer = &m_entry;
        Sprite_Init();
        m_sprite = Sprite_Create();
        CSprite* s = Sprite_Data(m_sprite);
        s->m_entries = &m_entryPointer;
        s->m_frameCount = 1;
        s->m_width = 100;
        s->m_height = 50;
        s->ComputeCullRadius();
    }
    void TearDown() override
    {
        Graphics_Flush();
        Sprite_Data(m_sprite)->m_entries = nullptr;
        Sprite_Free();
        Texture_Free(m_page);
        g_RunCommand.cursorSprite = -1;
        RoomFrame::TearDown();
    }
    int32_t m_page = -1, m_sprite = -1;
    TexturePageEntry m_entry{};
    TexturePageEntry* m_entryPointer = nullptr;
};

} // namespace

TEST_F(RoomFrameSprite, AStretchedBackgroundTakesTheRoomsSize)
{
    // A 1000 × 500 room shown whole in the 640 × 480 window: a stretched 100 × 50 sprite is drawn at
    // 10 × 10, so its red half ends at room x 500 and both halves reach the room's bottom.
    m_room.m_width = 1000;
    m_room.m_height = 500;
    CLayer* layer = CLayerManager::AddLayer(&m_room, 10, "backdrop");
    CLayerBackgroundElement* element = CLayerManager::NewBackgroundElement();
    CLayerBackground data{};
    data.visible = true;
    data.spriteIndex = m_sprite;
    data.stretch = true;
    data.xscale = data.yscale = 1.0f;
    data.blend = 0xFFFFFF;
    data.alpha = 1.0f;
    element->background = &data;
    CLayerManager::AddElement(&m_room, layer, element, false);
    Graphics_SetViewport(0, 0, WINDOW_W, WINDOW_H);
    Graphics_SetViewArea(0, 0, 1000, 500, 0);
    Graphics_Clear(0xFF000000u, 0, 7, 1.0f);
    Room_DrawBackgroundElement(VisibleRect{0, 0, 1000, 500}, layer, element);
    Graphics_Flush();
    // Window x 300 is room x 469 and x 340 room x 531; window y 470 is room y 490.
    EXPECT_EQ(GLFixture_Pixel(300, 240), RED);
    EXPECT_EQ(GLFixture_Pixel(340, 240), GREEN);
    EXPECT_EQ(GLFixture_Pixel(630, 470), GREEN);
    EXPECT_EQ(GLFixture_Pixel(10, 470), RED);
    element->background = nullptr;
}

TEST_F(RoomFrameSprite, TheCursorIsDrawnAboveTheGuiAtTheMouseInWindowPixels)
{
    // The GUI paints the whole window green at a quarter size; the cursor's red half still shows at the
    // raw mouse position, unscaled.
    RoomDrawState_SetGUISize(160, 120);
    SetBody(0, [this](CInstance*, CInstance*) {
        if (g_EventNumber != DRAW_EVENT_GUI)
            return;
        const float all[12] = {0, 0, 160, 0, 0, 120, 0, 120, 160, 0, 160, 120};
        GLFixture_DrawTriangles(m_program, all, 6, GREEN);
    });
    g_RunCommand.cursorSprite = m_sprite;
    g_Input.rawMouseX[0] = 200;
    g_Input.rawMouseY[0] = 100;
    DrawRoom();
    Graphics_Flush(); // the frame's end would
    EXPECT_EQ(GLFixture_Pixel(205, 105), RED);
    EXPECT_EQ(GLFixture_Pixel(290, 140), GREEN) << "the cursor's right half";
    EXPECT_EQ(GLFixture_Pixel(305, 105), GREEN) << "past the cursor: the GUI";
    EXPECT_EQ(GLFixture_Pixel(205, 155), GREEN) << "below the cursor: the GUI";
    RoomDrawState_ResetGUI();
}

// A legacy tile list draws, chunk by chunk, each visible tile whose sprite exists and whose span (negative
// scales included) meets the visible rectangle, placed by the layer's offset.
TEST_F(RoomFrameSprite, ALegacyTileListDrawsItsVisibleTilesInView)
{
    constexpr uint32_t BLACK = 0xFF000000u;
    CLayer* layer = CLayerManager::AddLayer(&m_room, 10, "tiles");
    layer->x = -50.0f;
    auto tile = [&](float x, int32_t sprite, int32_t left, float xscale, bool visible) {
        return CRoomTile{x, 0.0f, sprite, left, 0, 50, 50, 0.0f, 0, xscale, 1.0f, 0xFFFFFFu, 1.0f, visible};
    };
    CLayerTileChunk second{};
    second.count = 2;
    second.tiles[0] = tile(370.0f, m_sprite, 0, -1.0f, true);   // spans 270..320: meets a right edge of 300
    second.tiles[1] = tile(120.0f, 99, 0, 1.0f, true);          // no such sprite
    CLayerTileChunk first{};
    first.count = 3;
    first.tiles[0] = tile(150.0f, m_sprite, 50, 1.0f, true);    // the green half at 100..150
    first.tiles[1] = tile(250.0f, m_sprite, 0, 1.0f, false);    // hidden
    first.tiles[2] = tile(400.0f, m_sprite, 0, 1.0f, true);     // 350..400: outside the rectangle
    first.next = &second;
    CLayerTileListElement list{};
    list.kind = LAYER_ELEMENT_TILE_LIST;
    list.first = &first;
    CLayerManager::InsertElement(&m_room, layer, &list, false);
    for (CLayer* other = m_room.m_layerFirst; other; other = other->next)
        other->visible = other == layer; // the fixture's painting instance stays out

    Graphics_SetViewport(0, 0, WINDOW_W, WINDOW_H);
    Graphics_SetViewArea(0, 0, WINDOW_W, WINDOW_H, 0);
    Graphics_Clear(BLACK, 0, 7, 1.0f);
    Room_DrawLayers(VisibleRect{0, 0, 300, 480});
    struct Probe {
        int32_t x;
        uint32_t colour;
    };
    const Probe probes[] = {{125, GREEN}, {225, BLACK}, {375, BLACK}, {295, RED}, {90, BLACK}};
    for (const Probe& p : probes)
        EXPECT_EQ(GLFixture_Pixel(p.x, 25), p.colour) << p.x;
    CLayerManager::RemoveElementFromLayer(&m_room, layer, &list, false);
}
