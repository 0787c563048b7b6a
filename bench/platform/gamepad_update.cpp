// Gamepad_UpdateDevices with one pad and 31 free slots against the system calls of such a step made
// bare: 32 `access`, one failed open and one empty read, all through the same scripted devices.
#include <errno.h>
#include <fcntl.h>
#include <linux/input.h>
#include <unistd.h>

#include <cstring>

#include <benchmark/benchmark.h>

#include "platform/gamepad.h"
#include "platform/gamepad_syscalls.h"
#include "ratio_reporter.h"

namespace {

// Replaces the gamepad code's system calls with a table of fakes that present one evdev pad, then
// times the update against the same kinds of call made directly through that table. Both
// benchmarks begin with Bench_StartPads, which does its work once and leaves the pad connected.
// From then on opens fail and reads go to an empty pipe, so each step finds nothing new.
const char PAD_PATH[] = "/dev/input/event0";
int s_padRead = -1; // an empty non-blocking pipe: the pad with nothing to report
// Set by the first successful open and not cleared, so later opens of the pad's path fail too.
bool s_padOpen = false;

int Fake_Open(const char* path, int)
{
    if (!s_padOpen && std::strcmp(path, PAD_PATH) == 0) {
        s_padOpen = true;
        return s_padRead;
    }
    errno = ENOENT;
    return -1;
}

// Leaves the pipe open, as both benchmarks go on reading from it.
int Fake_Close(int) { return 0; }
// Passed to the kernel, so a flag such as O_NONBLOCK set through it really applies to the pipe.
int Fake_Fcntl(int fd, int command, int argument) { return fcntl(fd, command, argument); }
ssize_t Fake_Read(int fd, void* buffer, size_t size) { return read(fd, buffer, size); }

// Bits are numbered from the lowest bit of byte 0: BTN_A, 304, is bit 0 of byte 38. Bits past the
// caller's buffer are dropped.
void SetBit(void* bits, size_t length, int bit)
{
    if (size_t(bit / 8) < length)
        static_cast<uint8_t*>(bits)[bit / 8] |= uint8_t(1u << (bit % 8));
}

int Fake_Ioctl(int, unsigned long request, void* argument)
{
    unsigned nr = _IOC_NR(request);
    size_t length = _IOC_SIZE(request);
    // EVIOCGBIT carries the event type in its request number. Type 0 asks which types exist; the
    // others ask for the codes of one type. The buffer is cleared first so that unset codes read
    // as 0.
    if (nr >= 0x20 && nr < 0x20 + EV_CNT) {
        std::memset(argument, 0, length);
        unsigned type = nr - 0x20;
        if (type == 0) {
            SetBit(argument, length, EV_KEY);
            SetBit(argument, length, EV_ABS);
        } else if (type == EV_KEY) {
            for (int key : {BTN_A, BTN_B, BTN_X, BTN_Y, BTN_START})
                SetBit(argument, length, key);
        } else if (type == EV_ABS) {
            for (int axis : {ABS_X, ABS_Y, ABS_RX, ABS_RY, ABS_HAT0X, ABS_HAT0Y})
                SetBit(argument, length, axis);
        }
        return int(length);
    }
    // Compared by number alone, because the full request also encodes the caller's buffer size.
    // The 10 returned is nine characters and the terminator.
    if (nr == _IOC_NR(EVIOCGNAME(0))) {
        std::strncpy(static_cast<char*>(argument), "Bench Pad", length);
        return 10;
    }
    if (request == EVIOCGID) {
        input_id id = {3, 0x045e, 0x028e, 0x0114};
        std::memcpy(argument, &id, sizeof id);
        return 0;
    }
    if (nr >= 0x40 && nr < 0x40 + ABS_CNT) {
        input_absinfo info = {0, -32768, 32767, 16, 128, 0};
        std::memcpy(argument, &info, sizeof info);
        return 0;
    }
    errno = ENOTTY;
    return -1;
}

int Fake_Access(const char* path, int)
{
    if (std::strcmp(path, PAD_PATH) == 0)
        return 0;
    errno = ENOENT;
    return -1;
}

const GamepadSyscalls FAKE_SYSCALLS = {Fake_Open, Fake_Close, Fake_Fcntl, Fake_Read, Fake_Ioctl, Fake_Access};

void Bench_StartPads()
{
    if (s_padRead >= 0)
        return;
    int ends[2];
    if (pipe(ends) != 0)
        return;
    // The write end stays open, since an empty pipe without a writer reads as end of file instead
    // of having no data yet.
    s_padRead = ends[0];
    // Installed before the device code starts, so its first scan already sees the fakes.
    GamepadSyscalls_Set(&FAKE_SYSCALLS);
    Gamepad_InitDevices();
    Gamepad_UpdateDevices(); // connects the pad
}

void BM_BareStepSyscalls(benchmark::State& state)
{
    Bench_StartPads();
    const GamepadSyscalls& sys = GamepadSyscalls_Get();
    char path[32] = "/dev/input/event0";
    input_event events[32];
    for (auto _ : state) {
        for (int k = 0; k < 32; k++) {
            // Index 16 is the digit after "event", so the path changes without any formatting
            // being timed.
            path[16] = char('0' + k % 10);
            benchmark::DoNotOptimize(sys.accessFile(path, F_OK));
        }
        benchmark::DoNotOptimize(sys.openFile("/dev/input/event7", O_RDONLY));
        benchmark::DoNotOptimize(sys.readFile(s_padRead, events, sizeof events));
    }
}
BENCHMARK(BM_BareStepSyscalls);

void BM_GamepadUpdateDevices(benchmark::State& state)
{
    Bench_StartPads();
    for (auto _ : state)
        Gamepad_UpdateDevices();
    benchmark::DoNotOptimize(Gamepad_At(0)->connected);
}
BENCHMARK(BM_GamepadUpdateDevices);

} // namespace

int main(int argc, char** argv)
{
    const RatioTarget targets[] = {
        {"BM_GamepadUpdateDevices", "BM_BareStepSyscalls", 1.5},
    };
    return Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
}
