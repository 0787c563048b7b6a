// Scripted evdev devices behind the gamepad system-call table.
#include "gamepad_fake_devices.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/gamepad_syscalls.h"

// Stands in for the kernel's input devices, so that the gamepad code can run without hardware. The
// constructor installs a table of static functions, and these find their object through s_current,
// so one instance can serve at a time. Tests change the slots with Plug, Pull, Send and
// SetAxisValue. Events travel through a real pipe per slot, while Ioctl answers names, ids,
// capabilities and axis values from the scripted case.
FakeDevices* FakeDevices::s_current;

FakeDevices::FakeDevices()
{
    // The table is static because its address is handed over and used after the constructor
    // returns.
    static const GamepadSyscalls table = {Open, Close, Fcntl, Read, Ioctl, Access};
    s_current = this;
    GamepadSyscalls_Set(&table);
}

FakeDevices::~FakeDevices()
{
    // The table is taken out before s_current is cleared, since its functions use that pointer
    // without checking it.
    GamepadSyscalls_Set(nullptr);
    s_current = nullptr;
    for (auto& d : descriptors)
        close(d.first);
    for (Node& n : nodes) {
        if (n.readEnd >= 0)
            close(n.readEnd);
        if (n.writeEnd >= 0)
            close(n.writeEnd);
    }
}

void FakeDevices::Plug(int32_t slot, const FakeDeviceCase& device)
{
    Node& n = nodes[slot];
    // The pipe is made once and kept over later plugs, so events sent but not read before a pull
    // are still there after replugging.
    if (n.readEnd < 0) {
        int ends[2];
        if (pipe(ends) != 0)
            return;
        n.readEnd = ends[0];
        n.writeEnd = ends[1];
    }
    n.present = true;
    n.device = device;
}

// Only the flag changes. Descriptors already open go on working, so a pull shows through Open and
// Access.
void FakeDevices::Pull(int32_t slot) { nodes[slot].present = false; }

// The event goes into the pipe but does not touch the stored axis value, so Ioctl still reports
// the old one. SetAxisValue does the reverse: it changes the stored value without an event, which
// is how a test imitates lost events.
void FakeDevices::Send(int32_t slot, uint16_t type, uint16_t code, int32_t value)
{
    input_event e = {};
    e.type = type;
    e.code = code;
    e.value = value;
    static_assert(sizeof e == 24, "input_event records are 24 bytes");
    ssize_t written = write(nodes[slot].writeEnd, &e, sizeof e);
    (void)written;
}

void FakeDevices::SetAxisValue(int32_t slot, int32_t code, int32_t value)
{
    for (FakeAxis& a : nodes[slot].device.axes)
        if (a.code == code)
            a.value = value;
}

int32_t FakeDevices::SlotOfPath(const char* path)
{
    int32_t slot = -1;
    if (std::sscanf(path, "/dev/input/event%d", &slot) != 1 || slot < 0 || slot >= 32)
        return -1;
    return slot;
}

FakeDevices::Node* FakeDevices::NodeOf(int fd)
{
    for (auto& d : descriptors)
        if (d.first == fd)
            return &nodes[d.second];
    return nullptr;
}

int FakeDevices::Open(const char* path, int flags)
{
    FakeDevices* self = s_current;
    // Failed attempts count too; tests use this to check how often empty slots are tried.
    self->opens++;
    int32_t slot = SlotOfPath(path);
    if (slot < 0 || !self->nodes[slot].present || (flags & O_ACCMODE) != O_RDONLY) {
        errno = ENOENT;
        return -1;
    }
    // A duplicate lets the caller close its descriptor while the slot keeps its own read end for
    // the next open.
    int fd = dup(self->nodes[slot].readEnd);
    if (fd < 0)
        return -1;
    self->descriptors.push_back({fd, slot});
    self->openNow++;
    return fd;
}

int FakeDevices::Close(int fd)
{
    FakeDevices* self = s_current;
    auto it = std::find_if(self->descriptors.begin(), self->descriptors.end(),
                           [fd](const std::pair<int, int32_t>& d) { return d.first == fd; });
    if (it == self->descriptors.end()) {
        errno = EBADF;
        return -1;
    }
    self->descriptors.erase(it);
    self->closes++;
    self->openNow--;
    return close(fd);
}

