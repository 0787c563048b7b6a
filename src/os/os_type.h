// The platform number that reports and the os_type variable name this platform by.
#pragma once
#include <cstdint>

constexpr int32_t PLATFORM_OS_LINUX = 6;

int32_t Platform_GetOSType();
