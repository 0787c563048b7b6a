// Cameras and views: cameras and their manager, the view table and its mappings between window and
// room, the GUI set-up, the matrices scripts pass as arrays, and the application surface and view-area
// state that room drawing keeps.
#pragma once
#include <cstdint>

#include "core/object_model.h"
#include "core/rvalue.h"
#include "gpu/batch.h"

struct CCamera;
class CInstance;
class IBuffer;
struct RValue;
class RefDynamicArrayOfRValue;

// Cameras: a view rectangle in room units with its angle, following rules, scripts, and the view and
// projection matrices with their product and inverses that applying a camera sends to the transform state.

// Keeps a camera's method scripts alive for the collector; object kind 7, a collector root while its
// camera holds it.
class Camera_GCProxy : public ZyObjectBase {
public:
    explicit Camera_GCProxy(CCamera* camera);
    bool Mark(uint32_t* bitmap, int32_t bitCount) override;
    void Free(bool keepSmallMap) override;
    void ThreadFree(bool keepSmallMap, GCDeferredRelease* record) override;

    CCamera* m_camera; // null once the camera let it go
};

struct CCamera {
    Camera_GCProxy* proxy;
    Matrix projection;
    Matrix view;
    Matrix viewProjection;
    Matrix invProjection;
    Matrix invView;
    Matrix invViewProjection;
    float viewX, viewY, viewWidth, viewHeight;
    float speedX, speedY;   // negative: no limit
    float borderX, borderY;
    float angle;            // degrees
    int32_t target;         // -1 none, 0..99999 an object, above an instance id
    int32_t id;             // -1 until entered in the manager
    RValue beginScript, endScript, updateScript; // script index, method, or the number -1
    bool axisAligned;
    bool dirty;
    bool roomMade;
    bool keep;
};

// Targets above this are instance ids, below object indices.
constexpr int32_t CAMERA_TARGET_OBJECT_LIMIT = 99999;

void Camera_Init(CCamera* camera);
// Lets the proxy go and releases the scripts (left undefined); before the record's memory is freed.
void Camera_Release(CCamera* camera);
void Camera_DropProxy(CCamera* camera, Camera_GCProxy* proxy);

// Plain field reads and stores; the setters do not mark the camera dirty.
int32_t Camera_GetId(const CCamera* camera);
void Camera_SetId(CCamera* camera, int32_t id);
float Camera_GetViewX(const CCamera* camera);
void Camera_SetViewX(CCamera* camera, float x);
float Camera_GetViewY(const CCamera* camera);
void Camera_SetViewY(CCamera* camera, float y);
float Camera_GetViewWidth(const CCamera* camera);
void Camera_SetViewWidth(CCamera* camera, float width);
float Camera_GetViewHeight(const CCamera* camera);
void Camera_SetViewHeight(CCamera* camera, float height);
float Camera_GetSpeedX(const CCamera* camera);
void Camera_SetSpeedX(CCamera* camera, float speed);
float Camera_GetSpeedY(const CCamera* camera);
void Camera_SetSpeedY(CCamera* camera, float speed);
float Camera_GetBorderX(const CCamera* camera);
void Camera_SetBorderX(CCamera* camera, float border);
float Camera_GetBorderY(const CCamera* camera);
void Camera_SetBorderY(CCamera* camera, float border);
float Camera_GetAngle(const CCamera* camera);
void Camera_SetAngle(CCamera* camera, float angle);
int32_t Camera_GetTarget(const CCamera* camera);
void Camera_SetTarget(CCamera* camera, int32_t target);
void Camera_MarkDirty(CCamera* camera);
bool Camera_IsDirty(const CCamera* camera);
// Copies of the matrices.
void Camera_GetProjMat(const CCamera* camera, Matrix* out);
void Camera_GetViewMat(const CCamera* camera, Matrix* out);
void Camera_GetViewProjMat(const CCamera* camera, Matrix* out);
void Camera_GetInvProjMat(const CCamera* camera, Matrix* out);
void Camera_GetInvViewMat(const CCamera* camera, Matrix* out);
void Camera_GetInvViewProjMat(const CCamera* camera, Matrix* out);
// The stored script values, by reference.
const RValue* Camera_GetBeginScript(const CCamera* camera);
const RValue* Camera_GetEndScript(const CCamera* camera);
const RValue* Camera_GetUpdateScript(const CCamera* camera);
// Unit vectors of the view: where the camera looks, its up and its right.
void Camera_GetLookDir(const CCamera* camera, float out[3]);
void Camera_GetUpDir(const CCamera* camera, float out[3]);
void Camera_GetRightDir(const CCamera* camera, float out[3]);

