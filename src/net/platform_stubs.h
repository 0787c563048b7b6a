// Stubs of services other targets have: advertising, store, social, phone tiles, shells and consoles.
#pragma once

// The help-desk address the in-app purchase stubs name.
constexpr char PLATFORM_STUBS_IAP_HELP_ADDRESS[] = "https://example.invalid/iap";

// Advertising, clickable areas, rating, the social-gaming service and phone tiles.
void PlatformStubs_Register();
// The console-service names, each answering -1.
void ConsoleStubs_Register();
// The eight in-app purchase names.
void IAP_RegisterFunctions();
