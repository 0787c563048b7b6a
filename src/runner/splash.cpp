// The start-up splash.
#include "runner/splash.h"

#include <cstdio>
#include <cstdlib>

#include "audio/audio_setup.h"
#include "core/memory_manager.h"
#include "draw/draw_setup.h"
#include "gpu/graphics.h"
#include "gpu/texture_page.h"
#include "os/load_save.h"
#include "platform/window.h"
#include "runner/process_entry.h"
#include "runner/window_events.h"

struct SplashImage {
    bool loaded;
    uint8_t* file;        // the PNG the texture decodes from
    GLTexture* texture;
};

static SplashImage s_Splash;

static const char SPLASH_FILE[] = "splash.png";

bool Splash_InBundle()
{
    return LoadSave_BundleFileExists(SPLASH_FILE);
}

static void Splash_Load()
{
    int64_t size = 0;
    s_Splash.file = LoadSave_ReadBundleFile(SPLASH_FILE, &size);
    s_Splash.texture = GLTexture_CreateFromData(s_Splash.file, size, nullptr, 0, false);
    // Uploaded now rather than at the first draw, so an unreadable file stops the start at once.
    GLTexture_Prefetch(s_Splash.texture);
    if (s_Splash.texture->glName == -1) {
        std::fputs("Unable to load the splash file\n", stderr);
        // The sound device's threads stop first: exit's teardown of the system sound library must not meet them.
        Audio_CloseHardware();
        std::exit(1);
    }
    s_Splash.loaded = true;
}

void Splash_Draw(int frame)
{
    if (frame < 0) {
        GLTexture_Destroy(s_Splash.texture);
        MemoryManager::Free(s_Splash.file);
        s_Splash = SplashImage{};
        return;
    }
    if (!s_Splash.loaded)
        Splash_Load();
    Graphics_BeginScene();
    Graphics_SetViewport(0, 0, g_Window.width, g_Window.height);
    float w = static_cast<float>(g_Window.width);
    float h = static_cast<float>(g_Window.height);
    Graphics_SetViewArea(0.0f, 0.0f, w, h, 0.0f);
    Graphics_Clear(0xFF000000u, 0, CLEAR_COLOUR, 1.0f);
    Graphics_DrawTexturedRect(s_Splash.texture, 0xFFFFFFFFu, 0.0f, 0.0f, w, h, 0.0f, 0.0f, 1.0f, 1.0f);
}

void Splash_Show()
{
    g_Launch.splashShowing = true;
    for (int i = 0; i < SPLASH_FRAME_COUNT; i++) {
        Graphics_BeginScene();
        Splash_Draw(1);
        Graphics_EndScene(true);
        PumpWindowEvents();
    }
    Splash_Draw(-1);
    g_Launch.splashShowing = false;
}

void Runner_ShowStartupSplash()
{
}
