// The high-score builtins: clear, add, read by place, and the table drawn with the current font.
#include "runner/high_score_builtins.h"

#include <cstdio>

#include "core/builtin_record.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "core/text.h"
#include "data/builtin_result.h"
#include "draw/text_draw.h"
#include "runner/high_score.h"
#include "script/builtin_table.h"

// Lets scripts use the shared high-score table. Each builtin unpacks its arguments by position and
// calls the table's own functions, and the two that return something fill in the result value. The
// registration at the end binds each function to its script name and argument count; the bodies
// rely on that count, since they read their arguments without looking at argc.
void F_HighscoreClear(RValue&, CInstance*, CInstance*, int, RValue*)
{
    HighScore_Reset();
}

void F_HighscoreAdd(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    HighScore_Add(ZyGetString(args, 0), ZyGetInt32(args, 1));
}

void F_HighscoreValue(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    BuiltinResult_Real(result, HighScore_Value(ZyGetInt32(args, 0)));
}

void F_HighscoreName(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const char* name = HighScore_Name(ZyGetInt32(args, 0));
    RValue_SetString(&result, name ? name : "");
}

// Text drawing rewrites what it draws: each text goes through a copy.
static void HighScore_DrawText(const char* text, float x, float y)
{
    char* copy = ZyStrDup(text ? text : "");
    Text_Draw(copy, -1, -1, x, y);
    MemoryManager::Free(copy);
}

void F_DrawHighscore(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    int32_t x1 = ZyGetInt32(args, 0);
    int32_t y1 = ZyGetInt32(args, 1);
    int32_t x2 = ZyGetInt32(args, 2);
    int32_t y2 = ZyGetInt32(args, 3);
    // Widened before the subtraction so that far-apart coordinates cannot overflow. The division
    // drops the remainder: y1 = 10 and y2 = 215 give a step of 20, and place 10 starts at 190.
    // With y2 less than y1 the step is negative and the places run upwards.
    int64_t step = (int64_t(y2) - y1) / HIGHSCORE_PLACES;
    for (int32_t place = 1; place <= HIGHSCORE_PLACES; place++) {
        float y = float(y1 + step * (place - 1));
        HighScore_DrawText(HighScore_Name(place), float(x1), y);
        // The longest int32_t, "-2147483648", takes 11 characters and a terminator, so no score is
        // cut.
        char score[16];
        std::snprintf(score, sizeof score, "%d", HighScore_Value(place));
        HighScore_DrawText(score, float(x2 - Text_Width(score, -1, -1)), y);
    }
}

void HighScore_RegisterFunctions()
{
    Code_Function_Add("highscore_clear", F_HighscoreClear, 0, false);
    Code_Function_Add("highscore_add", F_HighscoreAdd, 2, false);
    Code_Function_Add("highscore_value", F_HighscoreValue, 1, false);
    Code_Function_Add("highscore_name", F_HighscoreName, 1, false);
    Code_Function_Add("draw_highscore", F_DrawHighscore, 4, false);
}
