// The game options and their defaults before the options chunk is read.
#include "runner/game_options.h"

#include "core/memory_manager.h"
#include "os/load_save.h"
#include "runner/run_state.h"

// Brings the game options to a known state before a game file's own values are read.
// Option_ResetDefaults sets the fields and the switches kept outside the struct, and calls
// Option_FreeConstants for the lists. That one frees the texts before the arrays holding them and
// leaves null arrays with a count of 0, so it can run again.
void Option_FreeConstants()
{
    GameOptions* options = &g_GameOptions;
    for (int32_t i = 0; i < options->constantCount; i++) {
        if (options->constantNames)
            MemoryManager::Free(options->constantNames[i]);
        if (options->constantValues)
            MemoryManager::Free(options->constantValues[i]);
    }
    MemoryManager::Free(options->constantNames);
    MemoryManager::Free(options->constantValues);
    options->constantNames = nullptr;
    options->constantValues = nullptr;
    options->constantCount = 0;
}

void Option_ResetDefaults()
{
    GameOptions& o = g_GameOptions;
    o.fullScreen = false;
    o.option04 = false;
    o.option0C = false;
    o.option18 = false;
    o.option1C = false;
    o.changeDisplayMode = false;
    o.option34 = false;
    o.option58 = false;
    o.option6C = false;
    o.option7C = false;
    g_OptionAbortOnError = false; // +0x80
    o.unsetVariableValue = false;

    o.showCursor = true;
    for (bool& b : o.option3C)
        b = true;
    o.option5C = true;
    o.option74 = true;

    o.option14 = 100;
    o.windowColour = 0xFFFFFF;
    o.option28 = 0;
    o.option2C = 0;
    o.option30 = 0;
    o.option38 = 0;
    o.option54 = 0;
    o.option70 = 255;

    Option_FreeConstants();
    o.option88 = false;
    o.noFileSandbox = false;
    // Goes together with noFileSandbox above: the option and the save area's own switch must
    // agree.
    SaveArea_SetSandbox(true);
    g_ErrorDialogsOff = false;
}
