// The current draw colour and the default one it returns to at game start.
#pragma once
#include <cstdint>

extern uint32_t g_DefaultDrawColour;

void Draw_SetColour(uint32_t colour);
uint32_t Draw_GetColour();
