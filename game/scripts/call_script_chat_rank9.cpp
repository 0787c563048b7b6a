// The script file call_script, branch "chat" at companion rank 9: universes are collapsing around
// Vure, who is afraid and trusts the player. Four conversations come once each; after them Vure no
// longer answers.
#include "game/scripts/call_script.h"

namespace {

// Part 0 of this rank. The four talks carry no options, so their pages simply follow one another.
const ConversationPage s_collapse[] = {
    {.speaker = VURE, .emotion = 2, .text = "Did you feel that? No, of course you didn't. It was on my end."},
    {.speaker = VURE, .emotion = 2, .text = "The universe next to this one just... folded. Like paper. And then it was gone."},
    {.speaker = VURE, .emotion = 2, .text = "I watched it through the window. There was no sound at all."},
    {.speaker = VURE, .emotion = 2, .text = "Universes aren't supposed to do that. Not ever."},
    {.speaker = VURE, .emotion = 2, .text = "I don't know what to do. I just wanted to hear your voice."},
};

const ConversationPage s_alone[] = {
    {.speaker = VURE, .emotion = 2, .text = "Can I tell you what I'm most afraid of? It's not the collapse."},
    {.speaker = VURE, .emotion = 2, .text = "It's being left alone out here. The line going quiet, and never coming back."},
    {.speaker = VURE, .emotion = 7, .text = "I know that's selfish. Whole universes are disappearing and I'm worried about a phone call."},
    {.speaker = VURE, .emotion = 2, .text = "But you're the only one I have out here. You know that, right?"},
    {.speaker = VURE, .emotion = 7, .text = "Sorry. That's a lot to put on you."},
    {.speaker = VURE, .emotion = 2, .text = "Just... please don't hang up for good without saying goodbye."},
    {.speaker = VURE, .emotion = 7, .text = "Okay. I'm done being dramatic. For today."},
};

const ConversationPage s_scale[] = {
    {.speaker = VURE, .emotion = 0, .text = "I counted the universes I can still hear. Yesterday there were forty."},
    {.speaker = VURE, .emotion = 2, .text = "Today there are twenty-six."},
    {.speaker = VURE, .emotion = 2, .text = "Every one of those was full of people, and places, and songs."},
    {.speaker = VURE, .emotion = 0, .text = "Yours is still there. I checked first. It's still humming."},
};

// Part 3, the last talk that is counted onward. Opening it moves the dialogue part to 4, where it
// then stays.
const ConversationPage s_trust[] = {
    {.speaker = VURE, .emotion = 2, .text = "I need to say something, in case I don't get another chance."},
    {.speaker = VURE, .emotion = 2, .text = "I'm scared of dying out here. Really scared. I can't pretend I'm not."},
    {.speaker = VURE, .emotion = 7, .text = "But when I'm talking to you, it gets a little smaller. The fear, I mean."},
    {.speaker = VURE, .emotion = 0, .text = "If anyone can get the DIZOREZI NAVIGATOR working, it's you."},
    {.speaker = VURE, .emotion = 0, .text = "So I'm going to trust you. Completely. That's my decision."},
    {.speaker = VURE, .emotion = 7, .text = "No pressure! Ha... okay, a bit of pressure."},
    {.speaker = VURE, .emotion = 0, .text = "Whatever happens, thank you for staying on the line with me."},
};

// Part 4, the resting state of this rank, opened again on every later chat call while the part
// stands at 4. Its text therefore has to make sense when repeated. The second page is a NOTICE and
// sets no emotion.
const ConversationPage s_noAnswer[] = {
    {.speaker = VURE, .emotion = 2, .text = "...I'm here. I can't talk right now. Please finish it."},
    {.speaker = NOTICE, .text = "* Vure is not answering. The line is full of static."},
};


// Indexed by dialogue part, with the repeating conversation last. A new talk belongs before
// s_noAnswer, and then the size, the argument of CallScript_ChatCase and both 4s at the end of the
// function have to grow together.
const Conversation s_rank9Chats[5] = {
    Conversation_Of(s_collapse, 9, PLAIN), Conversation_Of(s_alone, 9, PLAIN), Conversation_Of(s_scale, 9, PLAIN),
    Conversation_Of(s_trust, 9, PLAIN),    Conversation_Of(s_noAnswer, 9, PLAIN),
};

} // namespace

// Plays the table from front to back and then holds at its last row. Over six calls starting from
// part 0, the rows opened are 0, 1, 2, 3, 4 and 4.
void CallScript_ChatRank9(CInstance* phone, CInstance* caller)
{
    int32_t part = CallScript_ChatCase(5);
    // With a negative part no conversation opens and the dialogue part is left as it was.
    if (part < 0)
        return;
    Conversation_Open(phone, caller, s_rank9Chats[part]);
    // Counting on from 4 would give 5, one past the last row, so the final part is written back as
    // itself. Rank 8 treats its last part in the same place but returns to 0, which makes its
    // talks alternate; here the earlier talks do not come back.
    if (part == 4)
        CallScript_SetChatPart(4);
    else
        Conversation_CountOnGame(g_var_dialogue_part);
}
