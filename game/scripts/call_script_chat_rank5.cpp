// The script file call_script, branch "chat" at companion rank 5: why Vure travels, who was left
// behind, and grief. Six conversations come once each, then two idle remarks take turns; every chat
// is counted in vure_talk, shown or not.
#include "game/scripts/call_script.h"
#include "game/scripts/story_names.h"

namespace {

// Tells how Vure came to leave home. It stands first because s_leftBehind goes back to the same
// departure and tells who didn't come along.
const ConversationPage s_whyTravel[] = {
    {.speaker = VURE, .emotion = 0, .text = "You've never asked why I travel between universes. Can I tell you anyway?"},
    {.speaker = VURE, .emotion = 6, .text = "When I was little, I found an old map in our attic. It didn't show places. It showed universes."},
    {.speaker = VURE, .emotion = 6, .text = "Hundreds of them, drawn as little circles, with notes in handwriting I didn't recognise."},
    {.speaker = VURE, .emotion = 0, .text = "Some circles had stars next to them. Some had question marks. One had a heart."},
    {.speaker = VURE, .emotion = 6, .text = "I used to lie on the floor and imagine what each one was like."},
    {.speaker = VURE, .emotion = 0, .text = "When I got older, I learned that people really could travel between them. Carefully."},
    {.speaker = VURE, .emotion = 2, .text = "Everyone told me it was dangerous. That most travellers never come home."},
    {.speaker = VURE, .emotion = 0, .text = "I went anyway. I wanted to see the circle with the heart."},
    {.speaker = VURE, .emotion = 2, .text = "I haven't found it yet. Some days I wonder if I ever will."},
    {.speaker = VURE, .emotion = 0, .text = "Thanks for listening. I've never told anyone that before."},
};

// STORY_FRIEND_NAME stands in two pages, 0 and 4, and is joined to the text at compile time, so
// both follow the macro when the name changes. The pronouns around it are fixed text and don't.
// Vure answers their own question about the spoon, which is why there is no choice page and the
// table can enter this as PLAIN. The spoon comes up again in s_linkCost at rank 6.
const ConversationPage s_leftBehind[] = {
    {.speaker = VURE, .emotion = 2, .text = "There's someone I think about a lot. Her name was " STORY_FRIEND_NAME ". She was my best friend back home."},
    {.speaker = VURE, .emotion = 0, .text = "We grew up on the same street. She could fix anything with a spoon and some string."},
    {.speaker = VURE, .emotion = 0, .text = "She built my first ship with me. Well, she built it. I handed her things."},
    {.speaker = VURE, .emotion = 0, .text = "She was supposed to come with me. We planned it for years."},
    {.speaker = VURE, .emotion = 2, .text = "Then, the week before we left, her mum got sick. " STORY_FRIEND_NAME " stayed to take care of her."},
    {.speaker = VURE, .emotion = 2, .text = "She told me to go without her. She said the ship would get rusty if I waited."},
    {.speaker = VURE, .emotion = 2, .text = "So I went. I thought I'd only be gone a little while."},
    {.speaker = VURE, .emotion = 0, .text = "Time moves differently between universes. I didn't understand how much, back then."},
    {.speaker = VURE, .emotion = 2, .text = "By now, at home, years have passed. Maybe a lot of years."},
    {.speaker = VURE, .emotion = 2, .text = "I don't know if she's still waiting. I don't know if she should be."},
    {.speaker = VURE, .emotion = 0, .text = "I still have the spoon she used to tighten the engine bolts. It's in my pocket right now."},
    {.speaker = VURE, .emotion = 2, .text = "Is that silly? Carrying a spoon across the universes?"},
    {.speaker = VURE, .emotion = 0, .text = "Don't answer that. I know it is."},
    {.speaker = VURE, .emotion = 2, .text = "I just miss her. That's all."},
};

const ConversationPage s_homesick[] = {
    {.speaker = VURE, .emotion = 2, .text = "I've been homesick lately. More than usual."},
    {.speaker = VURE, .emotion = 0, .text = "I miss small things. The smell of bread from the corner shop. The noisy trams."},
    {.speaker = VURE, .emotion = 2, .text = "I miss my own bed. This ship's bunk is basically a shelf."},
    {.speaker = VURE, .emotion = 4, .text = "Sometimes I wake up and forget where I am, and for a second I think I'm home."},
    {.speaker = VURE, .emotion = 4, .text = "Then I hear the engine, and I remember."},
    {.speaker = VURE, .emotion = 0, .text = "Talking to you helps. It's the closest thing to home I have out here."},
};

// Has to come before s_path, which opens with Vure thinking "more" about the grandfather. The
// guitar talk at rank 6 mentions him as well, without explaining again what happened to him.
const ConversationPage s_grandfather[] = {
    {.speaker = VURE, .emotion = 2, .text = "Today would have been my grandfather's birthday."},
    {.speaker = VURE, .emotion = 0, .text = "He was the one who told me stories about travellers. He made them sound so brave."},
    {.speaker = VURE, .emotion = 0, .text = "He had a terrible singing voice and sang all the time anyway."},
    {.speaker = VURE, .emotion = 2, .text = "He passed away two winters before I left. I was holding his hand."},
    {.speaker = VURE, .emotion = 4, .text = "I never got to show him my ship. He would have loved it. He would have hated the colour."},
    {.speaker = VURE, .emotion = 4, .text = "Sorry. Give me a second."},
    {.speaker = VURE, .emotion = 2, .text = "People say it gets easier. It doesn't, really. You just get stronger at carrying it."},
    {.speaker = VURE, .emotion = 0, .text = "I think he'd be glad I'm not carrying it alone right now."},
    {.speaker = VURE, .emotion = 4, .text = "So... thank you. For being here today."},
    {.speaker = VURE, .emotion = 0, .text = "Happy birthday, Grandpa."},
};

// Follows s_grandfather directly. The last lines, on his stories and his singing off-key, rest on
// what was told there.
const ConversationPage s_path[] = {
    {.speaker = VURE, .emotion = 0, .text = "I've been thinking more about my grandfather. About what he'd say about all this."},
    {.speaker = VURE, .emotion = 2, .text = "He always wanted me to be safe. Travelling between universes is the opposite of safe."},
    {.speaker = VURE, .emotion = 0, .text = "But he also told me to never let fear choose for me."},
    {.speaker = VURE, .emotion = 0, .text = "I think I chose this path partly for him. To see the things he only told stories about."},
    {.speaker = VURE, .emotion = 2, .text = "Some nights I doubt it was the right choice."},
    {.speaker = VURE, .emotion = 1, .text = "But then I remember his stories, and I know he'd be proud. Loudly. Off-key."},
    {.speaker = VURE, .emotion = 1, .text = "I'll keep going. For both of us."},
};

const ConversationPage s_grudge[] = {
    {.speaker = VURE, .emotion = 0, .text = "Can I vent about something? There was a universe a while back where I stopped to refuel."},
    {.speaker = VURE, .emotion = 7, .text = "The people there took my fuel money, laughed, and locked me out of the docks for a week."},
    {.speaker = VURE, .emotion = 7, .text = "They said travellers were thieves. I slept in my ship in the rain."},
    {.speaker = VURE, .emotion = 0, .text = "I know I should let it go. I'm trying to. It's just hard."},
    {.speaker = VURE, .emotion = 1, .text = "Anyway! Thanks for listening to me grumble. I feel better already."},
};

// Part 6. This and s_rank5IdleB are one page each and tell nothing new, so they can alternate for
// as long as the player stays at this rank.
const ConversationPage s_rank5IdleA[] = {
    {.speaker = VURE, .emotion = 2, .text = "I'm still here. Just resting my head against the window for a while."},
};

const ConversationPage s_rank5IdleB[] = {
    {.speaker = VURE, .emotion = 4, .text = "Sorry, I'm having a bit of a cry. It's okay. Call me again soon?"},
};


// The index is the dialogue part, and here the order carries the story: the journey, the friend,
// home, the grandfather and the path chosen partly for him. Swapping entries would let a talk
// refer to something not yet told. None of the tables has an answer to pick, so all eight are
// PLAIN.
const Conversation s_rank5Chats[8] = {
    Conversation_Of(s_whyTravel, 9, PLAIN),    Conversation_Of(s_leftBehind, 9, PLAIN),
    Conversation_Of(s_homesick, 9, PLAIN),     Conversation_Of(s_grandfather, 9, PLAIN),
    Conversation_Of(s_path, 9, PLAIN),         Conversation_Of(s_grudge, 9, PLAIN),
    Conversation_Of(s_rank5IdleA, 9, PLAIN),        Conversation_Of(s_rank5IdleB, 9, PLAIN),
};

} // namespace

