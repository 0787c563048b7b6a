// The view table room drawing fills each frame, where the application surface is shown in the window,
// and the mappings between window pixels and room positions through the views.
#pragma once
#include <cstdint>

constexpr int32_t VIEW_TABLE_SIZE = 32;

struct ViewRecord {
    uint8_t visible;
    float viewX, viewY, viewW, viewH;   // the room rectangle shown
    float portX, portY, portW, portH;   // where, in application-surface pixels
    float angle;                        // degrees
    int32_t surface;                    // -1 the screen
    int32_t camera;
};

struct ViewTable {
    ViewRecord records[VIEW_TABLE_SIZE];
    int32_t visibleCount;
};

extern ViewTable g_Views;

// At start-up: the application-surface switch on, every record invisible.
void View_InitTable();
void View_ClearTable();
void View_Set(int32_t index, int32_t surface, int32_t camera, float portX, float portY, float portW, float portH,
    float viewX, float viewY, float viewW, float viewH, float angle);
void View_Disable(int32_t index);

// Scripts and window sizes reach these floats: NaN and infinities become 0 or saturate, where a plain
// cast is undefined.
int32_t View_ToInt(double v);
// A quotient whose divisor is 0 maps to 0 rather than to an infinity.
double View_Divide(double a, double b);
// A visible record of the table.
bool View_Usable(int32_t view);

// Where the application surface is shown in the window: left, top, right, bottom.
void Graphics_GetAppSurfaceRect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom);
// Through one view; the outputs stay untouched for an unusable view.
void View_WindowToRoom(int32_t view, int32_t x, int32_t y, int32_t* roomX, int32_t* roomY);
void View_RoomToWindow(int32_t view, float x, float y, int32_t* windowX, int32_t* windowY);
// The topmost screen view whose port holds the window point, or -1.
int32_t View_FindAtWindowPos(int32_t x, int32_t y);
void Views_WindowToRoom(int32_t x, int32_t y, int32_t* roomX, int32_t* roomY);