bool Camera_IsAxisAligned(const CCamera* camera);
void Camera_UpdateAxisAligned(CCamera* camera);
bool Camera_IsOrthographic(const CCamera* camera);
void Camera_GetPosition(const CCamera* camera, float out[3]);

// Each keeps the product and every inverse in step; the dirty flag is left alone.
void Camera_SetProjMat(CCamera* camera, const Matrix* matrix);
void Camera_SetViewMat(CCamera* camera, const Matrix* matrix);
void Camera_BuildOrtho(CCamera* camera, float cx, float cy);
void Camera_BuildPerspective(CCamera* camera, float cx, float cy);
// Around the rectangle's centre, perspective when the projection has a perspective term.
void Camera_Rebuild(CCamera* camera);
// Sends the view and projection to the transform state and records the view area.
void Camera_Apply(CCamera* camera);
// Runs the update script, else follows the target; rebuilds when dirty. The record may be gone after
// it: callers look the camera up by id again.
void Camera_Update(CCamera* camera);
void Camera_CopyFrom(CCamera* camera, const CCamera* source);

// name is the builtin's, for the invalid-reference error.
void Camera_SetBeginScript(CCamera* camera, const RValue* value, const char* name = "camera_set_begin_script");
void Camera_SetEndScript(CCamera* camera, const RValue* value, const char* name = "camera_set_end_script");
void Camera_SetUpdateScript(CCamera* camera, const RValue* value, const char* name = "camera_set_update_script");
// True when the value counts as a script that ran. The camera may be destroyed by the script.
bool Camera_RunScript(CCamera* camera, const RValue* value);
bool Camera_RunBeginScript(CCamera* camera);
bool Camera_RunEndScript(CCamera* camera);
void Camera_MarkScripts(CCamera* camera);

// The camera manager: every camera by id, the active and default cameras, fixed slots for the current
// room's view cameras, the host instance of camera scripts, and the saved-game camera block.
constexpr int32_t CAMERA_FIXED_SLOTS = 9;

struct CCameraManager {
    CCamera* active;
    CInstance* host;
    CCamera** list;               // indexed by id; null for a free id
    CCamera* fixed[CAMERA_FIXED_SLOTS]; // 0 the default camera, 1..8 the room's views 0..7
    int32_t capacity;
    int32_t firstSearch;
    int32_t cache;
};

extern CCameraManager g_CameraManager;
extern int32_t g_DefaultCameraId;

void CameraManager_Init();
void CameraManager_Shutdown();
// Destroys every camera; active and host none.
void CameraManager_Clear();
CCamera* CameraManager_CreateCamera();
void CameraManager_AddCamera(CCamera* camera, int32_t id);
CCamera* CameraManager_GetCamera(int32_t id);
int32_t CameraManager_FindIndex(int32_t id);
CCamera* CameraManager_GetActiveCamera();
CCamera* CameraManager_SetActiveCamera(int32_t id);
void CameraManager_DestroyCamera(int32_t id);
void CameraManager_RefreshFixedSlots();
// The 14 words of a room's view record: visible, x, y, w, h, port x, y, w, h, border x, y, speed x, y, object.
CCamera* CameraManager_CreateFromRoomView(const int32_t* view);
CCamera* CameraManager_DuplicateCamera(int32_t id);
void CameraManager_RoomStart();
void CameraManager_RoomEnd();
// Where the first search for a free id starts: the cameras made while loading lie below it.
void CameraManager_SetFirstSearch(int32_t index);
int32_t CameraManager_GetCacheIndex();
CInstance* CameraManager_GetHostInstance();

void CameraManager_Write(IBuffer* buffer);
// False, keeping the current cameras, for a block that is cut short or names an id outside the capacity
// it gives.
bool CameraManager_Read(IBuffer* buffer);
// Reads the block as CameraManager_Read does and keeps nothing: true when the read would succeed.
bool CameraManager_Check(IBuffer* buffer);

// The view table room drawing fills each frame, where the application surface is shown in the window,
// and the mappings between window pixels and room positions through the views.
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

// The GUI space: its size and placement as display_set_gui_size and display_set_gui_maximise set them,
// and the matrix from raw window points to GUI coordinates that the GUI pass last built.
struct GUISettings {
    int32_t width, height;       // -1: the application surface's size
    bool maximise;
    float maximiseX, maximiseY;  // GUI_OFFSET_UNSET counts as 0
    float maximiseScaleX, maximiseScaleY;
};
constexpr float GUI_OFFSET_UNSET = 2147483648.0f;

