// The draw state a room start returns to: the colour and alpha of the batch, the font and alignment of text.
#include "draw/draw_setup.h"

#include "draw/font.h"
#include "draw/text_layout.h"
#include "gpu/batch.h"

void Draw_ResetState()
{
    Draw_ResetColour();
    Text_Reset();
}

void Draw_ResetStateAndFont()
{
    Font_FreeDefault();
    Draw_ResetState();
}
