// The push-notification queue's pass, run first by every asynchronous request pass.
#pragma once

void PushQ_Process();
