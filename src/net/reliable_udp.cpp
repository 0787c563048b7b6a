// least real: reliable UDP will check CRC-32, packet type and sequence and resend unacknowledged
// packets; until then datagrams pass unchanged and the timers do nothing.
#include "net/reliable_udp.h"

int32_t ReliableUdp_Receive(zySocket*, const uint8_t* bytes, int32_t size, const uint8_t** payload)
{
    *payload = bytes;
    return size;
}

void ReliableUdp_Update() {}
