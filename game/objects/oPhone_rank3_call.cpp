// oPhone's call at companion rank 3: Vure's research stalls, the player talks them into a break, and
// they pick a pastime together.
#include "game/objects/oPhone_rank_calls.h"
#include "game/scripts/story_names.h"

namespace {

// The greeting, the stalled research and the break; page 28 picks the show (29), the game (39) or the
// music (49), all joining at 61. Page 71 lies past the short arrays and takes their defaults; the two
// records after it are speaker entries only, never read.
const ConversationPage s_rank3[] = {
    {.speaker = VURE, .text = "*kzzt* ...There we go. Good morning!", .script = RankCall_Song(18, 1)},
    {.speaker = ON_CALL, .optionCount = 3, .options = {"Good morning!", "Good afternoon!", "Good night!"}, .targets = {4, 4, 2}},
    {.speaker = VURE, .emotion = 8, .text = "Wait, good NIGHT? You're not hanging up already, are you?!"},
    {.speaker = VURE, .emotion = 7, .text = "Oh. It's night where you are. Right. Time zones across universes. Sorry."},
    {.speaker = VURE, .text = "So, I've been doing research since we last talked."},
    {.speaker = VURE, .text = "About us. About how you can talk to me through a video game."},
    {.speaker = VURE, .emotion = 7, .text = "Yep. That."},
    {.speaker = ON_CALL, .optionCount = 2, .options = {"What have you found?", "How is it going?"}, .targets = {8, 9}},
    {.speaker = VURE, .text = "Found? Um... hardly anything, honestly.", .nextLine = 10, .script = RankCall_Song(1, 1)},
    {.speaker = VURE, .emotion = 7, .text = "Not great, if I'm honest.", .script = RankCall_Song(1, 1)},
    {.speaker = VURE, .emotion = 7, .text = "Every lead I follow ends in a dead end."},
    {.speaker = VURE, .emotion = 2, .text = "I went through the logs of every universe traveller before me."},
    {.speaker = VURE, .emotion = 2, .text = "Not one of them ever mentions anything like this."},
    {.speaker = VURE, .emotion = 2, .text = "Sometimes I wonder if I can solve it at all."},
    {.speaker = VURE, .emotion = 2, .text = "I just sit and stare at my terminal for hours."},
    {.speaker = VURE, .emotion = 2, .text = "Then I look up and the whole day is gone."},
    {.speaker = VURE, .emotion = 2, .text = "So much wasted time. I keep going in circles."},
    {.speaker = VURE, .emotion = 2, .text = "I wish I could just focus better."},
    {.speaker = ON_CALL, .emotion = 2, .optionCount = 2, .options = {"Maybe take a break?", "Rest helps you focus."}, .targets = {19, 19}},
    {.speaker = VURE, .text = "Yeah... you're probably right."},
    {.speaker = VURE, .text = "It's easy to lose sight of things when you're buried in them."},
    {.speaker = VURE, .emotion = 2, .text = "I just wish I could work through it all faster."},
    {.speaker = ON_CALL, .emotion = 2, .text = "* Vure sounds worn thin. They are burning out."},
    {.speaker = ON_CALL, .emotion = 2, .text = "* You feel you can say something to put them at ease."},
    {.speaker = ON_CALL, .emotion = 2, .optionCount = 2, .options = {"Stop for now.", "Don't overdo it."}, .targets = {25, 25}},
    {.speaker = VURE, .text = "...Okay. Okay, I'll take a break."},
    {.speaker = VURE, .text = "The research will still be there afterwards, right?"},
    {.speaker = ON_CALL, .text = "* You think of something Vure might enjoy doing instead.", .script = RankCall_Song(18, 1)},
    {.speaker = ON_CALL, .optionCount = 3, .options = {"Watch your favourite show.", "Play a video game.", "Listen to some music."}, .targets = {29, 39, 49}},
    {.speaker = VURE, .emotion = 6, .text = "My favourite show? Oh! " STORY_VURE_SHOW "!"},
    {.speaker = VURE, .text = "It's an anime series. I never finished it."},
    {.speaker = VURE, .text = "It follows a crew of lighthouse keepers who guide ships between stars."},
    {.speaker = VURE, .text = "The music, the slow evenings on the towers... it's so cozy."},
    {.speaker = VURE, .text = "I stopped right before the last few episodes."},
    {.speaker = VURE, .emotion = 1, .text = "I was SO close to the end, too."},
    {.speaker = VURE, .text = "Then I met you, and the research took over."},
    {.speaker = VURE, .text = "I haven't watched a single episode since."},
    {.speaker = ON_CALL, .optionCount = 1, .options = {"You should finish it!"}, .targets = {38}},
    {.speaker = VURE, .emotion = 1, .text = "I will! I'll watch it on the way to fetch supplies next door.", .nextLine = 61},
    {.speaker = VURE, .emotion = 6, .text = "A game? Oh, there's " STORY_VURE_GAME "!"},
    {.speaker = VURE, .text = "It's from another universe. You deliver packages across a ruined world."},
    {.speaker = VURE, .text = "It sounds boring, but walking those empty roads is weirdly calming."},
    {.speaker = VURE, .text = "I never got to the end of it, though."},
    {.speaker = VURE, .text = "I haven't touched it since the research started."},
    {.speaker = ON_CALL, .optionCount = 1, .options = {"How close are you to the end?"}, .targets = {45}},
    {.speaker = VURE, .emotion = 6, .text = "Pretty close, I think! Two or three deliveries left."},
    {.speaker = VURE, .text = "I could play on the way to the next universe over."},
    {.speaker = ON_CALL, .optionCount = 1, .options = {"Sounds like a plan."}, .targets = {48}},
    {.speaker = VURE, .emotion = 1, .text = "It does!", .nextLine = 61},
    {.speaker = VURE, .emotion = 1, .text = "Music? I love that idea!"},
    {.speaker = VURE, .emotion = 6, .text = "I've got a huge playlist of favourites, gathered across universes."},
    {.speaker = VURE, .text = "I kept adding songs and never actually sat down to listen."},
    {.speaker = ON_CALL, .optionCount = 1, .options = {"That's a lot of variety."}, .targets = {53}},
    {.speaker = VURE, .emotion = 1, .text = "Right? Every universe has its own sound."},
    {.speaker = VURE, .emotion = 1, .text = "Okay, shuffle mode. Here goes!", .script = RankCall_Song(23, 0)},
    {.speaker = ON_CALL, .emotion = 1, .text = "* Music starts playing in the background.", .script = RankCall_Flag("faux_real")},
    {.speaker = VURE, .emotion = 1, .text = "Oh, this one's from " STORY_VURE_ALBUM "! I'll keep it on for us.", .script = RankCall_Achievements()},
    {.speaker = VURE, .emotion = 1, .text = "Anyway, where was I?"},
    {.speaker = VURE, .text = "The ship flies itself until the next stop. I could nap till then."},
    {.speaker = VURE, .optionCount = 1, .options = {"What a well-planned break."}, .targets = {60}},
    {.speaker = VURE, .emotion = 1, .text = "Isn't it? I'm a natural."},
    {.speaker = VURE, .text = "..."},
    {.speaker = ON_CALL, .emotion = 1, .text = "* Vure seems much more relaxed now."},
    {.speaker = VURE, .emotion = 1, .text = "* Your Therapeutics has improved.", .script = RankCall_Stat("t")},
    {.speaker = VURE, .emotion = 2, .text = "Thanks for understanding. I needed someone to tell me to stop."},
    {.speaker = ON_CALL, .emotion = 1, .text = "I'll take it easy, I promise. Let's talk again soon."},
    {.speaker = ON_CALL, .text = "Bye for now!"},
    {.speaker = OFF_CALL, .text = "* Vure ends the call, sounding content."},
    {.speaker = OFF_CALL, .text = "* Your friendship with Vure grows closer.", .script = RankCall_RankUp()},
    {.speaker = OFF_CALL, .text = "* Your S. LINK with Vure is now RNK 4!"},
    {.speaker = OFF_CALL, .text = "* Purchased abilities now cost 2 less AP!"},
    {.speaker = OFF_CALL, .text = "* You've also been given a R.BONUS of AP as compensation.", .script = RankCall_SongStop(18)},
    {.speaker = OFF_CALL},
    {.speaker = OFF_CALL},
};

// Builds the rank 3 record in a function because, unlike the neighbouring ranks, it needs two
// counts adjusted after Conversation_Of has filled in the rest. The result is returned by value,
// so the const record below can be initialised from it in one step and never has to be modified
// afterwards.
constexpr Conversation Rank3Call()
{
    // The table passed here holds 74 records, indices 0 to 73, which is more than the dialogue
    // uses. The two assignments that follow narrow it down.
    Conversation call = Conversation_Of(s_rank3, 9, RANK_CALL_ARRAYS);
    // Text exists for pages 0 to 71, which makes 72 entries; records 72 and 73 carry a speaker and
    // nothing else. The number is written by hand, so adding or removing a page of dialogue means
    // changing it too, or the last page would be cut off or an empty record would count as a page.
    call.textCount = 72;
    // One less than the text count: the short arrays cover indices 0 to 70, and page 71 is the
    // first beyond them. It has to move together with textCount to keep that gap of one.
    call.shortCount = 71;
    return call;
}
// The greeting and the research each fork briefly before the large choice. On page 1 "Good night!"
// goes to 2 and runs through 3 into 4, where the other two greetings land directly. On page 7 the
// answers lead to 8 or 9, and since page 8 jumps to 10, each path sees only one of them; that is
// why both carry the same script for song 1. Dropping it from one page would leave song 18 playing
// for the players who chose that answer. Page 27 brings song 18 back once the break is agreed.
const Conversation s_rank3Call = Rank3Call();

} // namespace

// PhoneCall_RankRecord hands this record out for rank 3. What the pastimes leave behind differs:
// only the music branch, pages 49 to 60, starts song 23, sets "faux_real" and runs the
// achievements script. The show leaves through page 38 and the game through page 48, both with a
// nextLine of 61, and the music branch simply runs on into 61. The "t" stat on page 63 and the
// rank script on page 68 come after that meeting point, so all three choices earn them. A script
// meant for everyone belongs at 61 or later.
const Conversation& PhoneCall_Rank3() { return s_rank3Call; }
