// The companion's rank calls: one conversation per companion rank 0 to 9 (two at rank 6), each a
// constant record opened with the conversation builder as the phone answers a due call.
#pragma once
#include "game/scripts/conversation.h"

// Answers the due call of the rank: opens that rank's conversation from the phone and then sets
// dialogue_part of oGame to 0, as the phone's call branch does for each rank. At rank 6 knows_vodi of
// oGame picks the conversation (0 the first, anything else the known). The caller has matched
// vure_rank to the whole rank; a rank without a call opens nothing and changes nothing.
void PhoneCall_Rank(CInstance* phone, int32_t rank);
// The record of the rank's call (0 to 9; at rank 6 the known version when knowsOtherProgram), or null
// for a rank without a call: for a caller that has already read knows_vodi.
const Conversation* PhoneCall_RankRecord(int32_t rank, bool knowsOtherProgram);

// The records' speakers and page scripts.
constexpr int32_t ON_CALL = OBJECT_oN;
constexpr int32_t OFF_CALL = OBJECT_oN_NK;
constexpr uint32_t RANK_CALL_ARRAYS = CONVERSATION_TYPES | CONVERSATION_NEXT_LINE | CONVERSATION_SCRIPTS | CONVERSATION_EMOTION;

constexpr ConversationScript RankCall_Song(double song, double loop)
{
    return ConversationScript{&g_fn_script_play_song, 2, {{nullptr, song}, {nullptr, loop}}};
}
constexpr ConversationScript RankCall_SongStop(double song)
{
    return ConversationScript{&g_fn_script_stop_song, 1, {{nullptr, song}}};
}
constexpr ConversationScript RankCall_RankUp() { return ConversationScript{&g_fn_script_vure_rank_up, 0, {}}; }
// letter: "g", "a", "t" or "o".
constexpr ConversationScript RankCall_Stat(const char* letter)
{
    return ConversationScript{&g_fn_script_increment_stat, 1, {{letter, 0}}};
}
// A story flag of oGame set to 1.
constexpr ConversationScript RankCall_Flag(const char* name)
{
    return ConversationScript{&g_fn_script_change_variable, 3, {{nullptr, OBJECT_oGame}, {name, 0}, {nullptr, 1}}};
}
constexpr ConversationScript RankCall_Achievements()
{
    return ConversationScript{&g_fn_script_check_achievement, 0, {}};
}
constexpr ConversationScript RankCall_Cutscene(double room)
{
    return ConversationScript{&g_fn_script_room_goto_cutscene, 1, {{nullptr, room}}};
}

// Each rank's record, for the answer above.
const Conversation& PhoneCall_Rank0();
const Conversation& PhoneCall_Rank1();
const Conversation& PhoneCall_Rank2();
const Conversation& PhoneCall_Rank3();
const Conversation& PhoneCall_Rank4();
const Conversation& PhoneCall_Rank5();
// knowsOtherProgram: knows_vodi of oGame is not 0.
const Conversation& PhoneCall_Rank6(bool knowsOtherProgram);
const Conversation& PhoneCall_Rank7();
const Conversation& PhoneCall_Rank8();
const Conversation& PhoneCall_Rank9();
