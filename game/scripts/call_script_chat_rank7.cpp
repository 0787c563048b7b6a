// The script file call_script, branch "chat" at companion rank 7: Vure looks back on how they came to
// be connected, then sings over the phone. Four conversations come once each, then a sung line is
// drawn at random from the songs that may follow the last one.
#include "game/scripts/call_script.h"
#include "game/scripts/story_names.h"

namespace {

// The narration after every sung line but the second half of the two-part song.
constexpr const char* HUMMING = "* Vure hums the rest of the tune softly, then laughs at themself and goes quiet.";

// Dialogue part 0 at this rank. No page here offers options, so the table below enters it as
// PLAIN.
const ConversationPage s_rereadNotes[] = {
    {.speaker = VURE, .emotion = 0, .text = "Reminder: my notes are still in your shop, if you ever want to read them again."},
    {.speaker = VURE, .emotion = 0, .text = "I've added a few bits since. Nothing big. Mostly doodles in the margins."},
    {.speaker = VURE, .emotion = 0, .text = "Okay, some of the doodles are big. You'll see."},
};

// Targets count pages from 0: the single option on page 1 leads to page 2, Vure's reply. A page
// inserted before that reply shifts its index, so the target has to change with it. Pages with
// options are also why the table marks this conversation CHOICES.
const ConversationPage s_notesItem[] = {
    {.speaker = VURE, .emotion = 1, .text = "It's funny that my notes are sitting on a shelf in your shop, with a price tag."},
    {.speaker = PLAYER, .emotion = 6, .optionCount = 1, .options = {"How did they get there?"}, .targets = {2}},
    {.speaker = VURE, .emotion = 6, .text = "No idea! I wrote them in my ship. They just showed up there. Like everything else."},
};

// The first line is glued together from neighbouring string literals, so STORY_NEAR_NAME has to be
// a macro that expands to a literal; a const char* such as HUMMING would not compile in that
// place. The option on page 4 targets page 5, the last one, counted from 0.
const ConversationPage s_nearName[] = {
    {.speaker = VURE, .emotion = 6, .text = "I found something weird in the game's files. A name: " STORY_NEAR_NAME "."},
    {.speaker = VURE, .emotion = 6, .text = "That's one letter off from mine. Just one."},
    {.speaker = VURE, .emotion = 0, .text = "Maybe it's a typo. Maybe it's someone who came before me."},
    {.speaker = VURE, .emotion = 7, .text = "Or maybe it's me, in some other version of all this. That's a creepy thought."},
    {.speaker = PLAYER, .emotion = 0, .optionCount = 1, .options = {"You're the only Vure I know."}, .targets = {5}},
    {.speaker = VURE, .emotion = 7, .text = "Ha. Okay. I'll take that. One of a kind."},
};

const ConversationPage s_whoMadeIt[] = {
    {.speaker = VURE, .emotion = 0, .text = "I keep wondering who made our connection possible. Someone must have."},
    {.speaker = VURE, .emotion = 2, .text = "Someone sat down and built the door between us, and never signed their name."},
    {.speaker = VURE, .emotion = 7, .text = "I'd like to thank them. Or at least ask them a hundred questions."},
    {.speaker = VURE, .emotion = 1, .text = "But mostly thank them. You're the best thing I've found out here."},
};

// One sung line, then the narration.
#define SUNG(line)                                                                                             \
    {                                                                                                          \
        {.speaker = VURE, .emotion = 1, .text = line}, {.speaker = PLAYER, .emotion = 1, .text = HUMMING}       \
    }

// SUNG supplies the whole braced initializer, so each of these arrays holds exactly two pages. The
// commas inside the quotes do not split the macro argument. The number in the name is the dialogue
// part, and therefore the index the song must have in s_rank7Chats.
const ConversationPage s_song4[] = SUNG("Oh, little ship of mine, you rattle but you shine, la la...");
const ConversationPage s_song5[] = SUNG("Two moons above the sand, and no one holds my hand, hmm hmm...");
const ConversationPage s_song6[] = SUNG("I packed a spoon and a map, and a very squashed sandwich, doo doo...");
const ConversationPage s_song7[] = SUNG("Stars go by like streetlamps on a road that has no end...");
const ConversationPage s_song8[] = SUNG("The fridge is humming harmony, it's the only friend who sings with me...");
const ConversationPage s_song9[] = SUNG("Turn the dial, find the hum, somewhere out there someone's home...");
const ConversationPage s_song10[] = SUNG("Rain on the hull goes tap, tap, tap, I'm taking a nap, nap, nap...");
const ConversationPage s_song11[] = SUNG("Grandpa sang it off-key, so now it's off-key for me...");
const ConversationPage s_song12[] = SUNG("Three strings and a wish, three strings and a wish...");
const ConversationPage s_song13[] = SUNG("Glass sky, don't crack, I promise I won't look back...");
const ConversationPage s_song14[] = SUNG("Call me on the line tonight, tell me that you're doing right...");
const ConversationPage s_song15[] = SUNG("Little circle on the map, little heart, wait up for me...");
const ConversationPage s_song16[] = SUNG("Blue food, crunchy food, humming food, it's all the same food...");

// Written out in full because a spoken introduction comes before the sung line, which makes three
// pages where SUNG gives two. This is part 17.
const ConversationPage s_duetFirst[] = {
    {.speaker = VURE, .emotion = 0, .text = "Okay, this one's new. It's in two parts. Here's the first."},
    {.speaker = VURE, .emotion = 1, .text = "Across the quiet in between, you're the kindest voice I've seen..."},
    {.speaker = PLAYER, .emotion = 1, .text = HUMMING},
};

// Part 18. Its text assumes the first half has just been heard, and the switch below keeps to
// that: 18 is set only when 17 has been opened, and none of the random lists contains it.
const ConversationPage s_duetSecond[] = {
    {.speaker = VURE, .emotion = 0, .text = "Here's the second part! I finished it last night."},
    {.speaker = VURE, .emotion = 1, .text = "...so if the line should ever fade, I'll remember every word you said."},
    {.speaker = PLAYER, .emotion = 1, .text = "* The last note rings on the line for a long moment. Vure doesn't say anything after it."},
};

#undef SUNG


// The index is the dialogue part, so the order is fixed by the case labels and by the numbers in
// the lists below: 0 to 3 are the talks, 4 to 16 the single songs, 17 and 18 the two halves of the
// duet. The size has to agree with the 19 given to CallScript_ChatCase. Moving a row without
// renumbering the switch would pair a conversation with the wrong successors.
const Conversation s_rank7Chats[19] = {
    Conversation_Of(s_rereadNotes, 9, PLAIN), Conversation_Of(s_notesItem, 9, CHOICES),
    Conversation_Of(s_nearName, 9, CHOICES),  Conversation_Of(s_whoMadeIt, 9, PLAIN),
    Conversation_Of(s_song4, 9, PLAIN),       Conversation_Of(s_song5, 9, PLAIN),
    Conversation_Of(s_song6, 9, PLAIN),       Conversation_Of(s_song7, 9, PLAIN),
    Conversation_Of(s_song8, 9, PLAIN),       Conversation_Of(s_song9, 9, PLAIN),
    Conversation_Of(s_song10, 9, PLAIN),      Conversation_Of(s_song11, 9, PLAIN),
    Conversation_Of(s_song12, 9, PLAIN),      Conversation_Of(s_song13, 9, PLAIN),
    Conversation_Of(s_song14, 9, PLAIN),      Conversation_Of(s_song15, 9, PLAIN),
    Conversation_Of(s_song16, 9, PLAIN),      Conversation_Of(s_duetFirst, 9, PLAIN),
    Conversation_Of(s_duetSecond, 9, PLAIN),
};

} // namespace

