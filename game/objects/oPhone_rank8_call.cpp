// oPhone's call at companion rank 8: Vure is stranded on life support and asks the player to build the
// navigation device.
#include "game/objects/oPhone_rank_calls.h"

namespace {

// Page 8 asks about being stranded (9, jumping from 10 to 13) or about food (11); the rank rises on
// leaving 31.
const ConversationPage s_rank8[] = {
    {.speaker = VURE, .emotion = 2, .text = "...Hi.", .script = RankCall_Song(1, 1)},
    {.speaker = ON_CALL, .emotion = 2, .optionCount = 1, .options = {"Are you okay?"}, .targets = {2}},
    {.speaker = VURE, .emotion = 7, .text = "No. Not at all."},
    {.speaker = VURE, .emotion = 8, .text = "It's a long story, and most of it is my own fault."},
    {.speaker = VURE, .emotion = 8, .text = "I tried to fix things myself, and I made everything so much worse."},
    {.speaker = VURE, .text = "I risked another jump. It left the ship stuck on life support."},
    {.speaker = VURE, .text = "Getting to most universes from here is practically impossible now."},
    {.speaker = VURE, .emotion = 2, .text = "One more jump and the ship would tear itself apart."},
    {.speaker = ON_CALL, .emotion = 2, .optionCount = 2, .options = {"So you're stranded.", "Do you have food?"}, .targets = {9, 11}},
    {.speaker = VURE, .emotion = 7, .text = "Pretty much. My rations will last a few weeks."},
    {.speaker = VURE, .emotion = 2, .text = "I'd rather not think about what comes after that.", .nextLine = 13},
    {.speaker = VURE, .emotion = 2, .text = "Yes, but only for a few more weeks."},
    {.speaker = VURE, .emotion = 8, .text = "Maybe a few days beyond that, if I'm realistic. And careful."},
    {.speaker = VURE, .emotion = 2, .text = "..."},
    {.speaker = VURE, .emotion = 8, .text = "Did you read the manual I sent? For the DIZOREZI NAVIGATOR?"},
    {.speaker = VURE, .emotion = 8, .text = "With that device, I could make one last jump."},
    {.speaker = VURE, .emotion = 8, .text = "And it would set me down somewhere habitable. Somewhere safe."},
    {.speaker = VURE, .emotion = 8, .text = "This could actually work!"},
    {.speaker = VURE, .emotion = 2, .text = "I hate to put this on you. But you're the only one I can turn to, and..."},
    {.speaker = ON_CALL, .emotion = 2, .optionCount = 1, .options = {"Vure, stop."}, .targets = {20}},
    {.speaker = VURE, .text = "Huh?"},
    {.speaker = ON_CALL, .optionCount = 1, .options = {"We're friends."}, .targets = {22}},
    {.speaker = ON_CALL, .optionCount = 1, .options = {"You're not a burden."}, .targets = {23}},
    {.speaker = ON_CALL, .optionCount = 1, .options = {"I'll build it for you."}, .targets = {24}},
    {.speaker = VURE, .emotion = 2, .text = "Y-you... I... um..."},
    {.speaker = VURE, .emotion = 4, .text = "Thank you. Thank you so, so much."},
    {.speaker = VURE, .emotion = 4, .text = "I'll try to hold on until then. I'll ration everything."},
    {.speaker = VURE, .emotion = 4, .text = "I trust you. More than anyone."},
    {.speaker = ON_CALL, .emotion = 4, .optionCount = 2, .options = {"Hang in there.", "We'll get you out."}, .targets = {29, 29}},
    {.speaker = VURE, .emotion = 4, .text = "Okay. I will. I promise."},
    {.speaker = OFF_CALL, .text = "* You've ended the call."},
    {.speaker = OFF_CALL, .text = "* You are Vure's last chance. They don't know how to repay your kindness.", .script = RankCall_RankUp()},
    {.speaker = OFF_CALL, .text = "* Your S. LINK with Vure is now RNK 9!"},
    {.speaker = OFF_CALL, .text = "* The Blackhole Launcher cooldown is now lowered by 20%!", .script = RankCall_SongStop(1)},
};

// The option on 9 and 10 needs its jump to 13, or a player who said "So you're stranded." would
// also get 11 and 12, the answer about food. That second branch runs on into 13 by itself. Pages
// 21 to 23 are three answers in a row with one option each, so the player has to pick each line in
// turn before Vure replies on 24. They are chained by targets 22, 23 and 24, and a page put
// between them shifts those and the later targets. At 28 both options lead to 29.
const Conversation s_rank8Call = Conversation_Of(s_rank8, 9, RANK_CALL_ARRAYS);

} // namespace

// Hands out the finished record, which other files can't name because it sits in the unnamed
// namespace. Both branches have met again by page 13, so the rank-up script on 31 and the stop of
// song 1 on 33 lie on the path whatever the player chose. A new branch must also join before 31,
// or its players would miss the rank. Song 1 is the one page 0 starts.
const Conversation& PhoneCall_Rank8() { return s_rank8Call; }
