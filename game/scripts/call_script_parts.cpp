// The script file call_script, branches "g_rank", "a_rank", "t_rank" and "o_rank": the notices after
// a part of the DIZOREZI NAVIGATOR is bought. They read nothing and write nothing.
#include "game/scripts/call_script.h"

namespace {

// Per part: the stat it stands for, the part complete, the parts still to come.
const ConversationPage s_grounding[] = {
    {.speaker = NOTICE, .text = "* Your Grounding kept you steady. It has taken shape as a part of the device."},
    {.speaker = NOTICE, .text = "* Part 1 of 4 of the DIZOREZI NAVIGATOR is complete."},
    {.speaker = NOTICE, .text = "* The parts for Adamant, Therapeutics and Optimism are still needed before it will work."},
};
const ConversationPage s_adamant[] = {
    {.speaker = NOTICE, .text = "* Your Adamant held firm. It has taken shape as a part of the device."},
    {.speaker = NOTICE, .text = "* Part 2 of 4 of the DIZOREZI NAVIGATOR is complete."},
    {.speaker = NOTICE, .text = "* The parts for Grounding, Therapeutics and Optimism are still needed before it will work."},
};
const ConversationPage s_therapeutics[] = {
    {.speaker = NOTICE, .text = "* Your Therapeutics mended what was torn. It has taken shape as a part of the device."},
    {.speaker = NOTICE, .text = "* Part 3 of 4 of the DIZOREZI NAVIGATOR is complete."},
    {.speaker = NOTICE, .text = "* The parts for Grounding, Adamant and Optimism are still needed before it will work."},
};
const ConversationPage s_optimism[] = {
    {.speaker = NOTICE, .text = "* Your Optimism kept the way ahead in view. It has taken shape as a part of the device."},
    {.speaker = NOTICE, .text = "* Part 4 of 4 of the DIZOREZI NAVIGATOR is complete."},
    {.speaker = NOTICE, .text = "* The parts for Grounding, Adamant and Therapeutics are still needed before it will work."},
};

// Text and speaker only.
const Conversation s_notices[4] = {
    Conversation_Of(s_grounding, 2),
    Conversation_Of(s_adamant, 2),
    Conversation_Of(s_therapeutics, 2),
    Conversation_Of(s_optimism, 2),
};

} // namespace

void CallScript_PartNotice(CInstance* phone, CInstance* caller, int32_t part)
{
    if (part >= 0 && part < 4)
        Conversation_Open(phone, caller, s_notices[part]);
}
