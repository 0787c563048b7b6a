// The companion's rank calls: one conversation per companion rank 0 to 9 (two at rank 6), each a
// constant record opened with the conversation builder as the phone answers a due call.
#pragma once
#include "game/scripts/conversation.h"

// Answers the due call of the rank: opens that rank's conversation from the phone and then sets
// dialogue_part of oGame to 0, as the phone's call branch does for each rank. At rank 6 knows_vodi of
// oGame picks the conversation (0 the first, anything else the known). The caller has matched
// vure_rank to the whole rank; a rank without a call opens nothing and changes nothing.
void PhoneCall_Rank(CInstance* phone, int32_t rank);

// Each rank's record, for the answer above.
const Conversation& PhoneCall_Rank0();
