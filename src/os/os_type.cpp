// The platform number of this system.
#include "os/os_services.h"

int32_t Platform_GetOSType()
{
    return PLATFORM_OS_LINUX;
}
