// oPhone's call at companion rank 5: how Vure is coping, and two rounds of the player's questions.
#include "game/objects/oPhone_rank_calls.h"

namespace {

// Vure's spoken lines have this speaker, and so do the asterisk pages 7, 27, 40, 41, 49 and 50,
// which narrate. The asterisk therefore doesn't decide the speaker: pages 67 to 69 start with one
// too, but use OFF_CALL. A new page of narration has to choose between the two by whether Vure is
// still on the line at that point.
constexpr int32_t VURE = RANK_CALL_VURE;
// In this table ON_CALL marks the pages where the player answers: 1, 8, 28, 52, 56 and 61. They
// carry options in place of text, and optionCount, options and targets have to agree, with one
// target for each option in the same order. A lone option needs its target as well, as on page 1,
// which leads to 2. At 52 the first answer leads to 53, which jumps to 55, and the second leads to
// 54, which runs on into 55.
constexpr int32_t ON_CALL = RANK_CALL_ON_CALL;
// Speaker of pages 67 to 69, after Vure's goodbye on 66. Their order matters: 67 carries the
// rank-up script, 68 then names the new rank, and 69 stops song 18, the one page 0 started. The
// script is given no rank number and "RNK 6" is fixed text, so nothing but this order and the
// wording keeps the message in step with the rank.
constexpr int32_t OFF_CALL = RANK_CALL_OFF_CALL;

// Page 8 asks about home (9) or friends (20), joining at 27; page 28 about the grandfather's story (29,
// Grounding) or why Vure travels (42, Optimism), joining at 51; then the player's home and goodbye.
// Pages 7, 27, 40 and 49 are narration though the companion's profile shows.
const ConversationPage s_rank5[] = {
    {.speaker = VURE, .text = "Hi! It's good to hear from you.", .script = RankCall_Song(18, 1)},
    {.speaker = ON_CALL, .optionCount = 1, .options = {"Are you feeling better?"}, .targets = {2}},
    {.speaker = VURE, .emotion = 2, .text = "A little. I'm still upset about that stop, honestly."},
    {.speaker = VURE, .emotion = 2, .text = "But I'm keeping calm. Mostly."},
    {.speaker = VURE, .text = "I'm still researching our link, and picking up supplies on each jump."},
    {.speaker = VURE, .emotion = 2, .text = "It's just... the jumps are long, and the ship is quiet."},
    {.speaker = VURE, .emotion = 2, .text = "I get lonely out here sometimes."},
    {.speaker = VURE, .emotion = 2, .text = "* Vure seems happy to answer any questions you have."},
    {.speaker = ON_CALL, .optionCount = 2, .options = {"Tell me about your home.", "Any friends out there?"}, .targets = {9, 20}},
    {.speaker = VURE, .emotion = 6, .text = "My home universe? Sure!"},
    {.speaker = VURE, .text = "I grew up in a quiet little town. Everyone there studies the sky."},
    {.speaker = VURE, .emotion = 6, .text = "There's a telescope on every roof. Even the bakery has one!"},
    {.speaker = VURE, .text = "People there believe you should care for your own world first."},
    {.speaker = VURE, .emotion = 2, .text = "I've seen what happens when nobody does."},
    {.speaker = VURE, .emotion = 2, .text = "Some worlds get run into the ground by the people who rule them."},
    {.speaker = VURE, .emotion = 2, .text = "Forests gone, cities empty, skies full of smoke."},
    {.speaker = VURE, .emotion = 2, .text = "And the ones in charge just move on to the next place."},
    {.speaker = VURE, .emotion = 2, .text = "It makes me miss my town even more."},
    {.speaker = VURE, .text = "Nobody there would let that happen. Not on their watch."},
    {.speaker = VURE, .emotion = 1, .text = "Oops, I drifted off topic, didn't I? Sorry!", .nextLine = 27},
    {.speaker = VURE, .emotion = 2, .text = "Keeping in touch across universes is hard."},
    {.speaker = VURE, .text = "Not every universe can connect with every other one."},
    {.speaker = VURE, .emotion = 6, .text = "But some people I visit again and again when I pass by."},
    {.speaker = VURE, .emotion = 1, .text = "There's one friend I always stop for."},
    {.speaker = VURE, .emotion = 1, .text = "We watch old films together and laugh at the effects."},
    {.speaker = VURE, .emotion = 1, .text = "And we play tabletop games. I always lose. Every time."},
    {.speaker = VURE, .text = "It's nice to have somewhere to come back to."},
    {.speaker = VURE, .emotion = 1, .text = "* Vure is enjoying the talk, and asks if you have more questions."},
    {.speaker = ON_CALL, .emotion = 1, .optionCount = 2, .options = {"Your grandfather's story?", "Why do you travel?"}, .targets = {29, 42}},
    {.speaker = VURE, .emotion = 6, .text = "Grandpa's story? Oh, that goes way back."},
    {.speaker = VURE, .text = "My ancestors were among the first to travel between universes."},
    {.speaker = VURE, .text = "They built the first ships by hand, in workshops like his."},
    {.speaker = VURE, .text = "The people who followed them called themselves universe travellers."},
    {.speaker = VURE, .text = "And every traveller swore to three commandments."},
    {.speaker = VURE, .text = "One: leave every world as you found it."},
    {.speaker = VURE, .text = "Two: never take a side in a world that isn't yours."},
    {.speaker = VURE, .emotion = 6, .text = "Three: always tell someone where you're going next."},
    {.speaker = VURE, .emotion = 1, .text = "Grandpa made me repeat them every night before bed."},
    {.speaker = VURE, .emotion = 8, .text = "I broke the third one once and he nearly flew after me!"},
    {.speaker = VURE, .emotion = 1, .text = "...So now I tell you where I'm going. Ha."},
    {.speaker = VURE, .text = "* You have learned what it means to be a universe traveller.", .script = RankCall_Stat("g")},
    {.speaker = VURE, .text = "* Your Grounding has increased.", .nextLine = 51},
    {.speaker = VURE, .emotion = 6, .text = "Why do I travel? Well, I'm a researcher, sort of."},
    {.speaker = VURE, .text = "I document other worlds for an archive back home."},
    {.speaker = VURE, .text = "Their histories, their people, how they live."},
    {.speaker = VURE, .emotion = 2, .text = "Some of those worlds are gone now. The archive is all that's left."},
    {.speaker = VURE, .emotion = 1, .text = "I think understanding others is how we stop repeating mistakes."},
    {.speaker = VURE, .text = "And if nobody writes their stories down, they just vanish."},
    {.speaker = VURE, .emotion = 1, .text = "So I write them down. Every single one."},
    {.speaker = VURE, .text = "* You embrace your own passion for exploring the histories of others.", .script = RankCall_Stat("o")},
    {.speaker = VURE, .text = "* Your Optimism has increased."},
    {.speaker = VURE, .text = "Hey, I wonder if I've ever been to your universe."},
    {.speaker = ON_CALL, .optionCount = 2, .options = {"Maybe you have.", "I don't think so."}, .targets = {53, 54}},
    {.speaker = VURE, .emotion = 1, .text = "Ha! I'd remember, I think. Probably.", .nextLine = 55},
    {.speaker = VURE, .emotion = 6, .text = "Then I hope I get to visit someday."},
    {.speaker = VURE, .text = "I don't even know where you're from, actually."},
    {.speaker = ON_CALL, .optionCount = 2, .options = {"That's a secret.", "Earth, in the Milky Way."}, .targets = {57, 58}},
    {.speaker = VURE, .emotion = 1, .text = "A mystery! Fine, I'll respect that.", .nextLine = 59},
    {.speaker = VURE, .emotion = 6, .text = "Oh, I've seen lots of versions of that planet and that galaxy!"},
    {.speaker = VURE, .text = "If I ever find yours, will you show me around?"},
    {.speaker = VURE, .emotion = 1, .text = "And take me somewhere good to eat. That's the important part."},
    {.speaker = ON_CALL, .optionCount = 2, .options = {"Deal.", "I'll plan a surprise."}, .targets = {62, 63}},
    {.speaker = VURE, .emotion = 1, .text = "Yay! It's a deal!", .nextLine = 64},
    {.speaker = VURE, .emotion = 1, .text = "Ooh! I can't wait!"},
    {.speaker = VURE, .text = "Oh, and I've nearly finished my research on our link."},
    {.speaker = VURE, .text = "I'll send it over to you once it's ready."},
    {.speaker = VURE, .emotion = 1, .text = "Talk to you soon. Bye!"},
    {.speaker = OFF_CALL, .text = "* The phone disconnects. Your bond with Vure grows.", .script = RankCall_RankUp()},
    {.speaker = OFF_CALL, .text = "* Your S. LINK with Vure is now RNK 6!"},
    {.speaker = OFF_CALL, .text = "* Support Strikes now can do up to 5 successful hits!", .script = RankCall_SongStop(18)},
};

// Targets and nextLine are zero-based positions in s_rank5, written by hand, so adding or removing
// a page means correcting each number that points past it. With page 10 gone, the join at 27 would
// become 26. The first branch of a choice ends in a nextLine that skips the second, which runs on
// into the join: 9 to 19 then 27, or 20 to 26 then 27. Without the jump on 41, a player who asked
// about the grandfather would run on through 49 and gain "o" on top of "g".
const Conversation s_rank5Call = Conversation_Of(s_rank5, 9, RANK_CALL_ARRAYS);

} // namespace

// Gives out the one record by reference, so no caller has to free it. The record is const and
// can't store how far the player has come. Calling this plays no song and raises no rank: the
// scripts are only data in the pages, a function with its arguments. The record sits in the
// unnamed namespace, so other files reach it through this function.
const Conversation& PhoneCall_Rank5() { return s_rank5Call; }
