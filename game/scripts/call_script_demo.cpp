// The script file call_script, branch "demo": the phone's system welcomes the player to the working
// phone of the demo build. Nothing is read or written.
#include "game/scripts/call_script.h"

namespace {

const ConversationPage s_demo[] = {
    {.speaker = NOTICE, .text = "* ...Signal found. Your phone is now working."},
    {.speaker = NOTICE, .text = "* Welcome! This phone keeps you in touch with Vure through a UNI-LINE."},
    {.speaker = NOTICE, .text = "* When it rings, answer it and choose what you would like to talk about."},
    {.speaker = NOTICE, .text = "* You are playing the demo build of this game."},
    {.speaker = NOTICE, .text = "* In the demo build you can fight, level up, buy upgrades and read books as in the full game."},
    {.speaker = NOTICE, .text = "* Your S. LINK with Vure can grow, up to the limit of this build."},
    {.speaker = NOTICE, .text = "* The rest of the story waits for you in the full game."},
    {.speaker = NOTICE, .text = "* Your progress is saved, and it carries over when you move on to the full game."},
    {.speaker = NOTICE, .text = "* Thank you for trying the demo build."},
    {.speaker = NOTICE, .text = "* Have a pleasant conversation."},
};

const Conversation s_demoCall = Conversation_Of(s_demo, 2);

} // namespace

void CallScript_Demo(CInstance* phone, CInstance* caller, int32_t)
{
    Conversation_Open(phone, caller, s_demoCall);
}
