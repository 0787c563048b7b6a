// The graphics builtin family: every drawing, display, window, surface and texture name scripts call.
#pragma once

// Adds the family to the builtin function table in its fixed order.
void Graphics_RegisterFunctions();
