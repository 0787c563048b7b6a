// The script file call_script, branch "chat" at companion rank 4: Vure has reached a new universe, and
// something is wrong at their end. Four conversations come once each, then two busy replies take turns.
#include "game/scripts/call_script.h"

namespace {

const ConversationPage s_planet[] = {
    {.speaker = VURE, .emotion = 0, .text = "I landed on a planet here! Grey sand, two moons, and the wind sings at night."},
    {.speaker = VURE, .emotion = 6, .text = "There's nobody else around. Just old towers, half buried, like someone left in a hurry."},
    {.speaker = VURE, .emotion = 2, .text = "It's beautiful. And a little lonely. I'm glad I can still call you from here."},
};

// The call breaks off in the text only. The last page is a NOTICE and has no emotion, as no one is
// speaking, but to the code this is a conversation like the others: the part moves on from 1 to 2
// and the next chat is s_passedThrough.
const ConversationPage s_fireKeys[] = {
    {.speaker = VURE, .emotion = 6, .text = "I've been wondering about your ship's fire keys. Do you press them, or does the ship decide?"},
    {.speaker = VURE, .emotion = 0, .text = "Because sometimes I swear I can feel it. A little tap on my end, every time you shoot."},
    {.speaker = VURE, .emotion = 7, .text = "Which is silly, I know. We're universes apart. Ha ha..."},
    {.speaker = VURE, .emotion = 4, .text = "Wait. Did you hear that? Something's banging on my hull. I have to-"},
    {.speaker = NOTICE, .text = "* The call ended."},
};

const ConversationPage s_passedThrough[] = {
    {.speaker = VURE, .emotion = 6, .text = "Do you want to hear about a universe I passed through? Everything there was made of glass."},
    {.speaker = VURE, .emotion = 2, .text = "I couldn't stay. One wrong step and I'd have cracked the whole sky."},
};

// The NARRATION page stands between two of Vure's lines, and the second one answers the crash it
// describes, so the three pages only work in this order.
const ConversationPage s_disturbance[] = {
    {.speaker = VURE, .emotion = 0, .text = "So, I was thinking we could talk about-"},
    {.speaker = NARRATION, .text = "* A loud crash comes through the line, then the sound of something heavy being dragged."},
    {.speaker = VURE, .emotion = 7, .text = "Sorry! Sorry. Something's wrong with the ship again. I have to go!"},
};

const ConversationPage s_rank4BusyA[] = {
    {.speaker = VURE, .emotion = 7, .text = "I can't talk right now, I'm still fixing things. I'll call back, I promise!"},
};

// Ends on a NOTICE like s_fireKeys, whose cut-off call it refers to with "again", so it belongs
// after part 1.
const ConversationPage s_rank4BusyB[] = {
    {.speaker = VURE, .emotion = 7, .text = "Still patching the hull. It's taking forever, sorry."},
    {.speaker = VURE, .emotion = 4, .text = "Oh no, not again. It's back. Hold on-"},
    {.speaker = NOTICE, .text = "* The call was cut off again."},
};


// Parts 0 to 3 are told once and in this order, 4 and 5 are the busy replies that repeat.
const Conversation s_rank4Chats[6] = {
    Conversation_Of(s_planet, 9, PLAIN),      Conversation_Of(s_fireKeys, 9, PLAIN),
    Conversation_Of(s_passedThrough, 9, PLAIN), Conversation_Of(s_disturbance, 9, PLAIN),
    Conversation_Of(s_rank4BusyA, 9, PLAIN),       Conversation_Of(s_rank4BusyB, 9, PLAIN),
};

} // namespace

// Opens the entry for the current part and then moves the part on, even for the talks that end
// with the call cut off; none of them is offered again to be finished.
void CallScript_ChatRank4(CInstance* phone, CInstance* caller)
{
    // 6 is the number of entries in s_rank4Chats and has to follow it.
    int32_t part = CallScript_ChatCase(6);
    if (part < 0)
        return;
    Conversation_Open(phone, caller, s_rank4Chats[part]);
    // After the second busy reply the part returns to 4, as counting on would give 6, past the
    // end. The parts then run 4, 5, 4, 5.
    if (part == 5)
        CallScript_SetChatPart(4);
    else
        Conversation_CountOnGame(g_var_dialogue_part);
}
