// The script file call_script, branch "bye": Vure's one-page farewell at the end of a call, one per
// companion rank. Nothing changes.
#include "game/scripts/call_script.h"

namespace {

// Ranks 0 and 1 say the same.
const ConversationPage s_early[] = {{.speaker = VURE, .emotion = 1, .text = "Bye for now! Call me again soon, okay?"}};
// From here on each rank has a page array of its own, so a changed line affects one rank only,
// unlike s_early.
const ConversationPage s_byeRank2[] = {{.speaker = VURE, .emotion = 1, .text = "See you! I'll try not to break anything while you're gone."}};
const ConversationPage s_byeRank3[] = {{.speaker = VURE, .emotion = 1, .text = "Bye to you too! Take care out there."}};
const ConversationPage s_byeRank4[] = {{.speaker = VURE, .emotion = 0, .text = "Okay. Bye."}};
const ConversationPage s_byeRank5[] = {{.speaker = VURE, .emotion = 2, .text = "Alright. Thanks for calling."}};
const ConversationPage s_byeRank6[] = {{.speaker = VURE, .emotion = 1, .text = "Bye! Fly safe, and say hi to your ship for me!"}};
const ConversationPage s_byeRank7[] = {{.speaker = VURE, .emotion = 1, .text = "Thank you for calling. It always makes my day. Bye for now!"}};
const ConversationPage s_byeRank8[] = {{.speaker = VURE, .emotion = 8, .text = "Yeah, yeah, bye! Sorry, I have to deal with this!"}};
const ConversationPage s_byeRank9[] = {{.speaker = VURE, .emotion = 2, .text = "..."}};

// The index is the rank itself, so the order must hold and s_early fills two slots to keep rank 2
// at index 2.
const Conversation s_byeByRank[10] = {
    Conversation_Of(s_early, 9, CONVERSATION_EMOTION), Conversation_Of(s_early, 9, CONVERSATION_EMOTION),
    Conversation_Of(s_byeRank2, 9, CONVERSATION_EMOTION), Conversation_Of(s_byeRank3, 9, CONVERSATION_EMOTION),
    Conversation_Of(s_byeRank4, 9, CONVERSATION_EMOTION), Conversation_Of(s_byeRank5, 9, CONVERSATION_EMOTION),
    Conversation_Of(s_byeRank6, 9, CONVERSATION_EMOTION), Conversation_Of(s_byeRank7, 9, CONVERSATION_EMOTION),
    Conversation_Of(s_byeRank8, 9, CONVERSATION_EMOTION), Conversation_Of(s_byeRank9, 9, CONVERSATION_EMOTION),
};

} // namespace

// Select passes the rank that vure_rank on oGame equalled: at 4 the loop stops at r = 4 and
// s_byeByRank[4] opens the page of s_byeRank4. Rank 0 gets a farewell although the "chat" row
// starts at 1.
void CallScript_Farewell(CInstance* phone, CInstance* caller, int32_t rank)
{
    // Keeps the index inside the ten entries. The "bye" row of s_ids has the same bounds, so a new
    // rank needs that row, the table and this test widened together; otherwise it opens nothing.
    if (rank >= 0 && rank <= 9)
        Conversation_Open(phone, caller, s_byeByRank[rank]);
}
