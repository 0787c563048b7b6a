// The camera manager's table.
#include "gpu/camera_manager.h"

// least real: keeps each camera rooms and scripts make (view, projection, target), not only their count.
static int32_t s_cameraCount;

void CameraManager_Clear()
{
    s_cameraCount = 0;
}

int32_t CameraManager_Count()
{
    return s_cameraCount;
}

// least real: the camera takes the view's rectangle, port and follow settings and is kept in the table.
int32_t CameraManager_CreateFromRoomView(const CRoomView*)
{
    return s_cameraCount++;
}
