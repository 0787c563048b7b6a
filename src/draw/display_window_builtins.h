// The display and window builtins: screen size and modes, the pointer, the window's caption, cursor,
// colour, place and size, the run loop's Draw-pass, timing and sleep switches, and vector antialiasing.
#pragma once

#include "core/builtin_record.h"

// Natives of the display and window rows and of the vector-antialiasing rows of the graphics registration.
struct DisplayWindowNatives {
    BuiltinFunction displayGetWidth, displayGetHeight, displayGetColourDepth, displayGetFrequency,
        displayGetOrientation, displaySetSize, displaySetColourDepth, displaySetFrequency, displaySetAll,
        displayTestAll, displayReset, displayMouseGetX, displayMouseGetY, displayMouseSet, enableDrawEvent,
        setAlternateSync, setUiVisibility, setTimingMethod, getTimingMethod, setSleepMargin, getSleepMargin;
    BuiltinFunction setVisible, getVisible, setFullscreen, getFullscreen, setShowBorder, getShowBorder,
        setShowIcons, getShowIcons, setStayOnTop, getStayOnTop, setSizeable, getSizeable, setCaption, getCaption,
        setCursor, getCursor, setColour, getColour, setMinWidth, setMaxWidth, setMinHeight, setMaxHeight,
        setPosition, setSize, setRectangle, centre, windowDefault, getX, getY, getWidth, getHeight,
        getVisibleRects, mouseGetX, mouseGetY, mouseSet, viewMouseGetX, viewMouseGetY, viewMouseSet,
        viewsMouseGetX, viewsMouseGetY, viewsMouseSet;
    BuiltinFunction enableSwfAA, setSwfAALevel, getSwfAALevel;
};

extern const DisplayWindowNatives g_DisplayWindowNatives;

// What vector-sprite drawing reads: the antialiasing switch and its level in [0, 1].
bool Draw_GetSwfAA();
float Draw_GetSwfAALevel();

void F_WindowSetCaption(const char* caption);
