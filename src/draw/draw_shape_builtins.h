// The draw-state, colour, clear, pixel and shape builtins, and the colour direct forms compiled code calls.
#pragma once
#include <cstdint>

#include "core/builtin_record.h"

// Natives of the rows the graphics registration adds for the draw state, colours and shapes.
struct DrawShapeNatives {
    BuiltinFunction setColour, setAlpha, getColour, getAlpha, makeRGB, makeHSV, getRed, getGreen, getBlue, getHue,
        getSaturation, getValue, merge, clear, clearAlpha, getPixel, getPixelExt;
    BuiltinFunction point, line, lineWidth, rectangle, roundRect, roundRectExt, triangle, circle, ellipse, arrow,
        button, healthbar, path, pointColour, lineColour, lineWidthColour, rectangleColour, roundRectColour,
        roundRectColourExt, triangleColour, circleColour, ellipseColour, getCirclePrecision,
        setCirclePrecision, cornerId;
};

extern const DrawShapeNatives g_DrawShapeNatives;

uint32_t F_MakeColourRGB(int32_t red, int32_t green, int32_t blue);
int32_t F_ColourGetRed(uint32_t colour);
int32_t F_ColourGetGreen(uint32_t colour);
int32_t F_ColourGetBlue(uint32_t colour);
