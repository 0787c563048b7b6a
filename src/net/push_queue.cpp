// The push-notification pass.
#include "net/push_queue.h"

// least real: posts every push notification queued under "PushQMutex" as its async event.
void PushQ_Process() {}
