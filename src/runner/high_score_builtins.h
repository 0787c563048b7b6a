// The high-score builtins of the interaction family, over the high-score table.
#pragma once

#include "core/builtin_record.h"

void F_HighscoreClear(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_HighscoreAdd(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_HighscoreValue(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// "" for a place without a name, inside the table or not.
void F_HighscoreName(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// The ten places from y1 down by (y2 - y1) / 10 each: the name at x1, the score ending at x2.
void F_DrawHighscore(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// highscore_clear to draw_highscore: the interaction family's rows between load_info and get_integer.
void HighScore_RegisterFunctions();
