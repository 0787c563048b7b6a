// Saving the whole back buffer as a PNG file.
#pragma once

// The back buffer at its full size into the file; an empty or missing name raises an error instead.
void Run_ScreenSave(const char* name);
