// The script file call_script, branch "post-results": the phone's closing notices after the results.
// Leaving them raises the companion rank to its last step, saves, and at the end closes the game.
#include "game/scripts/call_script.h"

namespace {

// Three entries carry a script, the third, fourth and last; the others put the number 0 into the
// scripts array. The order matters: g_fn_script_vure_rank_up adds one to the rank rather than
// setting it to 10, so the RNK 10 text is true when the rank was 9 before, and the save entry
// comes after the raise. g_fn_game_end has to stay last, because a notice after it would have no
// running game to appear in.
const ConversationPage s_resultsPages[] = {
    {.speaker = NOTICE, .text = "* Thank you for playing."},
    {.speaker = NOTICE, .text = "* Vure's story is over. The UNI-LINE has gone quiet."},
    {.speaker = NOTICE, .text = "* Your S. LINK with Vure reached its final step.", .script = {.function = &g_fn_script_vure_rank_up}},
    {.speaker = NOTICE, .text = "* Your S. LINK with Vure is now RNK 10, the highest there is.",
     .script = {.function = &g_fn_script_scr_savegame}},
    {.speaker = NOTICE, .text = "* Your progress has been saved."},
    {.speaker = NOTICE, .text = "* You may keep playing for as long as you like."},
    {.speaker = NOTICE, .text = "* Abilities can now be refunded in full, so you can try every build."},
    {.speaker = NOTICE, .text = "* Rewinding the game is unlocked as well: start over, keeping what you have learned."},
    {.speaker = NOTICE, .text = "* The shop, the books and the ship are still yours."},
    {.speaker = NOTICE, .text = "* The phone will stay silent, though."},
    {.speaker = NOTICE, .text = "* Wherever Vure is now, they are looking properly."},
    {.speaker = NOTICE, .text = "* Thank you for staying on the line."},
    {.speaker = NOTICE, .text = "* Goodbye."},
    {.speaker = NOTICE, .text = "* The game will now close.", .script = {.function = &g_fn_game_end}},
};

// Seven arguments end with the scripts array, so no emotion argument is passed and the records
// leave that field unset.
const Conversation s_postResults = Conversation_Of(s_resultsPages, 7, CONVERSATION_SCRIPTS);

} // namespace

// The unnamed third parameter is unused: the same notices open whatever number is passed.
void CallScript_PostResults(CInstance* phone, CInstance* caller, int32_t)
{
    Conversation_Open(phone, caller, s_postResults);
}