// Keeps two counts. The dialogue part says which entry comes next and moves only when one was
// opened; vure_talk goes up on each call of this function. The two can't be worked out from each
// other, as the part also goes back from 7 to 6.
void CallScript_ChatRank5(CInstance* phone, CInstance* caller)
{
    // 8 is the number of entries in s_rank5Chats, the table indexed with the result.
    int32_t part = CallScript_ChatCase(8);
    // The test wraps the block instead of returning early as the functions for the other ranks do.
    // An early return would also skip the count of vure_talk at the end. Inside the block the part
    // is known not to be negative, so it can be used as an index.
    if (part >= 0) {
        Conversation_Open(phone, caller, s_rank5Chats[part]);
        // Part 7 is the last entry. It goes back to 6 so that the idle remarks take turns;
        // counting on would give 8, past the end of the table.
        if (part == 7)
            CallScript_SetChatPart(6);
        else
            Conversation_CountOnGame(g_var_dialogue_part);
    }
    // Stands outside the block on purpose of the count: with part 2 both dialogue_part and
    // vure_talk move on, with part 7 the first is set back to 6 while this one still goes up, and
    // with a negative part this is the one thing the function does. Of the chat functions for
    // ranks 1 to 6, this is the only one that counts vure_talk.
    Conversation_CountOnGame(g_var_vure_talk);
}
