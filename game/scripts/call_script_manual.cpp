// The script file call_script, branch "manual": the DIZOREZI NAVIGATOR MANUAL read out as notices,
// each showing counted in dizorezi_navigator_manual.
#include "game/scripts/call_script.h"

namespace {

// An opening notice, the manual's thirteen pieces in their order, a closing notice.
const ConversationPage s_manual[] = {
    {.speaker = NOTICE, .text = "* You open the DIZOREZI NAVIGATOR MANUAL."},
    {.speaker = NOTICE, .text = "* The DIZOREZI NAVIGATOR is a handheld device that lets a pilot steer a steady course through the Thin Crossing."},
    {.speaker = NOTICE, .text = "* To build the DIZOREZI NAVIGATOR you need four components, one for each of the pilot's strengths."},
    {.speaker = NOTICE, .text = "* The Grounding coil keeps you anchored."},
    {.speaker = NOTICE, .text = "* The Adamant frame holds the shape of the device under strain."},
    {.speaker = NOTICE, .text = "* The Therapeutics core mends the small tears the Crossing leaves."},
    {.speaker = NOTICE, .text = "* The Optimism lens keeps the way ahead in view."},
    {.speaker = NOTICE, .text = "* Fit them together in that order and the device wakes on its own."},
    {.speaker = NOTICE, .text = "* Ok, you already know this part, but it bears repeating:"},
    {.speaker = NOTICE, .text = "* The NAVIGATOR only finishes its assembly for a pilot who is at their best."},
    {.speaker = NOTICE, .text = "* An important function, by the way: the device cannot carry anyone across to another universe."},
    {.speaker = NOTICE, .text = "* What the Crossing allows instead is contact: a way to reach someone on the far side."},
    {.speaker = NOTICE, .text = "* A pilot at their best can hold that contact steady for as long as both sides want it."},
    {.speaker = NOTICE, .text = "* Keep the NAVIGATOR close, and keep the line open."},
    {.speaker = NOTICE, .text = "* You've reached the end of the manual."},
};

// The pages hold only speaker and text, so no flags are passed. No page count is written here
// either, and pages can be added to s_manual without touching this line.
const Conversation s_manualCall = Conversation_Of(s_manual, 2);

} // namespace

// Shows the same fifteen pages on every call: the counter is raised here but never consulted, so a
// first reading and a later one look alike. The unnamed last parameter has no effect.
void CallScript_Manual(CInstance* phone, CInstance* caller, int32_t)
{
    Conversation_Open(phone, caller, s_manualCall);
    // Counted once per call, directly after the opening call. Nothing here checks that the player
    // reached the closing notice, so the number stands for showings, not for complete readings.
    Conversation_CountOnGame(g_var_dizorezi_navigator_manual);
}
