// The end of a frame's scene: the debug overlay over it, the batch flushed, and the time the present took.
#include "draw/draw_setup.h"

#include <chrono>

#include "draw/debug_overlay.h"
#include "gpu/batch.h"
#include "gpu/graphics.h"
#include "gpu/texture_page.h"
#include "platform/window.h"
#include "script/profiler.h"

void Graphics_EndFrame()
{
    if (!g_Graphics.inScene)
        return;
    DebugOverlay_EndFrame();
    if (g_Graphics.ready) {
        Graphics_Flush();
        Graphics_ResetBatch();
        GLTexture_SelectUnit(0);
    }
    g_Batch.batchesThisFrame = 0;
    g_Graphics.inScene = false;
}

int32_t Graphics_EndScene(bool present)
{
    if (!g_Graphics.ready)
        return 0;
    if (g_ProfilerActive)
        Profiler_Start(PROFILER_KIND_SECTION, PROFILER_SECTION_END_FRAME);
    Graphics_EndFrame();
    if (g_ProfilerActive)
        Profiler_End();
    Window_UpdatePresentFlag();
    present = present && g_Window.presentFlag;
    g_Graphics.framePresented = present;
    if (present) {
        auto start = std::chrono::steady_clock::now();
        Graphics_Present();
        g_Graphics.lastSwapMicros =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
    }
    return 1;
}

// A whole frame at once: begin, end and present.
bool Graphics_FrameNow()
{
    Graphics_BeginFrame();
    Graphics_EndFrame();
    Graphics_Present();
    return true;
}
