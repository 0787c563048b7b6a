// The 64-slot socket table, its configuration and the network pass.
#pragma once
#include <cstdint>

class zySocket;
class zyServer;

constexpr int32_t SOCKET_TABLE_SIZE = 64;

struct SocketSlot {
    bool inUse;
    bool acceptedClient;
    zySocket* socket;
    zyServer* server;
};

struct NetworkConfig {
    int32_t connectTimeoutMs;   // key 0
    bool asyncConnect;          // key 1
    int32_t handshakeLimitMs;   // each synchronous handshake read
    bool started;
};

extern SocketSlot g_SocketSlots[SOCKET_TABLE_SIZE];
extern NetworkConfig g_NetworkConfig;

int32_t AllocSocket();
void FreeSocket(int32_t slot);
int32_t FreeSocketByPointer(zySocket* socket);
int32_t FindSocketSlot(const zySocket* socket);
void Network_ResetTable();
void Network_Start();
// Frees every slot in order and restores the configuration's defaults.
void Network_Shutdown();

// The per-step pass over every slot, and its server part alone (run while synchronous reads wait).
void Network_ProcessSockets();
void Network_ProcessServers();

void Network_RegisterFunctions();
