// The start-up splash: "splash.png" of the bundle drawn over the whole window.
#pragma once

constexpr int SPLASH_FRAME_COUNT = 180;

bool Splash_InBundle();
// A frame number of 0 or more draws the splash, reading it on first use; a negative one frees it. A
// splash that cannot be read ends the process with status 1.
void Splash_Draw(int frame);
// The splash frames of the process entry: begin, draw, end with presentation and pump, then the free.
void Splash_Show();
// The start-up sequence's own splash step ("Splash!"): this platform shows no splash of its own there
// (the bundle's splash is drawn by the process entry once the start-up has run), headless or not.
void Runner_ShowStartupSplash();