extern GUISettings g_GUISettings;
// Window pixels to GUI coordinates (row vectors: x' = m0·x + m4·y + m12, y' = m1·x + m5·y + m13).
extern Matrix g_GUIInverse;

// Script matrices: arrays of 16 numbers read into and made from Matrix values.

// The array a value holds, or null.
RefDynamicArrayOfRValue* ScriptMatrix_Array(const RValue* value);
// The array's length; -1 for a value that holds no array.
int32_t ScriptMatrix_Length(const RValue* value);
// The first 16 entries as floats; false, reading nothing, unless the value holds an array of at least 16.
bool ScriptMatrix_Read(const RValue* value, Matrix* out);
// result becomes a new array of the 16 elements.
void ScriptMatrix_Make(RValue* result, const Matrix* matrix);

// What room drawing keeps for the graphics back end: the application surface's size and switches, the port
// scale, the drawing-GUI flag, the GUI set-up, and pointing cameras at a room area through the view-area cache.

// The application surface's id while there is none.
constexpr int32_t APP_SURFACE_NONE = int32_t(0xFEEEDEADu);

struct AppSurfaceState {
    int32_t width, height;
    bool enabled;          // application_surface_enable
    bool usedThisFrame;    // copied from enabled at the start of each room drawing
};

// What scripts asked of the application surface, applied at the start of the next frame.
struct AppSurfaceRequests {
    int32_t restoreWidth, restoreHeight; // the size it gets back when enabled again
    bool resizePending;
    int32_t pendingWidth, pendingHeight;
    bool drawEnabled;      // application_surface_draw_enable: copied into the window at the frame's end
};

extern AppSurfaceState g_AppSurfaceState;
extern AppSurfaceRequests g_AppSurfaceRequests;
// Factors from port pixels to application-surface pixels; 1 outside the view loop.
extern float g_PortScaleX, g_PortScaleY;
// On during the Draw GUI events.
extern bool g_DrawingGUI;

// The size room drawing renders at: the application surface's while it is used, else the window's.
int32_t Graphics_GetBackBufferWidth();
int32_t Graphics_GetBackBufferHeight();
// The size of a frame's window-side passes (Pre-Draw and Post-Draw, the surface's copy, the GUI and the
// cursor): the window's own while the application surface is used, since a window resized from outside
// keeps its back buffer; the back buffer otherwise, which the room is then drawn into directly.
void RoomDrawState_WindowSize(int32_t* w, int32_t* h);

// The application surface's starting size (the header's window size), enabled and drawn.
void AppSurface_Init(int32_t width, int32_t height);
// application_surface_enable: an enabled surface's size is kept for when it comes back.
void AppSurface_Enable(bool on);
// surface_resize on the application surface: applied at the start of the next frame.
void AppSurface_RequestResize(int32_t width, int32_t height);
// The GUI settings and port scale as a new game starts.
void RoomDrawState_ResetGUI();
void RoomDrawState_SetGUISize(int32_t width, int32_t height);
void RoomDrawState_SetGUIMaximise(float xScale, float yScale, float xOffset, float yOffset);

// The GUI view matrix and its inverse, with the scales and offsets they are built from.
void Room_BuildGUIMatrices(Matrix* view, Matrix* inverse, float* scaleX, float* scaleY, float* offsetX,
    float* offsetY);
// The GUI viewport, projection, view and visible rectangle.
void Room_BeginGUI();
// Room_BeginGUI without the viewport and projection.
void Room_ApplyGUIView();

// Points the camera at the area and applies it; nothing without a camera.
void Camera_SetViewArea(CCamera* camera, float x, float y, float w, float h, float angle);
// Camera_SetViewArea on the default camera, which becomes the active camera.
void Camera_ApplyDefaultViewArea(float x, float y, float w, float h, float angle);

constexpr int32_t VIEW_AREA_CACHE_SIZE = 16;
struct ViewAreaCacheEntry {
    CCamera camera;
    int32_t stamp; // -1 free
};
extern ViewAreaCacheEntry g_ViewAreaCache[VIEW_AREA_CACHE_SIZE];
// An entry in use within the comparison epsilon of the area, stamped with the frame; null for none.
ViewAreaCacheEntry* ViewAreaCache_Find(float x, float y, float w, float h, float angle);
// The first free entry, else the one used longest ago, takes a copy of the camera's state.
void ViewAreaCache_Store(const CCamera* camera);
void ViewAreaCache_Clear();
