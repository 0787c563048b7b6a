// Gamepads over scripted devices: the fakes in place of /dev/input, the started devices, the steps, and
// the "gamepad discovered" and "gamepad lost" events they posted.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "data/ds_map.h"
#include "data/ds_native.h"
#include "gamepad_fake_devices.h"
#include "data/async_post.h"
#include "net/net_setup.h"
#include "data/http_req_context.h"
#include "platform/gamepad.h"
#include "platform/gamepad_database.h"
#include "support/script_values.h"

class GamepadTest : public ::testing::Test {
protected:
    FakeDevices fakes;
    const GamepadMapping* databaseFront = nullptr;

    void SetUp() override
    {
        AsyncQueue_FreeAll();
        databaseFront = GamepadMapping_DatabaseFront();
    }
    void TearDown() override
    {
        Gamepad_Shutdown();
        EXPECT_EQ(fakes.openNow, 0) << "every descriptor is closed at shutdown";
        GamepadMapping_DropDatabaseUntil(databaseFront);
        AsyncQueue_FreeAll();
    }

    // Standard output and console lines of f.
    template <typename F>
    static std::string Printed(F f)
    {
        testing::internal::CaptureStdout();
        f();
        return testing::internal::GetCapturedStdout();
    }
    std::string Start()
    {
        return Printed([] { Gamepad_InitDevices(); });
    }
    static std::string Step(int32_t steps = 1)
    {
        return Printed([steps] {
            for (int32_t i = 0; i < steps; i++)
                Gamepad_UpdateDevices();
        });
    }
    // Steps until the pad connects; the number of steps taken, or -1 after 64.
    static int32_t StepUntilConnected(int32_t pad)
    {
        for (int32_t i = 1; i <= 64; i++) {
            Step();
            if (Gamepad_At(pad)->connected)
                return i;
        }
        return -1;
    }

    // Event 75 posts since the last call, as (event_type, pad_index), oldest first; the queue is emptied.
    static std::vector<std::pair<std::string, int32_t>> Posted()
    {
        std::vector<std::pair<std::string, int32_t>> posted;
        {
            HttpMutexGuard lock;
            for (HTTP_REQ_CONTEXT* c = g_HttpRequestList; c; c = c->next) {
                if (c->onComplete != AsyncEventPost_Complete)
                    continue;
                const AsyncEventPost* post = static_cast<const AsyncEventPost*>(c->userData);
                CDS_Map* map = DsMap_Get(post->map);
                if (post->eventNumber != ASYNC_EVENT_SYSTEM || !map)
                    continue;
                RValue typeKey = V_String("event_type"), padKey = V_String("pad_index");
                DsMapEntry* type = map->Find(&typeKey);
                DsMapEntry* pad = map->Find(&padKey);
                posted.push_back({type ? V_Text(type->value) : "?", pad ? int32_t(pad->value.real) : -99});
                RValue_Release(&typeKey);
                RValue_Release(&padKey);
            }
        }
        AsyncQueue_FreeAll();
        return posted;
    }
};
