// oPhone's call at companion rank 1: Vure asks about books and learns that the player reaches them
// through a video game.
#include "game/objects/oPhone_rank_calls.h"
#include "game/scripts/story_names.h"

namespace {

// Books, then what the player has been doing; the game's purpose (page 20's first option) or the other
// game and its hero (the second, which sets knows_vodi); the goodbye and the rank from page 47.
const ConversationPage s_rank1[] = {
    {.speaker = OFF_CALL, .text = "* You ring Vure.", .script = RankCall_Song(18, 1)},
    {.speaker = VURE, .emotion = 1, .text = "Oh! H-hi! You called! I wasn't, um, expecting that. Hi!"},
    {.speaker = VURE, .text = "So, have you read any good books lately?"},
    {.speaker = VURE, .emotion = 6, .text = "Out here, books are how I pass the time. Space is very empty between stops."},
    {.speaker = ON_CALL, .emotion = 6, .optionCount = 2, .options = {"I love reading!", "Reading isn't for me."}, .targets = {5, 7}},
    {.speaker = VURE, .emotion = 1, .text = "Me too! A good book makes the long jumps on my journey feel short."},
    {.speaker = ON_CALL, .emotion = 1, .text = "* Vure seems glad to share something with you.", .nextLine = 8},
    {.speaker = VURE, .emotion = 7, .text = "Aw, come on! Reading is fun, I promise. You just need the right book."},
    {.speaker = VURE, .text = "Anyway! I want to hear about you for once."},
    {.speaker = VURE, .emotion = 6, .text = "What have you been up to since we last talked?"},
    {.speaker = ON_CALL, .emotion = 6, .optionCount = 2, .options = {"Fighting enemies.", "Levelling up."}, .targets = {11, 11}},
    {.speaker = VURE, .text = "Wait. Enemies, levels... Are you inside a video game right now?"},
    {.speaker = ON_CALL, .text = "* Vure had no idea you were talking to them through a game."},
    {.speaker = ON_CALL, .text = "* You explain the ship, the waves of enemies and the phone on your screen."},
    {.speaker = ON_CALL, .text = "* Your Grounding has increased.", .script = RankCall_Stat("g")},
    {.speaker = VURE, .text = "..."},
    {.speaker = VURE, .emotion = 8, .text = "WHAT?! I'm a phone contact in somebody's GAME?!"},
    {.speaker = VURE, .emotion = 7, .text = "That is so strange. I don't feel like a game character."},
    {.speaker = VURE, .text = "I'm a real person, you know. I eat breakfast and everything."},
    {.speaker = VURE, .text = "Maybe your program is reaching into other universes without anyone knowing."},
    {.speaker = ON_CALL, .optionCount = 2, .options = {"That's really odd.", "It's like " STORY_OTHER_GAME "!"}, .targets = {21, 31}},
    {.speaker = VURE, .text = "Right? Odd is the word for it."},
    {.speaker = VURE, .text = "So if this is a game, then it has to be about something..."},
    {.speaker = VURE, .text = "And since I'm in it, maybe the goal has something to do with me being here."},
    {.speaker = VURE, .emotion = 7, .text = "That's weird to think about. Really weird."},
    {.speaker = VURE, .emotion = 6, .text = "I know a lot about universes, dimensions and worldlines."},
    {.speaker = VURE, .text = "But I have never heard of anything like this."},
    {.speaker = VURE, .emotion = 1, .text = "Still, I'm sure we'll work it out together."},
    {.speaker = ON_CALL, .emotion = 1, .optionCount = 2, .options = {"I'm sure we will.", "I'm not so sure."}, .targets = {29, 30}},
    {.speaker = VURE, .emotion = 1, .text = "That's the spirit!", .nextLine = 44},
    {.speaker = VURE, .emotion = 7, .text = "Wow, gloomy! Cheer up a little, would you?", .nextLine = 44},
    {.speaker = VURE, .emotion = 6, .text = STORY_OTHER_GAME "? I've never heard of it. What is it?"},
    {.speaker = ON_CALL, .emotion = 6, .text = "* You explain " STORY_OTHER_GAME ", where a program helps its hero " STORY_OTHER_GAME_HERO " grow.", .script = RankCall_Flag("knows_vodi")},
    {.speaker = ON_CALL, .emotion = 6, .text = "* Your Adamant has increased.", .script = RankCall_Stat("a")},
    {.speaker = VURE, .text = "So " STORY_OTHER_GAME_HERO " got stronger through a program like yours?"},
    {.speaker = VURE, .text = "Then maybe " STORY_OTHER_GAME_HERO " was real too, somewhere out there."},
    {.speaker = VURE, .text = "That's an odd coincidence, if it is one."},
    {.speaker = ON_CALL, .optionCount = 2, .options = {"Are you even real?", "I'm glad we're connected."}, .targets = {38, 40}},
    {.speaker = VURE, .emotion = 3, .text = "Hey! Of course I am!"},
    {.speaker = VURE, .emotion = 9, .text = "I'm real. Really, truly real. Don't forget that!", .nextLine = 44},
    {.speaker = VURE, .emotion = 13, .text = "Oh... That's, um. That's really sweet of you."},
    {.speaker = VURE, .emotion = 13, .text = "Thank you. I'm glad too."},
    {.speaker = ON_CALL, .emotion = 13, .text = "* Vure's cheeks have turned a little pink."},
    {.speaker = ON_CALL, .emotion = 13, .text = "* Your optimism has increased.", .script = RankCall_Stat("o")},
    {.speaker = VURE, .text = "I have to go now, but let's talk again soon, okay?"},
    {.speaker = VURE, .emotion = 1, .text = "Bye for now!"},
    {.speaker = OFF_CALL, .text = "* Vure hangs up."},
    {.speaker = OFF_CALL, .text = "* You feel your bond with Vure growing.", .script = RankCall_RankUp()},
    {.speaker = OFF_CALL, .text = "* Your S. LINK with Vure is now RNK 2!"},
    {.speaker = OFF_CALL, .text = "* Your Autofire now does an additional 50% damage!", .script = RankCall_SongStop(18)},
};

// The stat scripts sit on different paths, so the answers decide what the player gains. Page 14
// raises "g" for everyone, because both answers on page 4 meet again at 8 and both on page 10 lead
// to 11. Page 33 raises "a" only after the second answer on page 20, and page 43 raises "o" only
// if the second answer on page 37 follows. Choosing 31 and then 40 therefore collects all three,
// while choosing 21 collects "g" alone. Moving one of these scripts to another page changes who
// receives it.
const Conversation s_rank1Call = Conversation_Of(s_rank1, 9, RANK_CALL_ARRAYS);

} // namespace

// PhoneCall_RankRecord hands this record out for rank 1. One of its answers reaches well beyond
// this call: page 32's script names "knows_vodi", the variable PhoneCall_Rank reads on oGame when
// it opens the call of rank 6. The two names have to stay in step, or the later call would no
// longer reflect the choice made here. Pages 29, 30 and 39 each jump to 44 so that all branches
// pass through the rank script on page 47 and the song stop on page 49. A new branch has to rejoin
// at or before page 47 as well, or the link would not rise.
const Conversation& PhoneCall_Rank1() { return s_rank1Call; }
