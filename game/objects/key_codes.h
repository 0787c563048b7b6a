// The key codes the objects read, as the game's code numbers them.
#pragma once

constexpr double KEY_ENTER = 13, KEY_SPACE = 32, KEY_LEFT = 37, KEY_UP = 38, KEY_RIGHT = 39, KEY_DOWN = 40,
                 KEY_E = 69, KEY_Q = 81, KEY_S = 83, KEY_W = 87;
