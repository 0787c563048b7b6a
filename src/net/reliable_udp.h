// Reliable UDP over datagram sockets: receiving, and the per-pass resend timers.
#pragma once
#include <cstdint>

class zySocket;

// The payload of a received datagram; its size, or -1 when nothing is to be delivered.
int32_t ReliableUdp_Receive(zySocket* socket, const uint8_t* bytes, int32_t size, const uint8_t** payload);
void ReliableUdp_Update();
