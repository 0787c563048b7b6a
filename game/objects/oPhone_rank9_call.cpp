// oPhone's call at companion rank 9: the device is finished, Vure's coordinates go in, the farewell,
// and the launch that leaves for the cutscene room. No rank rises here.
#include "game/objects/oPhone_rank_calls.h"

namespace {

// Page 17: stay in spirit (18, jumping from 21 to 26) or never forget (22); the music turns on leaving
// page 10, and leaving 45 goes to room 0. Pages 20 and 24 are narration on the companion's profile.
const ConversationPage s_rank9[] = {
    {.speaker = ON_CALL, .text = "* Vure picks up the phone.", .script = RankCall_Song(19, 1)},
    {.speaker = VURE, .emotion = 2, .text = "Hey... What's going on? I'm still hanging in there. Barely."},
    {.speaker = ON_CALL, .emotion = 2, .optionCount = 1, .options = {"The device is finished!"}, .targets = {3}},
    {.speaker = VURE, .emotion = 8, .text = "It is?! Then enter my coordinates, right now, before anything else breaks!"},
    {.speaker = VURE, .emotion = 8, .text = "Universe KV-7 Theta, position 4-1-9, drift mark 22. Go!"},
    {.speaker = ON_CALL, .emotion = 8, .optionCount = 1, .options = {"Enter the commands."}, .targets = {6}},
    {.speaker = VURE, .emotion = 8, .text = "[NAVIGATOR] COORDINATES CONFIRMED. HABITABLE LOCATION FOUND. CONFIRM TO LAUNCH."},
    {.speaker = VURE, .emotion = 1, .text = "It worked! It actually worked!"},
    {.speaker = VURE, .emotion = 6, .text = "Oh, the manual said your own ship might look a bit distorted during the launch."},
    {.speaker = VURE, .text = "It should go back to normal afterwards. Don't worry."},
    {.speaker = VURE, .emotion = 2, .text = "...", .script = RankCall_Song(1, 1)},
    {.speaker = VURE, .emotion = 4, .text = "..."},
    {.speaker = VURE, .emotion = 2, .text = "My ship won't survive this jump. I knew that when I asked you."},
    {.speaker = VURE, .emotion = 2, .text = "The device will get me somewhere safe, but the ship will be wrecked."},
    {.speaker = VURE, .emotion = 2, .text = "Without it, I... I probably won't ever be able to call you again."},
    {.speaker = VURE, .emotion = 4, .text = "..."},
    {.speaker = VURE, .emotion = 4, .text = "I don't want to say goodbye yet."},
    {.speaker = ON_CALL, .emotion = 4, .optionCount = 2, .options = {"I'll be with you in spirit.", "I'll never forget you."}, .targets = {18, 22}},
    {.speaker = VURE, .emotion = 2, .text = "...Always and forever, right?"},
    {.speaker = VURE, .emotion = 4, .text = "That's such a cliche. You big sap."},
    {.speaker = VURE, .emotion = 4, .text = "* Vure laughs through their tears."},
    {.speaker = VURE, .emotion = 4, .text = "I'm still not ready to say goodbye, though.", .nextLine = 26},
    {.speaker = VURE, .emotion = 4, .text = "I won't forget you either. Not ever."},
    {.speaker = VURE, .emotion = 5, .text = "Not after everything you did for me."},
    {.speaker = VURE, .emotion = 5, .text = "* Vure is crying loudly now."},
    {.speaker = VURE, .emotion = 5, .text = "I'M NOT READY TO SAY GOODBYE!"},
    {.speaker = VURE, .emotion = 5, .text = "*sob* ...*sob*..."},
    {.speaker = ON_CALL, .emotion = 4, .optionCount = 1, .options = {"Can I ask you a favour?"}, .targets = {28}},
    {.speaker = VURE, .emotion = 2, .text = "*sniff* ...Of course. What is it?"},
    {.speaker = ON_CALL, .emotion = 2, .optionCount = 3, .options = {"Stay safe out there.", "Find a good home.", "Keep exploring."}, .targets = {30, 30, 30}},
    {.speaker = VURE, .emotion = 2, .text = "*sniff*"},
    {.speaker = ON_CALL, .emotion = 2, .optionCount = 1, .options = {"This is hard to say..."}, .targets = {32}},
    {.speaker = ON_CALL, .emotion = 4, .optionCount = 1, .options = {"Please keep smiling."}, .targets = {33}},
    {.speaker = VURE, .emotion = 4, .text = "I will. I promise."},
    {.speaker = VURE, .emotion = 1, .text = "You have my word. Cross my heart."},
    {.speaker = VURE, .emotion = 4, .text = "..."},
    {.speaker = VURE, .emotion = 5, .text = "..."},
    {.speaker = VURE, .emotion = 2, .text = "Okay. I'm going to make the jump now."},
    {.speaker = VURE, .emotion = 2, .text = "Thank you for everything. Maybe we'll meet again someday. Maybe."},
    {.speaker = VURE, .emotion = 2, .text = "Wherever I end up, I'll be rooting for you."},
    {.speaker = VURE, .text = "So be strong for me, okay? I'll be strong too."},
    {.speaker = ON_CALL, .optionCount = 1, .options = {"Okay."}, .targets = {42}},
    {.speaker = ON_CALL, .optionCount = 1, .options = {"Goodbye, Vure."}, .targets = {43}},
    {.speaker = VURE, .emotion = 4, .text = "Goodbye, my friend."},
    {.speaker = ON_CALL, .emotion = 4, .optionCount = 1, .options = {"Confirm the launch."}, .targets = {45}},
    {.speaker = OFF_CALL, .emotion = 5, .text = "* LAUNCHING...", .script = RankCall_Cutscene(0)},
};

// Page 0 has ON_CALL as speaker but carries text and no options, so that speaker alone doesn't
// make a page a choice. At 17 the first option runs 18 to 21 and jumps to 26; without the jump it
// would go on into 22, the reply to the other option. The second runs 22 to 25 and reaches 26 by
// itself. At 29 all three options lead to 30, so that choice leaves no trace. Answers also follow
// each other directly at 31 and 32, and at 41 and 42, each leading to the next page.
const Conversation s_rank9Call = Conversation_Of(s_rank9, 9, RANK_CALL_ARRAYS);

} // namespace

// Returns the record without starting anything; the launch is only data on page 45 until the
// conversation gets there. That page has to stay last, since its script leaves the room. Unlike
// the calls of ranks 5 to 8, this one has no RankCall_RankUp and no RankCall_SongStop: song 19
// from page 0 is followed by song 1 on page 10, and no page stops either. A page added before 45
// moves the target on 44, and one added before 26 also moves the join that the jump on 21 names.
const Conversation& PhoneCall_Rank9() { return s_rank9Call; }
