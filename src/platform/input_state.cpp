// Keyboard and mouse state.
#include "platform/input_state.h"

InputState g_Input;

void IO_Clear()
{
    g_Input = InputState{};
}
