// The script file call_script, branch "chat" at companion rank 3: Vure looks into the game program
// itself. Eight conversations come once each (the sixth as knows_vodi has it), then two idle replies
// take turns.
#include "game/scripts/call_script.h"
#include "game/scripts/story_names.h"

namespace {

const ConversationPage s_announce[] = {
    {.speaker = VURE, .emotion = 0, .text = "New plan! I'm done with the link for now. Next I'm going to study the game itself."},
    {.speaker = VURE, .emotion = 6, .text = "The one you're playing while we talk. The ship, the enemies, the shop. All of it."},
    {.speaker = VURE, .emotion = 1, .text = "If the link lives inside it, the game might tell me where the link comes from."},
};

// The choice on page 1 splits the talk in three. "A shooter." goes to page 2, asks again on page
// 3, where both answers lead to page 4, and ends there. "Just a game." runs from page 5 to 8 and
// ends. "A way to talk to you." runs from page 9 to the last page, 15, with single answers on 11
// and 14 that only lead to the page after them. The first two branches need nextLine -1 on pages 4
// and 8, or they would run into the next one.
const ConversationPage s_gameName[] = {
    {.speaker = VURE, .emotion = 6, .text = "First question for my research: what do you call this game? What is it, to you?"},
    {.speaker = PLAYER, .emotion = 0, .optionCount = 3, .options = {"A shooter.", "Just a game.", "A way to talk to you."}, .targets = {2, 5, 9}},
    {.speaker = VURE, .emotion = 6, .text = "A shooter. Right, the ship does a lot of shooting. Do you like shooters? Is that why you picked this one?"},
    {.speaker = PLAYER, .emotion = 0, .optionCount = 2, .options = {"Yes, I do.", "Not really."}, .targets = {4, 4}},
    {.speaker = VURE, .emotion = 7, .text = "Either way, you're good at it. I'll write that in my notes.", .nextLine = -1},
    {.speaker = VURE, .emotion = 6, .text = "Just a game? Hmm. That's what worries me a little."},
    {.speaker = VURE, .emotion = 0, .text = "A game has rules, and someone who wrote the rules."},
    {.speaker = VURE, .emotion = 6, .text = "So who wrote the rule that lets me hear you?"},
    {.speaker = VURE, .emotion = 7, .text = "Sorry. That got heavy fast. Forget I asked.", .nextLine = -1},
    {.speaker = VURE, .emotion = 7, .text = "A way to talk to me? Oh. That's... really sweet, actually."},
    {.speaker = VURE, .emotion = 0, .text = "Does that mean you'd keep playing even if the ship stopped shooting?"},
    {.speaker = PLAYER, .emotion = 0, .optionCount = 1, .options = {"Probably, yes."}, .targets = {12}},
    {.speaker = VURE, .emotion = 7, .text = "Ha! Okay, I'm blushing. Through the phone. Can you tell?"},
    {.speaker = VURE, .emotion = 6, .text = "Then the game is more than a game. It's a phone line with lasers."},
    {.speaker = PLAYER, .emotion = 0, .optionCount = 1, .options = {"I like that."}, .targets = {15}},
    {.speaker = VURE, .emotion = 0, .text = "Me too. I'm putting that in my notes exactly like that."},
};

// No emotion array: every page shows the default.
const ConversationPage s_enemyLevels[] = {
    {.speaker = VURE, .text = "I noticed something. The enemies always seem to be about as strong as you are."},
    {.speaker = VURE, .text = "You get stronger, they get stronger. It's like the game is watching you."},
    {.speaker = PLAYER, .optionCount = 1, .options = {"That's how games work."}, .targets = {3}},
    {.speaker = VURE, .text = "Is it? Games in my universe just let you win eventually. Yours is stubborn."},
};

const ConversationPage s_resolution[] = {
    {.speaker = VURE, .emotion = 6, .text = "Why doesn't the game window ever change size? It's always exactly the same box."},
    {.speaker = PLAYER, .emotion = 0, .optionCount = 1, .options = {"It was made that way."}, .targets = {2}},
    {.speaker = VURE, .emotion = 7, .text = "Made that way. Right. I keep forgetting someone made all of this."},
    {.speaker = VURE, .emotion = 0, .text = "A fixed box, a fixed view. Maybe the link needs it to stay still."},
};

// The one answer on page 1 leads to page 2, so the talk is a straight line in spite of the choice.
// It still needs CHOICES in the table because of that page.
const ConversationPage s_upgrades[] = {
    {.speaker = VURE, .emotion = 6, .text = "The shop's upgrades are odd. Every time you buy one, the link gets a tiny bit louder."},
    {.speaker = PLAYER, .emotion = 0, .optionCount = 1, .options = {"Louder how?"}, .targets = {2}},
    {.speaker = VURE, .emotion = 0, .text = "Like turning up a radio. Your voice comes through clearer after every purchase."},
    {.speaker = VURE, .emotion = 1, .text = "Not complaining! I like hearing you clearly."},
    {.speaker = VURE, .emotion = 6, .text = "But I'm starting to think the program wants us to talk. On purpose."},
};

// Takes the place of s_otherGameUnknown at part 5 when knows_vodi is 1. Vure speaks of something
// the player has told them, so these pages make no sense without that flag.
const ConversationPage s_otherGameKnown[] = {
    {.speaker = VURE, .emotion = 0, .text = "I looked into that other game you told me about, " STORY_OTHER_GAME ". I found a copy of it!"},
    {.speaker = VURE, .emotion = 6, .text = "Its code hums the same way this game does. Same rhythm, same soft buzz."},
    {.speaker = VURE, .emotion = 6, .text = "Two games, one hum. That can't be a coincidence, can it?"},
};

// Part 5 for a player who hasn't told Vure about the other game. Vure drops the subject in one
// page, so the part is used up without naming it.
const ConversationPage s_otherGameUnknown[] = {
    {.speaker = VURE, .emotion = 6, .text = "I had something to ask you, but I lost my notes. Um. Never mind! Ha..."},
};

const ConversationPage s_code[] = {
    {.speaker = VURE, .emotion = 0, .text = "I tried reading the game's code today. It's a lot of numbers. Like, a LOT."},
    {.speaker = VURE, .emotion = 7, .text = "I thought I understood one part, then I realised I was reading it upside down."},
    {.speaker = VURE, .emotion = 2, .text = "Every time I get close to the link, the code just... stops making sense."},
    {.speaker = VURE, .emotion = 2, .text = "Maybe I'm not meant to understand it. That's a frustrating thought."},
};

const ConversationPage s_later[] = {
    {.speaker = VURE, .emotion = 7, .text = "Okay. I'm putting the research away for now. My brain feels like soup."},
    {.speaker = VURE, .emotion = 7, .text = "I'll come back to it later, when I know more. Or when I've slept."},
    {.speaker = VURE, .emotion = 7, .text = "For now, let's just talk like normal people? Normal-ish people?"},
};

// Looks back to s_later, where Vure puts the research away, so it has to stay behind that
// conversation in the table.
const ConversationPage s_rank3IdleA[] = {
    {.speaker = VURE, .emotion = 7, .text = "I keep glancing at my notes. I said I'd leave them alone! I'm trying!"},
};

const ConversationPage s_rank3IdleB[] = {
    {.speaker = VURE, .emotion = 2, .text = "Quiet day. The stars are nice, but the questions are still there."},
};


// The index is the dialogue part: 0 to 7 are told once, 8 and 9 repeat. Entry 5 holds the version
// for a player who hasn't told Vure about the other game; CallScript_ChatRank3 swaps in the other
// one. Entry 2 spells out its flags instead of using CHOICES because the pages of s_enemyLevels
// set no emotion, so giving them emotions means changing this entry as well.
const Conversation s_rank3Chats[10] = {
    Conversation_Of(s_announce, 9, PLAIN),
    Conversation_Of(s_gameName, 9, CHOICES),
    Conversation_Of(s_enemyLevels, 8, CONVERSATION_TYPES | CONVERSATION_NEXT_LINE),
    Conversation_Of(s_resolution, 9, CHOICES),
    Conversation_Of(s_upgrades, 9, CHOICES),
    Conversation_Of(s_otherGameUnknown, 9, PLAIN),
    Conversation_Of(s_code, 9, PLAIN),
    Conversation_Of(s_later, 9, PLAIN),
    Conversation_Of(s_rank3IdleA, 9, PLAIN),
    Conversation_Of(s_rank3IdleB, 9, PLAIN),
};
// Kept outside the table because it shares part 5 with s_otherGameUnknown. As an entry of its own
// it would push the later parts up by one, and both versions would be told.
const Conversation s_otherGameKnownCall = Conversation_Of(s_otherGameKnown, 9, PLAIN);

// knows_vodi is 1: the player has told Vure about the other game.
bool KnowsOtherGame()
{
    // The variable is read from oGame into flag and compared with a wrapped 1 through the game's
    // own equality, not with a C++ comparison. Another number, such as 0 or 2, counts as not
    // knowing.
    GameValue flag, one(1.0);
    Game_GetObject(OBJECT_oGame, g_var_knows_vodi, flag);
    return Game_Equal(&flag.v, &one.v);
}

} // namespace

// Works through the table by part, with one exception at part 5, where the flag on oGame picks
// between two versions. Both versions use up the same part, so the order of the later
// conversations doesn't depend on the flag.
void CallScript_ChatRank3(CInstance* phone, CInstance* caller)
{
    // 10 is the size of s_rank3Chats; s_otherGameKnownCall is not counted, as it has no part of
    // its own.
    int32_t part = CallScript_ChatCase(10);
    if (part < 0)
        return;
    // The condition groups as (part == 5 && KnowsOtherGame()), so the flag is read at part 5 and
    // nowhere else. The choice is made at the moment of the call: if the player tells Vure about
    // the other game after part 5 has been shown, the part has moved on to 6 and this function
    // doesn't return to it.
    Conversation_Open(phone, caller, part == 5 && KnowsOtherGame() ? s_otherGameKnownCall : s_rank3Chats[part]);
    // Part 9 is the last entry, so it goes back to 8 rather than on to 10. The idle replies then
    // alternate 8, 9, 8, 9.
    if (part == 9)
        CallScript_SetChatPart(8);
    else
        Conversation_CountOnGame(g_var_dialogue_part);
}
