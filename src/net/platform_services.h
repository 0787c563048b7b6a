// Registration of the platform-service builtins of the "Ombi.." group.
#pragma once

// Registers the script-object runtime entries first, then the platform-service builtins.
void PlatformServices_RegisterFunctions();
