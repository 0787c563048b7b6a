// The script file call_script, branch "chat" at companion rank 8: Vure's navigation device is failing
// and they are too busy to talk long. Two conversations take turns.
#include "game/scripts/call_script.h"

namespace {

const ConversationPage s_struggle[] = {
    {.speaker = VURE, .emotion = 8, .text = "Not now, not now! The navigation device just rebooted itself again!"},
    {.speaker = VURE, .emotion = 7, .text = "It keeps pointing me in circles. I've passed the same dead star three times."},
    {.speaker = VURE, .emotion = 8, .text = "Sorry, I need both hands for this. Talk soon!"},
};

const ConversationPage s_frustration[] = {
    {.speaker = VURE, .emotion = 4, .text = "I hate this. I hate this stupid device. It used to work perfectly."},
    {.speaker = VURE, .emotion = 8, .text = "Without it I can't jump anywhere. I'm just drifting."},
    {.speaker = VURE, .emotion = 4, .text = "Sorry for snapping. I'm scared, that's all."},
};

const Conversation s_rank8Chats[2] = {
    Conversation_Of(s_struggle, 9, CONVERSATION_EMOTION),
    Conversation_Of(s_frustration, 9, CONVERSATION_EMOTION),
};

} // namespace

void CallScript_ChatRank8(CInstance* phone, CInstance* caller)
{
    int32_t part = CallScript_ChatCase(2);
    if (part < 0)
        return;
    Conversation_Open(phone, caller, s_rank8Chats[part]);
    if (part == 1)
        CallScript_SetChatPart(0);
    else
        Conversation_CountOnGame(g_var_dialogue_part);
}
