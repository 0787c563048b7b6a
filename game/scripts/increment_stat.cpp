// The script file increment_stat: the four companion stats and their rank-ups.
#include "game/game_code.h"

namespace {

struct Stat {
    const char* letter;
    VariableNameEntry* value;
    VariableNameEntry* maximum;
    VariableNameEntry* rank;
    const char* improved;
    const char* rankUp;
};

const Stat s_stats[] = {
    {"g", &g_var_grounding, &g_var_grounding_max, &g_var_g_rank, "Your Grounding has improved.",
     "Grounding RNK up! It's now RNK "},
    {"a", &g_var_adamant, &g_var_adamant_max, &g_var_a_rank, "Your Adamant has improved.",
     "Adamant RNK up! It's now RNK "},
    {"t", &g_var_therapeutic, &g_var_therapeutic_max, &g_var_t_rank, "Your Therapeutics has improved.",
     "Therapeutics RNK up! Now RNK "},
    {"o", &g_var_optimistic, &g_var_optimistic_max, &g_var_o_rank, "Your Optimism has improved.",
     "Optimism RNK up! It's now RNK "},
};
enum { STAT_THERAPEUTIC = 2, STAT_OPTIMISM = 3 };
constexpr int32_t STAT_STEP = 5, STAT_RANK_CAP = 5, STAT_MAX_GROWTH = 10;

// The message log only takes a post while a Console exists.
void Post(CInstance* self, CInstance* other, const RValue* text)
{
    if (Game_InstanceExists(self, other, OBJECT_Console))
        Game_PostLog(text);
}

} // namespace

// Raises one stat, given its letter, by 5; at its maximum the stat ranks up instead: value 0 (the
// overflow is dropped), maximum + 10, rank + 1, with Therapeutics granting the player level in ability
// points and Optimism making the controller recompute the cooldowns.
GAME_FUNCTION(qsl_Script_increment_stat)
{
    GAME_FRAME();
    const RValue* letter = Game_Arg(argc, args, 0);
    int chosen = -1;
    for (int s = 0; s < 4 && chosen < 0; s++) {
        GameValue text(s_stats[s].letter);
        if (RValue_Compare(letter, &text.v, false, Math_Epsilon) == 0)
            chosen = s;
    }
    if (chosen < 0)
        return;
    const Stat& stat = s_stats[chosen];
    GameValue rank;
    Game_GetObject(OBJECT_oGame, *stat.rank, rank);
    if (!RValue_LessInt(&rank.v, STAT_RANK_CAP))
        return;

    GameValue value, maximum;
    Game_GetObject(OBJECT_oGame, *stat.value, value);
    RValue_AddAssignInt(&value.v, STAT_STEP);
    Game_SetObject(OBJECT_oGame, *stat.value, &value.v);
    Game_GetObject(OBJECT_oGame, *stat.maximum, maximum);
    if (CompiledCode_Compare(&value.v, &maximum.v) == -1) {
        GameValue message(stat.improved);
        Post(self, other, &message.v);
        return;
    }

    Game_SetObjectReal(OBJECT_oGame, *stat.value, 0);
    RValue_AddAssignInt(&maximum.v, STAT_MAX_GROWTH);
    Game_SetObject(OBJECT_oGame, *stat.maximum, &maximum.v);
    RValue_AddAssignInt(&rank.v, 1);
    Game_SetObject(OBJECT_oGame, *stat.rank, &rank.v);
    GameValue prefix(stat.rankUp), number, message;
    Game_Call(self, other, number, g_fn_string, {&rank.v});
    RValue_Add(message.Out(), &prefix.v, &number.v);
    Post(self, other, &message.v);

    if (chosen == STAT_THERAPEUTIC) {
        Game_CollectLevelAsAp(self);
    } else if (chosen == STAT_OPTIMISM) {
        GameValue controller(static_cast<double>(OBJECT_oController));
        Game_With(self, other, &controller.v, [](CInstance* s, CInstance* o) {
            GameValue zero(0.0);
            Game_CallDrop(s, o, g_fn_event_user, {&zero.v});
            return true;
        });
    }
}

// Binds each script of the file to the global variable of its name.
GAME_FUNCTION(qsl_GlobalScript_increment_stat)
{
    GAME_FRAME();
    Game_BindScript(g_var_increment_stat, qsl_Script_increment_stat);
}
