// The screenshot service of the screens that stay up a while: a screenshot Steam asks for is saved as
// "QOR_<scrn_num>.png" in the save area and handed to Steam with the window's size.
#pragma once
#include "game/game_targets.h"

// When Steam asks for one: the next QOR_<n>.png that does not exist yet (so that earlier screenshots
// keep their files), saved, sent, and `scrn_num` raised past it. Without Steam nothing happens.
void SteamScreenshot_Serve(CInstance* self, CInstance* other);
