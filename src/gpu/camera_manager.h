// The camera manager: every camera by id, the active and default cameras, fixed slots for the current
// room's view cameras, the host instance of camera scripts, and the saved-game camera block.
#pragma once
#include <cstdint>

class CInstance;
class IBuffer;
struct CCamera;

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
