// The script file call_script, branch "wakeup": Vure greets the player coming back, in the mood of
// the story at the companion rank. Nothing changes.
#include "game/scripts/call_script.h"
#include "game/scripts/story_names.h"

namespace {

// Each rank from 1 to 9 has one fixed table of two pages, reached through its row in
// s_wakeupByRank. The rank alone decides the greeting, so the same words return on every wakeup
// until the rank changes.
const ConversationPage s_wakeupRank1[] = {
    {.speaker = VURE, .emotion = 1, .text = "Oh! You're back! I wasn't sure the line would hold while you were away."},
    {.speaker = VURE, .emotion = 6, .text = "Did you sleep? Do people in your world sleep? I just realised I never asked."},
};
const ConversationPage s_wakeupRank2[] = {
    {.speaker = VURE, .emotion = 0, .text = "Welcome back. The ship is still grinding, but it hasn't fallen apart, so that's a win."},
    {.speaker = VURE, .emotion = 1, .text = "It's good to hear from you again. Let's keep going."},
};
// STORY_OTHER_GAME is joined to the text around it by the compiler, so it must remain a string
// literal macro; a const char* variable would not compile here.
const ConversationPage s_wakeupRank3[] = {
    {.speaker = VURE, .emotion = 0, .text = "Hey, you're back. While you were gone I tried to picture that game you told me about, " STORY_OTHER_GAME "."},
    {.speaker = VURE, .emotion = 2, .text = "Then I went back to my research and didn't get very far. It's nicer with someone on the line."},
};
const ConversationPage s_wakeupRank4[] = {
    {.speaker = VURE, .emotion = 0, .text = "There you are. It rained all night here. I sat on the roof of my ship and listened."},
    {.speaker = VURE, .emotion = 1, .text = "I'm glad you came back. Honestly, I always am."},
};
const ConversationPage s_wakeupRank5[] = {
    {.speaker = VURE, .emotion = 0, .text = "Welcome back. I'm still resting, mostly."},
    {.speaker = VURE, .emotion = 2, .text = "Today is one of the heavier days. But having you on the line helps."},
};
// STORY_PLAYER_NICKNAME is joined in the same way, and the comma, space and full stop around it
// come from this text, so the macro should hold the bare name.
const ConversationPage s_wakeupRank6[] = {
    {.speaker = VURE, .emotion = 0, .text = "Hey, you. I was wondering when you'd show up again."},
    {.speaker = VURE, .emotion = 1, .text = "Let's make today a good one, " STORY_PLAYER_NICKNAME "."},
};
const ConversationPage s_wakeupRank7[] = {
    {.speaker = VURE, .emotion = 0, .text = "Oh, hi! I was practising a song while you were gone. Don't ask to hear it yet."},
    {.speaker = VURE, .emotion = 1, .text = "It's really good to have you back, " STORY_PLAYER_NICKNAME "."},
};
const ConversationPage s_wakeupRank8[] = {
    {.speaker = VURE, .emotion = 2, .text = "You're back... Sorry, I've been staring at star charts for hours and none of them make sense."},
    {.speaker = VURE, .emotion = 8, .text = "Wait, did the line just flicker? Please tell me you saw that too."},
};
// The last greeting there is: rank 10, reached after the closing notices, has no row and therefore
// no wakeup conversation.
const ConversationPage s_wakeupRank9[] = {
    {.speaker = VURE, .emotion = 2, .text = "Hi. I kept thinking about how all of this ends while you were away."},
    {.speaker = VURE, .emotion = 4, .text = "I'm really glad you came back. I didn't want to do this part alone."},
};

// Text, speaker, six times -1, then the emotions.
const Conversation s_wakeupByRank[10] = {
    {},
    Conversation_Of(s_wakeupRank1, 9, CONVERSATION_EMOTION),
    Conversation_Of(s_wakeupRank2, 9, CONVERSATION_EMOTION),
    Conversation_Of(s_wakeupRank3, 9, CONVERSATION_EMOTION),
    Conversation_Of(s_wakeupRank4, 9, CONVERSATION_EMOTION),
    Conversation_Of(s_wakeupRank5, 9, CONVERSATION_EMOTION),
    Conversation_Of(s_wakeupRank6, 9, CONVERSATION_EMOTION),
    Conversation_Of(s_wakeupRank7, 9, CONVERSATION_EMOTION),
    Conversation_Of(s_wakeupRank8, 9, CONVERSATION_EMOTION),
    Conversation_Of(s_wakeupRank9, 9, CONVERSATION_EMOTION),
};

} // namespace

// Unlike CallScript_RankStatus, this reads nothing from oGame; the rank passed in is the only
// input.
void CallScript_Wakeup(CInstance* phone, CInstance* caller, int32_t rank)
{
    // Both bounds protect the table. Row 0 is empty with an argument count of 0, so opening it
    // would call create_dialogue without arguments, and rank 10 would lie past the end. Outside 1
    // to 9 the phone stays silent.
    if (rank >= 1 && rank <= 9)
        Conversation_Open(phone, caller, s_wakeupByRank[rank]);
}
