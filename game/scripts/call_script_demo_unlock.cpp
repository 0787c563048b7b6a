// The script file call_script, branch "demo_unlock": the notices shown once when a save of the demo
// build is first loaded. A finished story (companion rank 10) learns that rewinding is open now;
// any other learns that it opens after the ending. The bonus itself is the controller's.
#include "game/scripts/call_script.h"

namespace {

// The texts both versions share.
constexpr const char* STATIC = "* Kssshhh... krrk... The line crackles with static, then clears.";
constexpr const char* THANKS = "* Thank you for playing the demo build of this game!";
constexpr const char* CARRIED = "* Your progress from the demo has been carried over in full.";
constexpr const char* BONUS = "* As a thank-you, a bonus of 500 AP has been added to your ship.";
constexpr const char* WISH = "* Enjoy the full game, and take good care of Vure.";

const ConversationPage s_finished[] = {
    {.speaker = NOTICE, .text = STATIC},
    {.speaker = NOTICE, .text = THANKS},
    {.speaker = NOTICE, .text = CARRIED},
    {.speaker = NOTICE, .text = BONUS},
    {.speaker = NOTICE, .text = "* Your story with Vure was already complete in the demo."},
    {.speaker = NOTICE, .text = "* That means rewinding is unlocked for you right away."},
    {.speaker = NOTICE, .text = "* You can rewind the game from the pause menu whenever you like."},
    {.speaker = NOTICE, .text = "* Rewinding starts your story with Vure over from the very beginning."},
    {.speaker = NOTICE, .text = "* You can live it again and find what you missed the first time."},
    {.speaker = NOTICE, .text = "* Think it over before you rewind: there is no way back afterwards."},
    {.speaker = NOTICE, .text = WISH},
};

const ConversationPage s_unfinished[] = {
    {.speaker = NOTICE, .text = STATIC},
    {.speaker = NOTICE, .text = THANKS},
    {.speaker = NOTICE, .text = CARRIED},
    {.speaker = NOTICE, .text = "* Once you finish the game, rewinding unlocks and lets you live the story again."},
    {.speaker = NOTICE, .text = BONUS},
    {.speaker = NOTICE, .text = WISH},
};

const Conversation s_finishedCall = Conversation_Of(s_finished, 2);
const Conversation s_unfinishedCall = Conversation_Of(s_unfinished, 2);

} // namespace

void CallScript_DemoUnlock(CInstance* phone, CInstance* caller, int32_t)
{
    GameValue rank, finished(10.0);
    Game_GetObject(OBJECT_oGame, g_var_vure_rank, rank);
    Conversation_Open(phone, caller, Game_Equal(&rank.v, &finished.v) ? s_finishedCall : s_unfinishedCall);
}
