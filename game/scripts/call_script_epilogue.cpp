// The script file call_script, branch "epilogue": Vure, alone after the ending, speaks their last
// lines, with one line of narration and three notices of their device. Leaving the pages starts the
// music, changes the picture, stops the music and moves on to the results.
#include "game/scripts/call_script.h"

namespace {

// The song number is used twice, once to start the music and once to stop it. Sharing one constant
// keeps the two pages on the same song.
constexpr double EPILOGUE_SONG = 20, RESULTS_ROOM = 1;

// Four of the twenty pages carry a script, and their order matters. Counted from 0, page 0 starts
// the song, page 17 changes the picture, page 18 stops the song and page 19 changes the room. The
// room change belongs on the last page, since it takes the player away from the call. Where
// arguments are given, argumentCount has to match their number: two for starting the song, one for
// stopping it; the picture change takes none and leaves both out.
const ConversationPage s_pages[] = {
    {.speaker = VURE, .text = "Hello? Is the line still open? I can't tell anymore.",
     .script = {.function = &g_fn_script_play_song, .argumentCount = 2, .arguments = {{nullptr, EPILOGUE_SONG}, {nullptr, 1}}}},
    {.speaker = NARRATION, .text = "* The static thins out. Somewhere far away, a small ship drifts in the quiet."},
    {.speaker = NOTICE, .text = "* DIZOREZI NAVIGATOR: course complete."},
    {.speaker = NOTICE, .text = "* UNI-LINE signal: weak."},
    {.speaker = NOTICE, .text = "* S. LINK: holding."},
    {.speaker = VURE, .emotion = 6, .text = "Holding. It says holding. So maybe you can still hear me."},
    {.speaker = VURE, .emotion = 0, .text = "It's over. The collapse stopped. The navigator got me through, just like you said it would."},
    {.speaker = VURE, .emotion = 2, .text = "I'm somewhere new now. It's quiet here. No hum at all, just quiet."},
    {.speaker = VURE, .emotion = 7, .text = "I don't know if this is a universe, or the space between them. I'm not sure it matters."},
    {.speaker = VURE, .emotion = 4, .text = "The line is fading. I can feel it getting thinner every minute."},
    {.speaker = VURE, .emotion = 5, .text = "I'm sorry. I promised myself I wouldn't cry on this call."},
    {.speaker = VURE, .emotion = 4, .text = "It's just... you were there the whole time. Every jump, every song, every bad dinner."},
    {.speaker = VURE, .emotion = 6, .text = "I never found out who built the door between us. I think I've stopped needing to know."},
    {.speaker = VURE, .emotion = 0, .text = "Whoever it was, they gave me you. That's enough."},
    {.speaker = VURE, .emotion = 2, .text = "If the line goes, please don't be sad for too long. I'll be okay. I'm better at this now."},
    {.speaker = VURE, .emotion = 7, .text = "You taught me that. Well, you and a lot of books from a very strange shop."},
    {.speaker = VURE, .emotion = 0, .text = "I'm going to keep travelling. Slowly, this time. Looking properly."},
    {.speaker = VURE, .emotion = 6, .text = "Oh. Look out the window. There's a light out there. A little circle, with a heart next to it.",
     .script = {.function = &g_fn_script_bg_change}},
    {.speaker = VURE, .emotion = 5, .text = "I found it. After all this time, I actually found it.",
     .script = {.function = &g_fn_script_stop_song, .argumentCount = 1, .arguments = {{nullptr, EPILOGUE_SONG}}}},
    {.speaker = VURE, .emotion = 7, .text = "Thank you for everything. Goodbye, friend. I'll remember every word.",
     .script = {.function = &g_fn_script_room_goto_cutscene, .argumentCount = 1, .arguments = {{nullptr, RESULTS_ROOM}}}},
};

// Both flags are combined because the pages use both features, scripts and emotions. No page
// offers options, so no flag for choices is among them.
const Conversation s_epilogue = Conversation_Of(s_pages, 9, CONVERSATION_SCRIPTS | CONVERSATION_EMOTION);

} // namespace

// The third parameter is unnamed because the epilogue has no variants; it keeps the signature the
// same as that of CallScript_PartNotice, which does use it.
void CallScript_Epilogue(CInstance* phone, CInstance* caller, int32_t)
{
    // Opening the pages is all that happens here. Music, picture and room change are left to the
    // page scripts, so they keep pace with the player's reading.
    Conversation_Open(phone, caller, s_epilogue);
}
