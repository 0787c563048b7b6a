// The socket tests' fixture: builtin calls with plain arguments, passes of the network and request
// lists until a condition holds (5 s against hangs), and the network maps the handlers saw.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "support/async_fixture.h"
#include "data/buffer.h"
#include "net/network_builtins.h"
#include "net/socket_table.h"
#include "net/net_setup.h"
#include "net/zy_server.h"
#include "net/zy_socket.h"
#include "runner/command_line.h"
#include "support/builtin_calls.h"
#include "support/net_peer.h"
#include "support/script_values.h"

using NetBuiltin = void (*)(RValue&, CInstance*, CInstance*, int, RValue*);

// An argument: a number or a text.
struct NetArg {
    NetArg(double number) : value(V_Real(number)) {}
    NetArg(int number) : value(V_Real(number)) {}
    NetArg(const char* text) : value(V_String(text)) {}
    RValue value;
};

class NetFixture : public AsyncFixture {
protected:
    void SetUp() override
    {
        AsyncFixture::SetUp();
        Network_ResetTable();
        g_NetworkConfig = NetworkConfig{50000, false, 5000, false};
        g_LaunchOptions.networkDebug = false;
        // Each data map's buffer, read while its event runs.
        s_payloads.clear();
        s_during = [] {
            const SeenEvent& seen = s_seen.back();
            auto type = seen.entries.find("type");
            auto buffer = seen.entries.find("buffer");
            if (seen.number != 68 || type == seen.entries.end() || type->second != "3" ||
                buffer == seen.entries.end())
                return;
            IBuffer* object = Buffer_Get(std::stoi(buffer->second));
            s_payloads.push_back(object ? std::string(reinterpret_cast<char*>(object->m_data), size_t(object->m_size))
                                        : std::string("<no buffer>"));
            s_bufferIds.push_back(std::stoi(buffer->second));
        };
        s_bufferIds.clear();
    }
    void TearDown() override
    {
        Network_Shutdown();
        g_LaunchOptions.networkDebug = false;
        AsyncFixture::TearDown();
    }

    static RValue CallValue(NetBuiltin builtin, std::initializer_list<NetArg> args)
    {
        std::vector<RValue> values;
        for (const NetArg& arg : args)
            values.push_back(arg.value);
        return Builtin_CallFunction(builtin, std::move(values));
    }
    static double Call(NetBuiltin builtin, std::initializer_list<NetArg> args)
    {
        RValue result = CallValue(builtin, args);
        double number = result.real;
        RValue_Release(&result);
        return number;
    }
    // The runtime error a call raises, or "<none>".
    static std::string CallRaised(NetBuiltin builtin, std::initializer_list<NetArg> args)
    {
        return Raised([&] { Call(builtin, args); });
    }

    // Network pass and request pass until done() holds, at most 20,000 of them with a 0.3 ms pause after
    // each (6 s at least; a busy machine, whose passes come slower, gets longer).
    static bool Pump(const std::function<bool()>& done)
    {
        for (int pass = 0; pass < 20000; pass++) {
            if (done())
                return true;
            Pass();
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        return done();
    }
    static void Pass()
    {
        Network_ProcessSockets();
        Async_ProcessRequests();
    }
    // A few passes for what must not happen.
    static void Settle(int passes = 20)
    {
        for (int i = 0; i < passes; i++) {
            Pass();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    static std::vector<MapEntries> Maps(const char* type)
    {
        std::vector<MapEntries> maps;
        for (const SeenEvent& seen : s_seen) {
            auto found = seen.entries.find("type");
            if (seen.number == 68 && found != seen.entries.end() && found->second == type)
                maps.push_back(seen.entries);
        }
        return maps;
    }
    static bool HasMaps(const char* type, size_t count = 1) { return Maps(type).size() >= count; }

    // Reads from the peer while passes run, until count bytes or 5 s.
    static std::string PumpRead(NetPeer& peer, size_t count)
    {
        std::string bytes;
        Pump([&] {
            bytes += peer.Read(count - bytes.size(), 1);
            return bytes.size() >= count;
        });
        return bytes;
    }

    static int32_t ServerPort(int32_t slot) { return g_SocketSlots[slot].server->ownSocket->port; }

    static int32_t NewBuffer(const std::string& bytes)
    {
        int32_t id = Buffer_New(int32_t(bytes.size()), BUFFER_FIXED, 1);
        memcpy(Buffer_Get(id)->m_data, bytes.data(), bytes.size());
        return id;
    }

    static inline std::vector<std::string> s_payloads;
    static inline std::vector<int32_t> s_bufferIds;
};

inline std::string Payload(size_t size, int seed = 0)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; i++)
        bytes[i] = char((i * 7 + size_t(seed)) & 0xFF);
    return bytes;
}
