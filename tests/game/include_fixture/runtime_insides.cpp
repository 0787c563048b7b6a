// A game source reaching past the face: the include check must reject it.
#include <cstdint>

#include "core/rvalue.h"
#include "game/game_code.h"
