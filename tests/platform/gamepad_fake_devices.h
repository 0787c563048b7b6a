// Scripted evdev devices behind the gamepad system-call table: each plugged device answers the event
// bits, name, id and axis ranges of its case, and reads the 24-byte input_event records the test writes
// into its non-blocking pipe. A pulled device fails `access`.
#pragma once
#include <linux/input.h>

#include <cstdint>
#include <string>
#include <vector>

struct FakeAxis {
    int32_t code;
    int32_t value, minimum, maximum, fuzz, flat;
};

struct FakeDeviceCase {
    std::string name;
    uint16_t bustype = 3, vendor = 0x045e, product = 0x028e, version = 0x0114;
    std::vector<int32_t> keys = {BTN_A, BTN_B};
    std::vector<FakeAxis> axes = {{ABS_X, 0, -32768, 32767, 16, 0}, {ABS_Y, 0, -32768, 32767, 16, 0}};
    std::vector<int32_t> relative;
    bool failBits = false;
    bool failName = false;
};

class FakeDevices {
public:
    // Puts the fakes in place of the real calls; the destructor restores them and closes every pipe.
    FakeDevices();
    ~FakeDevices();
    FakeDevices(const FakeDevices&) = delete;
    FakeDevices& operator=(const FakeDevices&) = delete;

    void Plug(int32_t slot, const FakeDeviceCase& device);
    void Pull(int32_t slot);
    void Send(int32_t slot, uint16_t type, uint16_t code, int32_t value);
    // Changes the current value EVIOCGABS reports for an axis.
    void SetAxisValue(int32_t slot, int32_t code, int32_t value);

    int32_t opens = 0;       // open calls, failed ones included
    int32_t closes = 0;
    int32_t openNow = 0;     // descriptors handed out and not yet closed

private:
    struct Node {
        bool present = false;
        FakeDeviceCase device;
        int readEnd = -1, writeEnd = -1;
    };
    Node nodes[32];
    std::vector<std::pair<int, int32_t>> descriptors; // descriptor, slot

    static FakeDevices* s_current;
    static int Open(const char* path, int flags);
    static int Close(int fd);
    static int Fcntl(int fd, int command, int argument);
    static ssize_t Read(int fd, void* buffer, size_t size);
    static int Ioctl(int fd, unsigned long request, void* argument);
    static int Access(const char* path, int mode);
    static int32_t SlotOfPath(const char* path);
    Node* NodeOf(int fd);
};
