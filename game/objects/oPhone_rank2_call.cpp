// oPhone's call at companion rank 2: Vure's fuel trouble, the cells that carry the ship between
// universes, and the update the player sends.
#include "game/objects/oPhone_rank_calls.h"

namespace {

// The fuel told briefly (page 6's first option) or from the start (the second); page 12 is on no path
// and stays so that the later pages keep their numbers. The update changes the music on leaving 23.
const ConversationPage s_rank2[] = {
    {.speaker = OFF_CALL, .text = "* You respond to Vure's call.", .script = RankCall_Song(19, 1)},
    {.speaker = VURE, .text = "Hey, it's me! Sorry, I'm a bit busy, but I wanted to say hi."},
    {.speaker = VURE, .text = "I'm rerouting my ship's fuel system. There's debris everywhere around here."},
    {.speaker = VURE, .text = "This universe is SO crowded. Rocks, scrap, old satellites..."},
    {.speaker = VURE, .emotion = 8, .text = "I can't stop firing for even a second! Whoa, that one was close!"},
    {.speaker = VURE, .text = "I haven't run into clutter like this in a long time."},
    {.speaker = ON_CALL, .optionCount = 2, .options = {"How's the rerouting going?", "What does all that mean?"}, .targets = {7, 13}},
    {.speaker = VURE, .emotion = 7, .text = "Honestly? Not well."},
    {.speaker = VURE, .text = "My ship runs on special fuel cells, Universal Drift Cells."},
    {.speaker = VURE, .text = "UD cells for short."},
    {.speaker = VURE, .text = "Only a handful of universes make them at all."},
    {.speaker = VURE, .text = "If this keeps up, I'll have to head home to restock.", .nextLine = 20},
    {.speaker = VURE, .emotion = 7, .text = "Until then I'm stuck burning my last cells, and wasting half of each one."},
    {.speaker = VURE, .emotion = 6, .text = "Oh, sorry! All of this must be brand new to you."},
    {.speaker = VURE, .text = "Remember how I said I travel between universes?"},
    {.speaker = VURE, .text = "My ship runs on special fuel cells. UD cells, we call them."},
    {.speaker = VURE, .text = "They're the only thing that lets a ship cross from one universe to another."},
    {.speaker = VURE, .text = "And they're really hard to come by."},
    {.speaker = VURE, .emotion = 7, .text = "Very few other universes make them."},
    {.speaker = VURE, .emotion = 7, .text = "So I'll probably have to go all the way home for more."},
    {.speaker = ON_CALL, .text = "* Your Grounding is steady enough now. Maybe you can help."},
    {.speaker = VURE, .text = "Um... is something up? You've gone quiet."},
    {.speaker = ON_CALL, .optionCount = 1, .options = {"Send Vure a diagnostics upgrade."}, .targets = {23}},
    {.speaker = VURE, .emotion = 6, .text = "Huh? Something just landed in my ship's inbox.", .script = RankCall_Song(18, 1)},
    {.speaker = ON_CALL, .emotion = 6, .optionCount = 1, .options = {"It's the newest version."}, .targets = {25}},
    {.speaker = ON_CALL, .emotion = 6, .optionCount = 1, .options = {"It should fix your fuel routing."}, .targets = {26}},
    {.speaker = VURE, .emotion = 1, .text = "It's working! The cells are flowing properly again. Thank you!"},
    {.speaker = VURE, .text = "I'm kind of hopeless with ship software, to be honest."},
    {.speaker = VURE, .emotion = 1, .text = "So I'm really glad you were here."},
    {.speaker = ON_CALL, .optionCount = 2, .options = {"I don't get it either.", "You're doing fine."}, .targets = {30, 31}},
    {.speaker = VURE, .emotion = 1, .text = "Ha! Then neither of us does. Good team!", .nextLine = 32},
    {.speaker = VURE, .emotion = 1, .text = "Yeah. Yeah, I guess I am. Thanks."},
    {.speaker = VURE, .emotion = 1, .text = "If you ever need help with something, just ask me, okay?"},
    {.speaker = VURE, .text = "I mean, I can't fix a game from here. But I can listen."},
    {.speaker = VURE, .emotion = 13, .text = "Whatever happens, I'll be on your side."},
    {.speaker = VURE, .emotion = 7, .text = "Um. Right. Okay. Bye! Talk later!"},
    {.speaker = OFF_CALL, .text = "*Vure has disconnected.*"},
    {.speaker = OFF_CALL, .text = "* Your bond with Vure grows stronger.", .script = RankCall_RankUp()},
    {.speaker = OFF_CALL, .text = "* Your S. LINK with Vure is now RNK 3!"},
    {.speaker = OFF_CALL, .text = "* TURRET L and TURRET R now do an additional 25% more damage (each)!", .script = RankCall_SongStop(18)},
};

// Both explanations of the fuel meet at page 20. The first answer on page 6 plays 7 to 11, and
// page 11's nextLine of 20 skips the second explanation; the other answer starts at 13 and runs
// through 19 into 20. Deleting page 12 would pull every later page down by one, so the targets 13,
// 23, 25, 26, 30 and 31 and the nextLine values 20 and 32 would all point one page too far.
const Conversation s_rank2Call = Conversation_Of(s_rank2, 9, RANK_CALL_ARRAYS);

} // namespace

// PhoneCall_RankRecord hands this record out for rank 2. The call opens with song 19 but closes by
// stopping song 18, because page 23's script has started 18 in between. That page lies on every
// path: both explanations meet at 20, and page 22 offers a single answer, which leads to 23.
// Whoever changes the song there has to change the stop on page 39 to match. The rank script on
// page 37 comes before the notice on page 38 that announces rank 3, so the text is already true
// when the player reads it.
const Conversation& PhoneCall_Rank2() { return s_rank2Call; }
