// The draw state a room start returns to: colour and alpha, font and text alignment.
#pragma once

// Colour and alpha to their defaults, the font to -1 and both text alignments to 0.
void Draw_ResetState();
// At shutdown: the default font object freed first, then the state reset as Draw_ResetState does.
void Draw_ResetStateAndFont();
