// The surface builtins and screen capture: surfaces made, sized, freed, targeted, drawn, copied, read
// and saved by scripts, and the window saved as PNG files.
#pragma once
#include <cstdint>

#include "core/builtin_record.h"

struct SurfaceNatives {
    BuiltinFunction screenSave, screenSavePart;
    BuiltinFunction create, createExt, resize, free, exists, getWidth, getHeight, getTexture, getTarget,
        setTarget, getTargetExt, setTargetExt, resetTarget, depthDisable, getDepthDisable, draw, drawExt,
        drawStretched, drawStretchedExt, drawPart, drawPartExt, drawGeneral, drawTiled, drawTiledExt, save,
        savePart, getPixel, getPixelExt, copy, copyPart;
};

extern const SurfaceNatives g_SurfaceNatives;

// The largest side surface_create and surface_resize accept.
constexpr int32_t SURFACE_MAX_SIDE = 8192;

bool F_SurfaceSetTarget(int32_t id);
