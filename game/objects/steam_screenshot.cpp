// The screenshot service shared by the results screen and the ending.
#include "game/objects/steam_screenshot.h"

#include <string>

namespace {

// Answers a Steam screenshot request by building a file name from the global scrn_num, stepping
// that number past files that already exist, then saving the screen and passing the same name on
// with the window's size. ScreenshotName reads the global afresh on each call, so raising scrn_num
// is all it takes to get the next name.
void ScreenshotName(CInstance* self, CInstance* other, GameValue& name)
{
    GameValue number, text;
    Game_GetGlobal(g_var_scrn_num, number);
    Game_Call(self, other, text, g_fn_string, {&number.v});
    const char* digits = Game_Text(&text.v);
    name.SetText(("QOR_" + std::string(digits ? digits : "") + ".png").c_str());
}

} // namespace

void SteamScreenshot_Serve(CInstance* self, CInstance* other)
{
    GameValue requested;
    Game_Call(self, other, requested, g_fn_steam_is_screenshot_requested);
    if (!Game_True(&requested.v))
        return;
    GameValue name, exists;
    for (;;) {
        ScreenshotName(self, other, name);
        Game_Call(self, other, exists, g_fn_file_exists, {&name.v});
        if (!Game_True(&exists.v))
            break;
        // With scrn_num at 3 and QOR_3.png and QOR_4.png present, the loop stops at 5, and the
        // raise after sending leaves 6.
        Game_SetGlobalReal(g_var_scrn_num, Game_GetGlobalReal(g_var_scrn_num) + 1);
    }
    GameValue width, height;
    Game_CallDrop(self, other, g_fn_screen_save, {&name.v});
    Game_Call(self, other, width, g_fn_window_get_width);
    Game_Call(self, other, height, g_fn_window_get_height);
    Game_CallDrop(self, other, g_fn_steam_send_screenshot, {&name.v, &width.v, &height.v});
    Game_SetGlobalReal(g_var_scrn_num, Game_GetGlobalReal(g_var_scrn_num) + 1);
}
