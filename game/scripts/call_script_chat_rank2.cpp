// The script file call_script, branch "chat" at companion rank 2: Vure studies the program that links
// them with the player. Four conversations come once each, then idle ones follow in random order,
// never the same twice in a row.
#include "game/scripts/call_script.h"

namespace {

const ConversationPage s_study[] = {
    {.speaker = VURE, .emotion = 0, .text = "I've started studying the program that connects us. The one on your screen and mine."},
    {.speaker = VURE, .emotion = 6, .text = "It's small. Way too small to do what it does. Reaching across universes takes enormous power."},
    {.speaker = VURE, .emotion = 8, .text = "And yet there's no power source in it at all. None! Where is it getting the energy from?"},
    {.speaker = VURE, .emotion = 6, .text = "I'll keep digging. Something this odd has to have an explanation."},
};

const ConversationPage s_musings[] = {
    {.speaker = VURE, .emotion = 8, .text = "What if the link isn't a program at all? What if the program is just... a door handle?"},
    {.speaker = VURE, .emotion = 8, .text = "And the door was already there. Waiting for someone to turn it."},
    {.speaker = VURE, .emotion = 8, .text = "(The line hums for a while. Vure seems to have forgotten they're still talking.)"},
};

const ConversationPage s_decision[] = {
    {.speaker = VURE, .emotion = 6, .text = "I made a decision. I'm going to take the link apart, piece by piece, and map it."},
    {.speaker = VURE, .emotion = 8, .text = "Not break it! Just map it. Carefully. With very small tools."},
    {.speaker = VURE, .emotion = 7, .text = "If something goes wrong, the call might drop for a bit. Don't panic if it does."},
    {.speaker = VURE, .emotion = 0, .text = "It'll take a while. I'll be working on it between our chats."},
    {.speaker = VURE, .emotion = 0, .text = "Wish me luck. Or wish the link luck. Either works."},
};

const ConversationPage s_weighing[] = {
    {.speaker = VURE, .emotion = 0, .text = "The project is eating all my time. I keep forgetting to sleep."},
    {.speaker = VURE, .emotion = 0, .text = "But I don't want it to eat our chats too. Those matter more, I think."},
    {.speaker = VURE, .emotion = 1, .text = "So call whenever you like. I'll always put the tools down for you."},
};

// The idle conversations, parts 4 to 7, start here. They are drawn from lists rather than counted
// through, so this one may be heard first, last or many times.
const ConversationPage s_rank2BusyA[] = {
    {.speaker = VURE, .emotion = 7, .text = "Oh! Hi! I'm sort of elbow-deep in the link right now. Can we talk later?"},
};

const ConversationPage s_rank2BusyB[] = {
    {.speaker = VURE, .emotion = 7, .text = "Still busy, sorry! I've almost got this one piece figured out. Almost."},
};

const ConversationPage s_interrupted[] = {
    {.speaker = VURE, .emotion = 0, .text = "Hey, good timing. I was just about to take a break."},
    {.speaker = VURE, .emotion = 0, .text = "I found a piece of the link that keeps repeating itself, like an echo."},
    {.speaker = VURE, .emotion = 3, .text = "Wait, no, no, no, don't start sparking! I just fixed you!"},
    {.speaker = VURE, .emotion = 7, .text = "Sorry, I have to go put out a very small fire. Bye!"},
};

const ConversationPage s_notGoingWell[] = {
    {.speaker = VURE, .emotion = 2, .text = "The study isn't going well. Every answer I find turns into three more questions."},
};


// Parts 0 to 3 are the one-time conversations in the order they are told, 4 to 7 the idle ones.
// The lists in CallScript_ChatRank2 name entries by their index, so moving an entry here changes
// what those lists draw.
const Conversation s_rank2Chats[8] = {
    Conversation_Of(s_study, 9, PLAIN),     Conversation_Of(s_musings, 9, PLAIN),
    Conversation_Of(s_decision, 9, PLAIN),  Conversation_Of(s_weighing, 9, PLAIN),
    Conversation_Of(s_rank2BusyA, 9, PLAIN),     Conversation_Of(s_rank2BusyB, 9, PLAIN),
    Conversation_Of(s_interrupted, 9, PLAIN), Conversation_Of(s_notGoingWell, 9, PLAIN),
};

} // namespace

// Opens the entry for the current part, then settles the next one in one of two ways: parts 0 to 2
// count on by one, parts 3 to 7 draw from a list. No list holds the part just shown, and that
// alone keeps an idle conversation from coming twice in a row.
void CallScript_ChatRank2(CInstance* phone, CInstance* caller)
{
    // Must equal the number of entries in s_rank2Chats, which is indexed with the result below.
    int32_t part = CallScript_ChatCase(8);
    if (part < 0)
        return;
    Conversation_Open(phone, caller, s_rank2Chats[part]);
    switch (part) {
    // The last one-time conversation. Counting on from here would give 4 and make s_rank2BusyA the
    // first idle reply each time, so the draw starts already here, with all four idle parts open.
    case 3:
        CallScript_ChooseChatPart(phone, caller, {4, 5, 6, 7});
        break;
    // From here on a case leaves out its own number: after part 4 the next chat is 5, 6 or 7. A
    // new idle conversation needs a case of its own, and its number in the lists of the other
    // cases.
    case 4:
        CallScript_ChooseChatPart(phone, caller, {5, 6, 7});
        break;
    case 5:
        CallScript_ChooseChatPart(phone, caller, {4, 6, 7});
        break;
    case 6:
        CallScript_ChooseChatPart(phone, caller, {5, 4, 7});
        break;
    case 7:
        CallScript_ChooseChatPart(phone, caller, {5, 6, 4});
        break;
    // Parts 0, 1 and 2 come here. An idle part must not: counting on from 7 would give 8, past the
    // last entry.
    default:
        Conversation_CountOnGame(g_var_dialogue_part);
        break;
    }
}
