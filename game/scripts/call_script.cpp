// The script file call_script: the story dialogue dispatcher and its initialiser. The conversations
// live in the branch sources call_script_*.cpp.
#include "game/scripts/call_script.h"

#include <cstring>

#include "game/dialogue.h"

namespace {

// The ranks a branch's rank table holds; a branch without one takes its fixed row.
struct IdRow {
    const char* id;
    CallScriptBranch branch;
    int32_t firstRank, lastRank; // firstRank -1: no rank table
    int32_t fixedRow;
};

// Compared in this order; the first equal id selects its branch.
const IdRow s_ids[14] = {
    {"rnk", CallScript_RankStatus, 1, 9, 0},
    {"chat", CallScript_Chat, 1, 9, 0},
    {"bye", CallScript_Farewell, 0, 9, 0},
    {"notes", CallScript_Notes, -1, -1, 0},
    {"manual", CallScript_Manual, -1, -1, 0},
    {"g_rank", CallScript_PartNotice, -1, -1, 0},
    {"a_rank", CallScript_PartNotice, -1, -1, 1},
    {"t_rank", CallScript_PartNotice, -1, -1, 2},
    {"o_rank", CallScript_PartNotice, -1, -1, 3},
    {"epilogue", CallScript_Epilogue, -1, -1, 0},
    {"post-results", CallScript_PostResults, -1, -1, 0},
    {"demo", CallScript_Demo, -1, -1, 0},
    {"demo_unlock", CallScript_DemoUnlock, -1, -1, 0},
    {"wakeup", CallScript_Wakeup, 1, 9, 0},
};

// The id's row: texts equal letter for letter. A value that is no string equals no id.
const IdRow* FindId(const RValue* id)
{
    const char* text = Game_Text(id);
    if (!text)
        return nullptr;
    for (const IdRow& row : s_ids)
        if (std::strcmp(row.id, text) == 0)
            return &row;
    return nullptr;
}

// The selection, run with the phone as self.
void Select(CInstance* phone, CInstance* caller, const RValue* id)
{
    const IdRow* row = FindId(id);
    if (!row)
        return;
    if (row->firstRank < 0) {
        row->branch(phone, caller, row->fixedRow);
        return;
    }
    GameValue rank;
    Game_GetObject(OBJECT_oGame, g_var_vure_rank, rank);
    for (int32_t r = row->firstRank; r <= row->lastRank; r++) {
        GameValue number(static_cast<double>(r));
        if (Game_Equal(&rank.v, &number.v)) {
            row->branch(phone, caller, r);
            return;
        }
    }
}

} // namespace

// A story conversation by its id: every open dialogue box closes, the caller's page variables are
// reset, then each phone opens the conversation the id and the player's progress select and moves
// the progress on. Answers undefined.
GAME_FUNCTION(qsl_Script_call_script)
{
    GAME_FRAME();
    const RValue* id = Game_Arg(argc, args, 0);
    GameValue textbox(static_cast<double>(OBJECT_obj_textbox));
    if (Dialogue_Exists(self, other, &textbox.v))
        Dialogue_Destroy(self, other, &textbox.v);
    GameValue dropped;
    qsl_Script_reset_dialogue_defaults(self, other, *dropped.Out(), 0, nullptr);
    GameValue phone(static_cast<double>(OBJECT_oPhone));
    Game_With(self, other, &phone.v, [&](CInstance* s, CInstance* o) {
        Select(s, o, id);
        return true;
    });
    RValue_Release(&result);
    result.kind = VALUE_UNDEFINED;
}

// Binds each script of the file to the global variable of its name.
GAME_FUNCTION(qsl_GlobalScript_call_script)
{
    GAME_FRAME();
    Game_BindScript(g_var_call_script, qsl_Script_call_script);
}

// The chat of the companion rank.
void CallScript_Chat(CInstance* phone, CInstance* caller, int32_t rank)
{
    using Chat = void (*)(CInstance*, CInstance*);
    static const Chat s_byRank[10] = {nullptr,
                                      CallScript_ChatRank1,
                                      CallScript_ChatRank2,
                                      CallScript_ChatRank3,
                                      CallScript_ChatRank4,
                                      CallScript_ChatRank5,
                                      CallScript_ChatRank6,
                                      CallScript_ChatRank7,
                                      CallScript_ChatRank8,
                                      CallScript_ChatRank9};
    if (rank >= 1 && rank <= 9)
        s_byRank[rank](phone, caller);
}

int32_t CallScript_ChatCase(int32_t count)
{
    GameValue part;
    Game_GetObject(OBJECT_oGame, g_var_dialogue_part, part);
    for (int32_t c = 0; c < count; c++) {
        GameValue number(static_cast<double>(c));
        if (Game_Equal(&part.v, &number.v))
            return c;
    }
    return -1;
}

void CallScript_SetChatPart(double part)
{
    GameValue value(part);
    Game_SetObject(OBJECT_oGame, g_var_dialogue_part, &value.v);
}

void CallScript_ChooseChatPart(CInstance* phone, CInstance* caller, std::initializer_list<double> candidates)
{
    constexpr int32_t MOST = 16;
    GameValue values[MOST];
    RValue* pointers[MOST];
    int32_t count = 0;
    for (double candidate : candidates) {
        if (count == MOST)
            break;
        values[count].SetReal(candidate);
        pointers[count] = &values[count].v;
        count++;
    }
    GameValue drawn;
    CallBuiltinByIndex(phone, caller, *drawn.Out(), count, g_fn_choose.index, pointers);
    Game_SetObject(OBJECT_oGame, g_var_dialogue_part, &drawn.v);
}