int FakeDevices::Fcntl(int fd, int command, int argument)
{
    if (!s_current->NodeOf(fd)) {
        errno = EBADF;
        return -1;
    }
    return fcntl(fd, command, argument);
}

ssize_t FakeDevices::Read(int fd, void* buffer, size_t size)
{
    if (!s_current->NodeOf(fd)) {
        errno = EBADF;
        return -1;
    }
    // The slot keeps the write end open, so an empty pipe never reads as end of file: a
    // non-blocking read fails with EAGAIN, and a blocking one waits.
    return read(fd, buffer, size);
}

static void SetBit(void* bits, size_t length, int32_t bit)
{
    // Bits beyond the caller's buffer are dropped. Code 0x130, for example, is 304 and lands in
    // byte 38, bit 0.
    if (bit >= 0 && size_t(bit / 8) < length)
        static_cast<uint8_t*>(bits)[bit / 8] |= uint8_t(1u << (bit % 8));
}

int FakeDevices::Ioctl(int fd, unsigned long request, void* argument)
{
    Node* n = s_current->NodeOf(fd);
    if (!n || _IOC_TYPE(request) != 'E') {
        errno = n ? ENOTTY : EBADF;
        return -1;
    }
    const FakeDeviceCase& d = n->device;
    unsigned nr = _IOC_NR(request);
    size_t length = _IOC_SIZE(request);
    // Request numbers from 0x20 ask for capability bits, with the event type added on. Type 0 asks
    // which types exist, and the others ask for the codes of one type.
    if (nr >= 0x20 && nr < 0x20 + EV_CNT) {
        if (d.failBits) {
            errno = EIO;
            return -1;
        }
        std::memset(argument, 0, length);
        unsigned type = nr - 0x20;
        if (type == 0) {
            SetBit(argument, length, EV_SYN);
            if (!d.keys.empty())
                SetBit(argument, length, EV_KEY);
            if (!d.axes.empty())
                SetBit(argument, length, EV_ABS);
            if (!d.relative.empty())
                SetBit(argument, length, EV_REL);
        } else if (type == EV_KEY) {
            for (int32_t k : d.keys)
                SetBit(argument, length, k);
        } else if (type == EV_ABS) {
            for (const FakeAxis& a : d.axes)
                SetBit(argument, length, a.code);
        } else if (type == EV_REL) {
            for (int32_t r : d.relative)
                SetBit(argument, length, r);
        }
        return int(length);
    }
    // Only the number is compared, because the buffer size is part of the request and differs
    // between callers.
    if (nr == _IOC_NR(EVIOCGNAME(0))) {
        if (d.failName) {
            errno = EIO;
            return -1;
        }
        std::memset(argument, 0, length);
        std::strncpy(static_cast<char*>(argument), d.name.c_str(), length - 1);
        return int(std::min(length, d.name.size() + 1));
    }
    if (request == EVIOCGID) {
        input_id id = {d.bustype, d.vendor, d.product, d.version};
        std::memcpy(argument, &id, sizeof id);
        return 0;
    }
    // Axis queries start at 0x40 plus the axis code, so ABS_HAT0X, 0x10, arrives as 0x50. An axis
    // the case does not list fails with EINVAL.
    if (nr >= 0x40 && nr < 0x40 + ABS_CNT) {
        for (const FakeAxis& a : d.axes)
            if (a.code == int32_t(nr - 0x40)) {
                input_absinfo info = {a.value, a.minimum, a.maximum, a.fuzz, a.flat, 0};
                std::memcpy(argument, &info, sizeof info);
                return 0;
            }
        errno = EINVAL;
        return -1;
    }
    errno = ENOTTY;
    return -1;
}

int FakeDevices::Access(const char* path, int)
{
    int32_t slot = SlotOfPath(path);
    if (slot < 0 || !s_current->nodes[slot].present) {
        errno = ENOENT;
        return -1;
    }
    return 0;
}
