// The camera manager: cameras made by rooms and scripts.
#pragma once
#include <cstdint>

void CameraManager_Clear();
int32_t CameraManager_Count();

struct CRoomView;
// A camera made from a room's view record; its id.
int32_t CameraManager_CreateFromRoomView(const CRoomView* view);
