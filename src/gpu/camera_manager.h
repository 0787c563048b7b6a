// The camera manager: cameras made by rooms and scripts.
#pragma once
#include <cstdint>

void CameraManager_Clear();
int32_t CameraManager_Count();
