// oPhone's call at companion rank 7: a failed jump strands Vure, and the navigation device comes up.
#include "game/objects/oPhone_rank_calls.h"

namespace {

// One path through all 32 pages; the rank rises on leaving 29.
const ConversationPage s_rank7[] = {
    {.speaker = VURE, .emotion = 8, .text = "HEY! HEY, ARE YOU THERE?!", .script = RankCall_Song(19, 1)},
    {.speaker = VURE, .emotion = 8, .text = "*kzzt* ...can you hear me? Please, say something!"},
    {.speaker = ON_CALL, .emotion = 8, .optionCount = 1, .options = {"What's wrong?"}, .targets = {3}},
    {.speaker = VURE, .emotion = 9, .text = "I-I-I, um, it's, the, I..."},
    {.speaker = VURE, .emotion = 8, .text = "MY SHIP IS MALFUNCTIONING!"},
    {.speaker = VURE, .emotion = 8, .text = "I JUMPED INTO ANOTHER UNIVERSE AND SOMETHING WENT WRONG AND NOW EVERYTHING IS BEEPING!"},
    {.speaker = ON_CALL, .emotion = 8, .optionCount = 2, .options = {"...", "Slow down, Vure."}, .targets = {7, 7}},
    {.speaker = VURE, .emotion = 8, .text = "Sorry, sorry. I'm panicking. Okay. Breathing."},
    {.speaker = VURE, .emotion = 2, .text = "Some kind of cataclysm must have happened out there."},
    {.speaker = VURE, .text = "Whole universes vanished off my radar in the middle of the jump."},
    {.speaker = VURE, .text = "The jump failed, and the ship's OS broke down with it."},
    {.speaker = VURE, .text = "The thrusters keep overheating, and I don't have the supplies to get home."},
    {.speaker = VURE, .emotion = 7, .text = "So, um... yeah..."},
    {.speaker = VURE, .emotion = 8, .text = "What if I'm stuck out here for good?"},
    {.speaker = ON_CALL, .emotion = 8, .optionCount = 1, .options = {"How can I help?"}, .targets = {15}},
    {.speaker = VURE, .text = "I'm not sure you can. Not directly, anyway."},
    {.speaker = VURE, .text = "But I might need a DIZOREZI NAVIGATOR."},
    {.speaker = ON_CALL, .optionCount = 1, .options = {"What's that?"}, .targets = {18}},
    {.speaker = VURE, .emotion = 6, .text = "It's the ship computer that picks which universe to fly into."},
    {.speaker = ON_CALL, .optionCount = 1, .options = {"How would I send it over?"}, .targets = {20}},
    {.speaker = VURE, .emotion = 6, .text = "Hmm... What if we use the G.PHENOMENON itself?"},
    {.speaker = VURE, .text = "You could send the device over as data, like the stats."},
    {.speaker = VURE, .text = "Or plug it into your own ship and steer mine from there."},
    {.speaker = VURE, .text = "Maybe I won't need it in the end. I hope not."},
    {.speaker = VURE, .text = "But just in case, I'll send you its manual."},
    {.speaker = VURE, .text = "Read it when you can, okay?"},
    {.speaker = ON_CALL, .optionCount = 1, .options = {"I'll look at it."}, .targets = {27}},
    {.speaker = VURE, .emotion = 1, .text = "Thank you. Really. I don't know what I'd do without you."},
    {.speaker = OFF_CALL, .text = "* Vure ended the call."},
    {.speaker = OFF_CALL, .text = "* Vure is placing a lot of trust in you.", .script = RankCall_RankUp()},
    {.speaker = OFF_CALL, .text = "* Your S. LINK with Vure is now RNK 8!"},
    {.speaker = OFF_CALL, .text = "* The Laser Beam cooldown is lowered by 30%!", .script = RankCall_SongStop(19)},
};

// The player's answers, on pages 2, 6, 14, 17, 19 and 26, lead to the page right after them, and
// no page has a nextLine. At 6 both options target 7, so the choice changes nothing later. Giving
// one of them a reply of its own would take a new page, a jump over it for the other option, and a
// correction to each later target. Song 19 starts with page 0 and is stopped by page 31, so the
// two numbers have to change together.
const Conversation s_rank7Call = Conversation_Of(s_rank7, 9, RANK_CALL_ARRAYS);

} // namespace

// Returns the same constant record on each call and does nothing else; the rank rises only through
// the script on page 29. That page has to stay ahead of 30, whose "RNK 8" is fixed text and not
// read from the game. The laser cooldown on 31 is likewise only announced: that page's script
// stops the song and changes no weapon.
const Conversation& PhoneCall_Rank7() { return s_rank7Call; }
