// The branches of the story dialogue dispatcher, one source each: every branch runs with the phone as
// self and the dispatcher's caller as other, builds its conversation and moves its progress.
#pragma once
#include <initializer_list>

#include "game/scripts/conversation.h"

// A branch; row is the companion rank its rank table matched, or the branch's fixed row in the id
// table where it has no rank table.
using CallScriptBranch = void (*)(CInstance* phone, CInstance* caller, int32_t row);

void CallScript_RankStatus(CInstance* phone, CInstance* caller, int32_t rank);   // "rnk", ranks 1 to 9
void CallScript_Chat(CInstance* phone, CInstance* caller, int32_t rank);         // "chat", ranks 1 to 9
void CallScript_Farewell(CInstance* phone, CInstance* caller, int32_t rank);     // "bye", ranks 0 to 9
void CallScript_Notes(CInstance* phone, CInstance* caller, int32_t row);         // "notes"
void CallScript_Manual(CInstance* phone, CInstance* caller, int32_t row);        // "manual"
void CallScript_PartNotice(CInstance* phone, CInstance* caller, int32_t part);   // "g_rank" … "o_rank", part 0 to 3
void CallScript_Epilogue(CInstance* phone, CInstance* caller, int32_t row);      // "epilogue"
void CallScript_PostResults(CInstance* phone, CInstance* caller, int32_t row);   // "post-results"
void CallScript_Demo(CInstance* phone, CInstance* caller, int32_t row);          // "demo"
void CallScript_DemoUnlock(CInstance* phone, CInstance* caller, int32_t row);    // "demo_unlock"
void CallScript_Wakeup(CInstance* phone, CInstance* caller, int32_t rank);       // "wakeup", ranks 1 to 9

// The chats, one source per companion rank: each opens the conversation dialogue_part selects and
// moves the counter on.
void CallScript_ChatRank1(CInstance* phone, CInstance* caller);
void CallScript_ChatRank2(CInstance* phone, CInstance* caller);
void CallScript_ChatRank3(CInstance* phone, CInstance* caller);
void CallScript_ChatRank4(CInstance* phone, CInstance* caller);
void CallScript_ChatRank5(CInstance* phone, CInstance* caller);
void CallScript_ChatRank6(CInstance* phone, CInstance* caller);
void CallScript_ChatRank7(CInstance* phone, CInstance* caller);
void CallScript_ChatRank8(CInstance* phone, CInstance* caller);
void CallScript_ChatRank9(CInstance* phone, CInstance* caller);

// The case among 0 to count - 1 that dialogue_part on oGame equals, as the switches compare; -1 for none.
int32_t CallScript_ChatCase(int32_t count);
// dialogue_part on oGame set to the value.
void CallScript_SetChatPart(double part);
// dialogue_part on oGame set to one of the candidates, drawn by choose, each with the same chance.
void CallScript_ChooseChatPart(CInstance* phone, CInstance* caller, std::initializer_list<double> candidates);
