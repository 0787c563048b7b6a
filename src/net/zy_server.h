// zyServer: a listening TCP or receiving UDP server with its client table, greeting and message hand-off.
#pragma once
#include <cstddef>
#include <cstdint>

class zySocket;

constexpr int32_t SERVER_TABLE_SIZE = 1024;
constexpr int32_t SERVER_MAX_CLIENTS = 1014;
constexpr int32_t DEBUGGER_BUFFER_SIZE = 131072;

class zyServer {
public:
    explicit zyServer(bool raw);
    ~zyServer();
    zyServer(const zyServer&) = delete;
    zyServer& operator=(const zyServer&) = delete;
    // Through the memory manager.
    static void* operator new(size_t size);
    static void operator delete(void* block);

    // 0, or a negative result when the socket cannot be made, bound or put to listening.
    int32_t Init(int32_t kind, int32_t port, int32_t maxClients, bool debugger);
    void SetId(int32_t slot);
    bool RemoveClient(zySocket* client);
    bool HasClient(const zySocket* client) const;
    void Process();
    void ProcessStream();
    void ProcessDatagram();
    void HandleClientMessage(zySocket* client, const uint8_t* bytes, int32_t size);

    zySocket* ownSocket = nullptr;
    zySocket** clients = nullptr;  // SERVER_TABLE_SIZE entries; the own socket first
    int32_t tableEnd = 0;          // one past the highest entry ever used
    uint8_t* receiveBuffer = nullptr;
    int32_t receiveSize = 65536;
    int32_t id = -1;
    bool raw = false;
    bool debugger = false;
    int32_t kind = 0;
    int32_t maxClients = SERVER_MAX_CLIENTS;
    int32_t clientCount = 0;

private:
    bool AddClient(zySocket* client);
    void Accept();
    void Refuse(zySocket* client);
    void DropClient(zySocket* client);
    void ClientGone(zySocket* client);
};
