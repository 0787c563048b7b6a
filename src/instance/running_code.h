// What running code (the interpreter and compiled game code) reaches in instances: variables by id and
// target, with-blocks, method values and the events run by hand.
#pragma once

#include "instance/event_builtins.h"
#include "instance/method_call.h"
#include "instance/variable_access.h"
#include "instance/with_iterator.h"
