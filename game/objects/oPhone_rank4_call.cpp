// oPhone's call at companion rank 4: Vure, turned away on a supply stop, vents or is reassured.
#include "game/objects/oPhone_rank_calls.h"

namespace {

// The bad stop, then page 24: venting (25 to 31) or reassurance (32 to 41), joining at 42; the rank
// rises on leaving 47 and the closing notices explain the friendship boost.
const ConversationPage s_rank4[] = {
    {.speaker = VURE, .emotion = 2, .text = "...Hey.", .script = RankCall_Song(1, 1)},
    {.speaker = ON_CALL, .emotion = 2, .optionCount = 2, .options = {"Are you all right?", "You sound upset."}, .targets = {2, 3}},
    {.speaker = VURE, .emotion = 2, .text = "No. Not really.", .nextLine = 4},
    {.speaker = VURE, .emotion = 2, .text = "...Yeah. I guess I am."},
    {.speaker = ON_CALL, .optionCount = 1, .options = {"What happened?"}, .targets = {5}},
    {.speaker = VURE, .text = "I stopped in another universe today. I was running low on fuel."},
    {.speaker = VURE, .text = "My rations were nearly gone too, so I needed to restock."},
    {.speaker = VURE, .text = "It looked like a friendly place. Markets, lights, lots of people."},
    {.speaker = VURE, .emotion = 3, .text = "But the people there were so RUDE."},
    {.speaker = VURE, .emotion = 7, .text = "Hmph!"},
    {.speaker = VURE, .emotion = 2, .text = "I don't get why they treated me like that."},
    {.speaker = VURE, .emotion = 2, .text = "All anyone saw was a little kid wandering around."},
    {.speaker = VURE, .emotion = 7, .text = "\"Where are your parents, sweetie?\""},
    {.speaker = VURE, .emotion = 7, .text = "\"Run along, this counter is for grown-ups.\""},
    {.speaker = VURE, .emotion = 7, .text = "\"A ship? You? That's adorable.\""},
    {.speaker = VURE, .emotion = 2, .text = "Nobody would sell me a single fuel cell."},
    {.speaker = VURE, .emotion = 2, .text = "And nobody wanted to help someone from another world, either."},
    {.speaker = VURE, .emotion = 7, .text = "Ugh!"},
    {.speaker = VURE, .emotion = 2, .text = "..."},
    {.speaker = VURE, .emotion = 2, .text = "I just don't know what to do anymore."},
    {.speaker = ON_CALL, .emotion = 2, .optionCount = 2, .options = {"It's not your fault.", "You didn't deserve that."}, .targets = {21, 21}},
    {.speaker = VURE, .emotion = 4, .text = "..."},
    {.speaker = ON_CALL, .emotion = 4, .text = "* Vure is trying hard not to cry."},
    {.speaker = ON_CALL, .emotion = 4, .text = "* What you know of Therapeutics tells you how you might help."},
    {.speaker = ON_CALL, .emotion = 4, .optionCount = 2, .options = {"Let it all out.", "You're not alone."}, .targets = {25, 32}},
    {.speaker = VURE, .emotion = 4, .text = "For so long I've felt like I don't belong anywhere."},
    {.speaker = VURE, .emotion = 4, .text = "Talking with you is the only time it feels a little better."},
    {.speaker = VURE, .emotion = 3, .text = "And then people like THAT go and ruin everything!"},
    {.speaker = VURE, .emotion = 3, .text = "AAAAAAAAAAAAAAAAAAAAAAHHHHHHHHHH!!!"},
    {.speaker = VURE, .emotion = 3, .text = "*huff* ...*huff*..."},
    {.speaker = VURE, .emotion = 2, .text = "..."},
    {.speaker = VURE, .emotion = 2, .text = "...", .nextLine = 42},
    {.speaker = ON_CALL, .emotion = 2, .optionCount = 1, .options = {"Hey. Listen to me."}, .targets = {33}},
    {.speaker = ON_CALL, .emotion = 4, .optionCount = 3, .options = {"You're braver than they know.", "I'm here for you.", "They were wrong about you."}, .targets = {34, 34, 34}},
    {.speaker = VURE, .emotion = 5, .text = "..."},
    {.speaker = VURE, .emotion = 4, .text = "S-sorry. I'm being so emotional about this."},
    {.speaker = ON_CALL, .emotion = 4, .optionCount = 1, .options = {"You don't need to apologise."}, .targets = {37}},
    {.speaker = VURE, .emotion = 5, .text = "Y-you're making it worse! In a good way, but still!"},
    {.speaker = VURE, .emotion = 5, .text = "*sniff* ...*sniff*..."},
    {.speaker = ON_CALL, .emotion = 5, .text = "* Vure sobs quietly for a while. You stay on the line."},
    {.speaker = VURE, .emotion = 4, .text = "..."},
    {.speaker = ON_CALL, .emotion = 2, .text = "* You hear Vure blow their nose into a tissue."},
    {.speaker = VURE, .text = "Okay. I feel better now. Thank you, really."},
    {.speaker = VURE, .emotion = 2, .text = "I'll try to let it go. They're not worth it."},
    {.speaker = VURE, .emotion = 2, .text = "I think I'm going to rest for a bit. We'll talk later, okay?"},
    {.speaker = VURE, .text = "Thanks. For everything."},
    {.speaker = OFF_CALL, .text = "* Vure ends the call, feeling a little lighter."},
    {.speaker = OFF_CALL, .text = "* Your bond with Vure grows stronger still.", .script = RankCall_RankUp()},
    {.speaker = OFF_CALL, .text = "* Your S. LINK with Vure is now RNK 5!"},
    {.speaker = OFF_CALL, .text = "* You unlock the 'FRIENDSHIP BOOST', or otherwise known as F.BOOST!"},
    {.speaker = OFF_CALL, .text = "* Every so often, you may see a white bar on the bottom left."},
    {.speaker = OFF_CALL, .text = "* Do a manual attack as close as possible to the point where the bar fills up max..."},
    {.speaker = OFF_CALL, .text = "* And your manual attacks do a bonus 20% damage for a little bit!*", .script = RankCall_SongStop(1)},
};

// The indices run from 0 to 52. Page 24 is the fork that matters: "Let it all out." goes to 25 and
// plays to 31, whose nextLine of 42 skips the other branch, while "You're not alone." goes to 32
// and passes through 33 and 36 before page 41 runs on into 42. Without the jump on page 31, a
// player who chose venting would also sit through the whole reassurance. Several other choices
// change nothing but the wording: both answers on page 20 lead to 21, and all three on page 33
// lead to 34.
const Conversation s_rank4Call = Conversation_Of(s_rank4, 9, RANK_CALL_ARRAYS);

} // namespace

// PhoneCall_RankRecord hands this record out for rank 4. Neither branch of the call runs a script,
// so the two ways of comforting Vure have the same effect on the game. The scripts sit on pages
// that both paths share: song 1 starts at page 0, the rank rises at page 47 and the song stops at
// page 52. Song 1 is the only one this call starts, which is why the stop names 1 where the calls
// of ranks 0 to 3 name 18. The notices on pages 49 to 52 follow the rank script, so the boost is
// explained after the link has risen.
const Conversation& PhoneCall_Rank4() { return s_rank4Call; }
