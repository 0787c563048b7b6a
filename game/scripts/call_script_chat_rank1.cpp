// The script file call_script, branch "chat" at companion rank 1: Vure and the player get to know
// each other. Six conversations come once each, then three idle replies take turns.
#include "game/scripts/call_script.h"
#include "game/scripts/story_names.h"

namespace {

// Targets are page numbers in this array, counted from 0. On page 1 the first answer leads to page
// 2 and on to 3, the second to page 4 and on to 5. The nextLine of -1 on page 3 ends the first
// branch; without it the talk would run on into page 4, the reply to the other answer. A page
// added in the middle shifts the ones behind it, so the targets must be renumbered with it.
const ConversationPage s_whatAreYou[] = {
    {.speaker = VURE, .emotion = 6, .text = "Can I ask you something strange? What exactly are you? A person? A program? A very chatty ghost?"},
    {.speaker = PLAYER, .emotion = 0, .optionCount = 2, .options = {"I'm a person, like you.", "Honestly, I'm not sure."}, .targets = {2, 4}},
    {.speaker = VURE, .emotion = 0, .text = "A person! Okay. That's a relief, I think. I was half expecting a talking toaster."},
    {.speaker = VURE, .emotion = 7, .text = "Sorry, that was rude. I don't meet many people out here.", .nextLine = -1},
    {.speaker = VURE, .emotion = 2, .text = "Not sure? Huh. I guess I don't always know what I am either."},
    {.speaker = VURE, .emotion = 7, .text = "Let's figure it out together, then. Slowly. No pressure.", .nextLine = -1},
};

const ConversationPage s_rank1Stats[] = {
    {.speaker = VURE, .emotion = 0, .text = "I looked at the readout on my end. It lists four stats for me: Grounding, Adamant, Therapeutics and Optimism."},
    {.speaker = VURE, .emotion = 6, .text = "Grounding keeps me calm. Adamant keeps me going. Therapeutics helps me heal."},
    {.speaker = VURE, .emotion = 1, .text = "And Optimism is... well, hope. I could use more of that one, honestly."},
    {.speaker = VURE, .emotion = 1, .text = "The books in your shop raise them. Thanks in advance, I guess!"},
};

// The three answers on page 2 go to pages 3, 4 and 5, one reply each. As these stand side by side,
// each needs its own nextLine of -1: "A bit tired." shows page 4 and stops before page 5.
const ConversationPage s_howAreYou[] = {
    {.speaker = VURE, .emotion = 1, .text = "Hey! I just wanted to talk. Is that allowed? I think it's allowed."},
    {.speaker = VURE, .emotion = 6, .text = "So... how are you doing today?"},
    {.speaker = PLAYER, .emotion = 0, .optionCount = 3, .options = {"Pretty good!", "A bit tired.", "Not great."}, .targets = {3, 4, 5}},
    {.speaker = VURE, .emotion = 1, .text = "That's great! Good days are worth noticing. I'm writing this one down.", .nextLine = -1},
    {.speaker = VURE, .emotion = 0, .text = "Me too. Let's take it easy today, then. Short flights only.", .nextLine = -1},
    {.speaker = VURE, .emotion = 2, .text = "Oh... I'm sorry. I'm here if you want to talk. Or just sit on the line.", .nextLine = -1},
};

const ConversationPage s_preparations[] = {
    {.speaker = VURE, .emotion = 0, .text = "Checklist time! Fuel cells: full. Water: full. Snacks: suspiciously low."},
    {.speaker = VURE, .emotion = 6, .text = "The jump drive says it needs another day to cool down before the next jump."},
    {.speaker = VURE, .emotion = 7, .text = "I may have forgotten to turn it off last time. It got very warm."},
    {.speaker = VURE, .emotion = 0, .text = "Anyway! We'll be ready soon. One more universe closer to wherever I'm going."},
};

const ConversationPage s_universes[] = {
    {.speaker = VURE, .emotion = 6, .text = "Which universe are you calling from? Do you have a number for it?"},
    {.speaker = VURE, .emotion = 7, .text = "Oh, right, you probably don't. Most people never need one."},
    {.speaker = VURE, .emotion = 0, .text = "Travellers like me tell universes apart by their hum. Every one vibrates a little differently."},
    {.speaker = VURE, .emotion = 0, .text = "Some hum low and slow. Some buzz so fast it makes your teeth itch."},
    {.speaker = VURE, .emotion = 6, .text = "Yours hums in a way I've never heard. It's kind of soft. Steady."},
    {.speaker = VURE, .emotion = 7, .text = "That sounds weird, doesn't it? I promise it's a compliment."},
    {.speaker = VURE, .emotion = 0, .text = "I'll keep listening. Maybe one day I'll find it on a map."},
};

// Pages 1 and 4 offer one answer whose target is just the next page, so the player gets a line to
// say but the talk doesn't branch. The nickname is joined to the text around it when the program
// is compiled, so STORY_PLAYER_NICKNAME has to be a string literal; a name known only at run time
// would not work here.
const ConversationPage s_callName[] = {
    {.speaker = VURE, .emotion = 6, .text = "I just realised I don't know what to call you. Do you have a name I can use?"},
    {.speaker = PLAYER, .emotion = 0, .optionCount = 1, .options = {"Call me " STORY_PLAYER_NICKNAME "."}, .targets = {2}},
    {.speaker = VURE, .emotion = 0, .text = STORY_PLAYER_NICKNAME ". " STORY_PLAYER_NICKNAME "... I like it. It sounds like something that flies."},
    {.speaker = VURE, .emotion = 7, .text = "Is it okay if I say it a lot? I'm going to say it a lot."},
    {.speaker = PLAYER, .emotion = 0, .optionCount = 1, .options = {"Sure, go ahead."}, .targets = {5}},
    {.speaker = VURE, .emotion = 7, .text = "Great! Nice to properly meet you, " STORY_PLAYER_NICKNAME "."},
};

// Part 6, the first of the three replies that keep coming back, so the text has to bear being
// heard many times.
const ConversationPage s_rank1IdleA[] = {
    {.speaker = VURE, .emotion = 0, .text = "Nothing much to report! Just watching the stars drift by."},
};

const ConversationPage s_idleResting[] = {
    {.speaker = VURE, .emotion = 0, .text = "Zzz... huh? Oh, sorry, I was napping. Call me again in a bit?"},
};

const ConversationPage s_rank1IdleB[] = {
    {.speaker = VURE, .emotion = 0, .text = "I tried to cook something earlier. It's mostly smoke now."},
    {.speaker = VURE, .emotion = 1, .text = "Still, it's nice having someone to tell about it."},
};


// The index is the dialogue part: 0 to 5 are the one-time conversations in the order they are
// told, 6 to 8 the idle replies. Tables with answers to pick are entered with CHOICES, the rest
// with PLAIN. Adding or removing an entry also changes the numbers used in CallScript_ChatRank1.
const Conversation s_rank1Chats[9] = {
    Conversation_Of(s_whatAreYou, 9, CHOICES),   Conversation_Of(s_rank1Stats, 9, PLAIN),
    Conversation_Of(s_howAreYou, 9, CHOICES),    Conversation_Of(s_preparations, 9, PLAIN),
    Conversation_Of(s_universes, 9, PLAIN),      Conversation_Of(s_callName, 9, CHOICES),
    Conversation_Of(s_rank1IdleA, 9, PLAIN),          Conversation_Of(s_idleResting, 9, PLAIN),
    Conversation_Of(s_rank1IdleB, 9, PLAIN),
};

} // namespace

// Opens the entry for the current part, then sets the part for the next chat. The answers the
// player picks have no say in that: whichever branch is read, the same part follows.
void CallScript_ChatRank1(CInstance* phone, CInstance* caller)
{
    // 9 is the number of entries in s_rank1Chats. The result is used as an index with no further
    // upper check, so the two must change together.
    int32_t part = CallScript_ChatCase(9);
    // A negative part means there is nothing to open. Returning here avoids an index before the
    // start of the table and skips the step to the next part.
    if (part < 0)
        return;
    Conversation_Open(phone, caller, s_rank1Chats[part]);
    // Counting on from 8 would give 9, past the last entry. Going back to 6 makes the parts run 6,
    // 7, 8, 6 and so on, and keeps the first six conversations from returning.
    if (part == 8)
        CallScript_SetChatPart(6);
    else
        Conversation_CountOnGame(g_var_dialogue_part);
}