// Opens the conversation for the current dialogue part, then settles which part the next call will
// use. The local copy of the part drives both steps, so changing the stored part afterwards does
// not affect the conversation just opened.
void CallScript_ChatRank7(CInstance* phone, CInstance* caller)
{
    int32_t part = CallScript_ChatCase(19);
    // A negative part ends the call before anything is opened or moved on, and keeps a negative
    // index away from the table.
    if (part < 0)
        return;
    Conversation_Open(phone, caller, s_rank7Chats[part]);
    switch (part) {
    // The talks run in a fixed order, so counting is enough: 0 leads to 1, and 3 leads to 4, the
    // first song. From there on the part is chosen and no longer counted.
    case 0:
    case 1:
    case 2:
    case 3:
        Conversation_CountOnGame(g_var_dialogue_part);
        break;
    // Each random list leaves out the part it is reached from, so the same song is not drawn twice
    // in a row. Here that leaves 5 to 16, twelve candidates.
    case 4:
        CallScript_ChooseChatPart(phone, caller, {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
        break;
    case 5:
        CallScript_ChooseChatPart(phone, caller, {4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
        break;
    // The 4 stands in the slot that 6 itself would have had; the lists for 5 to 13 are all built
    // in this way.
    case 6:
        CallScript_ChooseChatPart(phone, caller, {5, 4, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
        break;
    case 7:
        CallScript_ChooseChatPart(phone, caller, {5, 6, 4, 8, 9, 10, 11, 12, 13, 14, 15, 16});
        break;
    case 8:
        CallScript_ChooseChatPart(phone, caller, {5, 6, 7, 4, 9, 10, 11, 12, 13, 14, 15, 16});
        break;
    case 9:
        CallScript_ChooseChatPart(phone, caller, {5, 6, 7, 8, 4, 10, 11, 12, 13, 14, 15, 16});
        break;
    case 10:
        CallScript_ChooseChatPart(phone, caller, {5, 6, 7, 8, 9, 4, 11, 12, 13, 14, 15, 16});
        break;
    case 11:
        // One of three lists that also hold 17, next to those of 15 and 16. The duet can therefore
        // begin only after one of these three songs.
        CallScript_ChooseChatPart(phone, caller, {5, 6, 7, 8, 9, 10, 4, 12, 13, 14, 15, 16, 17});
        break;
    case 12:
        CallScript_ChooseChatPart(phone, caller, {5, 6, 7, 8, 9, 10, 11, 4, 13, 14, 15, 16});
        break;
    case 13:
        CallScript_ChooseChatPart(phone, caller, {5, 6, 7, 8, 9, 10, 11, 12, 4, 14, 15, 16});
        break;
    case 14:
        CallScript_ChooseChatPart(phone, caller, {5, 6, 7, 8, 9, 10, 11, 12, 4, 15, 16});
        break;
    case 15:
        CallScript_ChooseChatPart(phone, caller, {5, 6, 7, 8, 9, 10, 11, 12, 4, 14, 16, 17});
        break;
    case 16:
        CallScript_ChooseChatPart(phone, caller, {5, 6, 7, 8, 9, 10, 11, 12, 4, 14, 15, 17});
        break;
    // The second half must follow the first directly, so the next part is set outright with no
    // draw.
    case 17:
        CallScript_SetChatPart(18);
        break;
    // Part 18 arrives here, as 0 to 17 have their own cases. Neither 17 nor 18 is in the list, so
    // the duet cannot start again at once: the quickest way back is 18, then 11, 15 or 16, then
    // 17.
    default:
        CallScript_ChooseChatPart(phone, caller, {5, 6, 7, 8, 9, 10, 11, 12, 4, 14, 15, 16});
        break;
    }
}
