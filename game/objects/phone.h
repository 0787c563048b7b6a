// The chat phone's conversations beside its step: the hub call of each companion rank, the call
// nobody answers once the story is over, and the rank calls the step opens when one is due.
#pragma once
#include "game/game_code.h"

// Companion ranks that have a hub call and a rank call: 0 to 9.
constexpr int32_t PHONE_RANKS = 10;

// The three-page hub call of the rank, with the phone as self; a rank outside 0 to 9 opens nothing.
void Phone_OpenHubCall(CInstance* phone, CInstance* other, int32_t rank);
// The two pages of the call nobody answers.
void Phone_OpenUnansweredCall(CInstance* phone, CInstance* other);
// The rank call of the rank (0 to 9), with the phone as self; at rank 6 knowsVodi picks the known
// version over the first one.
void Phone_OpenRankCall(CInstance* phone, CInstance* other, int32_t rank, bool knowsVodi);
