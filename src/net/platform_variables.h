// The platform builtin variables os_type, os_device, os_version, os_browser and the browser size.
#pragma once

void PlatformServices_RegisterVariables();
