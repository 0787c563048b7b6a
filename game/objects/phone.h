// The chat phone's conversations beside its step: the hub call of each companion rank and the call
// nobody answers once the story is over. The rank calls the step opens are in oPhone_rank_calls.h.
#pragma once
#include "game/game_code.h"

// Companion ranks that have a hub call and a rank call: 0 to 9.
constexpr int32_t PHONE_RANKS = 10;

// The three-page hub call of the rank, with the phone as self; a rank outside 0 to 9 opens nothing.
void Phone_OpenHubCall(CInstance* phone, CInstance* other, int32_t rank);
// The two pages of the call nobody answers.
void Phone_OpenUnansweredCall(CInstance* phone, CInstance* other);
