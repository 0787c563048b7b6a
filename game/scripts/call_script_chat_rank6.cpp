// The script file call_script, branch "chat" at companion rank 6: small talk, and how the player found
// the program. Six conversations come once each, then two idle replies take turns.
#include "game/scripts/call_script.h"
#include "game/scripts/story_names.h"

namespace {

// Both answers on page 2 lead to page 3, so Vure's reply has to suit a player who takes the tip as
// well as one who has already done it.
const ConversationPage s_autofire[] = {
    {.speaker = VURE, .emotion = 6, .text = "Quick tip! Have you upgraded your autofire much? It does a lot of work when you're busy."},
    {.speaker = VURE, .emotion = 0, .text = "A few levels in it and your ship basically fights on its own while you read."},
    {.speaker = PLAYER, .emotion = 0, .optionCount = 2, .options = {"Good idea.", "I already have."}, .targets = {3, 3}},
    {.speaker = VURE, .emotion = 1, .text = "Look at us, a proper team. Pilot and very enthusiastic advisor."},
};

// The single answer on page 1 leads to page 2 and the rest runs in order. The strings missing from
// the guitar are taken up again in s_rank6IdleB.
const ConversationPage s_guitar[] = {
    {.speaker = VURE, .emotion = 1, .text = "Guess what I found in the storage hatch? My old guitar! I forgot I packed it."},
    {.speaker = PLAYER, .emotion = 0, .optionCount = 1, .options = {"Can you play it?"}, .targets = {2}},
    {.speaker = VURE, .emotion = 7, .text = "Play is a strong word. I can make it make noises."},
    {.speaker = VURE, .emotion = 0, .text = "Three strings are missing, so I only know songs that need three strings."},
    {.speaker = VURE, .emotion = 0, .text = "My grandfather taught me my first chord on it. Badly. He was a terrible teacher."},
    {.speaker = VURE, .emotion = 1, .text = "But it still sounds warm. Like a kitchen with the heater on."},
    {.speaker = VURE, .emotion = 7, .text = "Maybe one day I'll play you something. When I'm less embarrassed."},
    {.speaker = VURE, .emotion = 1, .text = "Don't hold your breath, though."},
};

// Page 5 looks like a real choice, but its three answers share the target 6. The joke needs that:
// page 7 says the food tastes like the other two, which holds whichever one was picked. Pages 6 to
// 8 must therefore not name the answer.
const ConversationPage s_dinner[] = {
    {.speaker = VURE, .emotion = 6, .text = "I need help with a very important decision. It's about dinner."},
    {.speaker = PLAYER, .emotion = 0, .optionCount = 1, .options = {"I'm listening."}, .targets = {2}},
    {.speaker = VURE, .emotion = 0, .text = "I have three options left in the food locker. None of them are labelled."},
    {.speaker = VURE, .emotion = 7, .text = "One is blue. One is crunchy. One is... humming? I think it's humming."},
    {.speaker = VURE, .emotion = 6, .text = "You choose. I trust you with my stomach."},
    {.speaker = PLAYER, .emotion = 0, .optionCount = 3, .options = {"The blue one.", "The crunchy one.", "The humming one."}, .targets = {6, 6, 6}},
    {.speaker = VURE, .emotion = 0, .text = "Okay, opening it now. Here goes."},
    {.speaker = VURE, .emotion = 7, .text = "...It tastes exactly like the other two. They're all the same food."},
    {.speaker = VURE, .emotion = 1, .text = "Great choice anyway! Best dinner I've had all week."},
};

// Brings in the ship's name and its loud fridge, both of which s_rank6IdleA takes for granted
// later. The name comes from STORY_SHIP_NAME and is joined in at compile time, while "small, round
// and very slow" is fixed text that has to go on fitting it.
const ConversationPage s_ownShip[] = {
    {.speaker = VURE, .emotion = 6, .text = "Have I ever told you about my ship? Not yours, mine. She's called the " STORY_SHIP_NAME "."},
    {.speaker = VURE, .emotion = 0, .text = "She's small, round and very slow. Perfect name, really."},
    {.speaker = VURE, .emotion = 0, .text = "She has one window, one bunk and one very loud fridge."},
    {.speaker = VURE, .emotion = 1, .text = "She's taken me through more universes than I can count. Never once let me down."},
    {.speaker = VURE, .emotion = 6, .text = "Okay, she let me down twice. But those were my fault."},
    {.speaker = VURE, .emotion = 1, .text = "Say hi to her sometime. She likes attention."},
};

// Two single answers, on page 2 leading to 3 and on page 8 leading to 9, let the player speak
// without splitting the talk. The spoon on pages 5 and 6 is the one from s_leftBehind at rank 5.
const ConversationPage s_linkCost[] = {
    {.speaker = VURE, .emotion = 6, .text = "Do you ever wonder what our calls cost? Links between universes aren't free, usually."},
    {.speaker = VURE, .emotion = 0, .text = "Back home, one minute across universes costs more than a house. Really!"},
    {.speaker = PLAYER, .emotion = 0, .optionCount = 1, .options = {"So who pays for ours?"}, .targets = {3}},
    {.speaker = VURE, .emotion = 6, .text = "That's the thing. Nobody, as far as I can tell. No bill, no meter, nothing."},
    {.speaker = VURE, .emotion = 2, .text = "Sometimes I worry a bill will just show up one day. A really big one."},
    {.speaker = VURE, .emotion = 0, .text = "Then I remember I only have about twelve coins and a spoon."},
    {.speaker = VURE, .emotion = 1, .text = "So if they come collecting, they're getting the spoon."},
    {.speaker = VURE, .emotion = 6, .text = "Is it worth it, though? All this talking?"},
    {.speaker = PLAYER, .emotion = 0, .optionCount = 1, .options = {"Every minute."}, .targets = {9}},
    {.speaker = VURE, .emotion = 1, .text = "Yeah. I think so too."},
};

const ConversationPage s_howFound[] = {
    {.speaker = VURE, .emotion = 6, .text = "I've always wondered something. How did you find this program in the first place?"},
    {.speaker = VURE, .emotion = 0, .text = "It's not like it just shows up for everyone. Or does it?"},
    {.speaker = PLAYER, .emotion = 0, .optionCount = 3, .options = {"A friend showed me.", "I found it by chance.", "I don't remember."}, .targets = {3, 7, 11}},
    {.speaker = VURE, .emotion = 1, .text = "A friend! So someone else in your universe knows about it too?"},
    {.speaker = VURE, .emotion = 6, .text = "I wonder if they ever talked to anyone on the other end."},
    {.speaker = VURE, .emotion = 0, .text = "Maybe there's a whole line of people like us, one call after another."},
    {.speaker = VURE, .emotion = 1, .text = "Tell them thanks from me, okay?", .nextLine = -1},
    {.speaker = VURE, .emotion = 6, .text = "By chance? Just like that? Out of everything you could have found?"},
    {.speaker = VURE, .emotion = 0, .text = "That's a pretty lucky chance. Or a pretty strange one."},
    {.speaker = PLAYER, .emotion = 0, .optionCount = 1, .options = {"Lucky, I'd say."}, .targets = {10}},
    {.speaker = VURE, .emotion = 1, .text = "Lucky. I like that answer better.", .nextLine = -1},
    {.speaker = VURE, .emotion = 6, .text = "You don't remember? Huh. Spooky, " STORY_PLAYER_NICKNAME ". Like the program found you, instead of the other way round."},
    {.speaker = PLAYER, .emotion = 0, .optionCount = 1, .options = {"Maybe it did."}, .targets = {13}},
    {.speaker = VURE, .emotion = 7, .text = "Don't say that! Now I'm going to be thinking about it all night."},
    {.speaker = PLAYER, .emotion = 0, .optionCount = 1, .options = {"Sorry."}, .targets = {15}},
    {.speaker = VURE, .emotion = 1, .text = "It's fine. If it did find you, it had good taste."},
    {.speaker = VURE, .emotion = 1, .text = "Anyway, I'm glad it did."},
};

// Part 6. It speaks of the ship by name and of the fridge as known things, so it relies on
// s_ownShip at part 3 having come first.
const ConversationPage s_rank6IdleA[] = {
    {.speaker = VURE, .emotion = 0, .text = "Not much happening here. The " STORY_SHIP_NAME "'s fridge is humming along."},
    {.speaker = VURE, .emotion = 1, .text = "It's nice, though. Calm days are good days."},
};

// Part 7. It carries on from s_guitar, and as it repeats, the player hears of the same two strings
// each time.
const ConversationPage s_rank6IdleB[] = {
    {.speaker = VURE, .emotion = 0, .text = "I tried to restring the guitar. I now have two strings."},
    {.speaker = VURE, .emotion = 1, .text = "Progress! Sort of."},
};


// The index is the dialogue part: 0 to 5 are told once, 6 and 7 take turns. s_ownShip and the idle
// replies have no answers to pick and are PLAIN; the other five are CHOICES, which their option
// pages need. Adding a choice to a PLAIN table means changing its entry here too.
const Conversation s_rank6Chats[8] = {
    Conversation_Of(s_autofire, 9, CHOICES), Conversation_Of(s_guitar, 9, CHOICES),
    Conversation_Of(s_dinner, 9, CHOICES),   Conversation_Of(s_ownShip, 9, PLAIN),
    Conversation_Of(s_linkCost, 9, CHOICES), Conversation_Of(s_howFound, 9, CHOICES),
    Conversation_Of(s_rank6IdleA, 9, PLAIN),      Conversation_Of(s_rank6IdleB, 9, PLAIN),
};

} // namespace

// Opens the entry for the current part and sets the next one. The branches inside a conversation
// leave no trace here: the same part follows whether the player found the program through a friend
// or by chance.
void CallScript_ChatRank6(CInstance* phone, CInstance* caller)
{
    // Has to match the number of entries in s_rank6Chats, since nothing below checks the upper
    // end.
    int32_t part = CallScript_ChatCase(8);
    // With a negative part nothing is opened and the stored part isn't moved on by this function.
    if (part < 0)
        return;
    Conversation_Open(phone, caller, s_rank6Chats[part]);
    // The last idle reply sends the part back to 6 instead of on to 8, which has no entry. Parts 0
    // to 5 are out of reach from then on, so the one-time talks stay one-time.
    if (part == 7)
        CallScript_SetChatPart(6);
    else
        Conversation_CountOnGame(g_var_dialogue_part);
}
