// The real vantrel on the built game, in a scratch bundle with a fresh HOME and the sound library
// writing a wave file: what the end-to-end cases start, and what they read of its run.
#pragma once
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gpu/image.h"
#include "support/process_bundle.h"

inline std::string GameProcess_Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A bundle of `executable` with the built game's files, its sound through the wave writer into
// "out.wav" and the timing wait off.
inline void GameProcess_Prepare(Bundle& bundle, const std::string& assets)
{
    for (const char* name : {"game.unx", "audiogroup1.dat", "audiogroup2.dat"})
        std::filesystem::copy_file(assets + "/" + name, bundle.Asset(name));
    std::ofstream(bundle.File("alsoft.conf"))
        << "[general]\ndrivers = wave\nfrequency = 48000\nchannels = stereo\nsample-type = int16\nhrtf = false\n"
           "output-limiter = false\ndither = false\n[wave]\nfile = "
        << bundle.File("out.wav") << "\n";
    bundle.SetEnv("ALSOFT_CONF", bundle.File("alsoft.conf"));
    bundle.SetEnv("VANTREL_FRAME_WAIT", "0");
}

// The loudest sample of the wave writer's output (48 kHz, stereo, 16 bits, as GameProcess_Prepare
// asks) within its first `seconds`; -1 when the file holds no sound data.
inline int GameProcess_WavePeakWithin(const std::string& path, double seconds)
{
    std::string bytes = GameProcess_Read(path);
    size_t data = bytes.find("data");
    if (data == std::string::npos || data + 8 >= bytes.size())
        return -1;
    size_t end = std::min(bytes.size(), data + 8 + size_t(seconds * 48000) * 4);
    int peak = 0;
    for (size_t at = data + 8; at + 1 < end; at += 2) {
        int sample = int16_t(uint16_t(uint8_t(bytes[at])) | uint16_t(uint8_t(bytes[at + 1]) << 8));
        peak = std::max(peak, sample < 0 ? -sample : sample);
    }
    return peak;
}

// Waits for a started game at most `seconds` (the whole schedule outlasts the bundle's own wait), then
// kills it and fails the test.
inline RunResult GameProcess_Wait(Bundle& bundle, pid_t pid, int seconds)
{
    int status = 0;
    for (int waited = 0; pid > 0 && waitpid(pid, &status, WNOHANG) == 0; waited++) {
        if (waited >= seconds * 20) {
            ADD_FAILURE() << "the game did not end within " << seconds << " s";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return bundle.Wait(pid);
}

// Waits (at most a minute) until the started game's output holds `text`.
inline bool GameProcess_WaitForOutput(const Bundle& bundle, const std::string& text)
{
    for (int wait = 0; wait < 1200; wait++) {
        if (GameProcess_Read(bundle.File("out.txt")).find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// What the run reported that it must not: a runtime error of the game, or a sanitizer's report.
inline std::string GameProcess_Faults(const RunResult& r)
{
    std::string faults;
    for (const char* sign : {"ERROR in\n", "FATAL ERROR", "ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
                             "runtime error:", "SUMMARY: UndefinedBehaviorSanitizer"})
        for (const std::string* text : {&r.out, &r.err})
            if (text->find(sign) != std::string::npos)
                faults += std::string(sign) + "\n";
    return faults;
}

// A window's pixels as read from the X server: width, height and RGB bytes, row by row.
struct GameProcessImage {
    int32_t width = 0, height = 0;
    std::string rgb;
    // The pixels of the rectangle (x, y, w, h) inside the image for which test(r, g, b) holds.
    template <class Test>
    size_t Count(int32_t x, int32_t y, int32_t w, int32_t h, Test test) const
    {
        size_t n = 0;
        for (int32_t row = std::max(y, 0); row < std::min(y + h, height); row++)
            for (int32_t col = std::max(x, 0); col < std::min(x + w, width); col++) {
                const unsigned char* at =
                    reinterpret_cast<const unsigned char*>(rgb.data()) + 3 * (size_t(row) * size_t(width) + size_t(col));
                n += test(int(at[0]), int(at[1]), int(at[2]));
            }
        return n;
    }
    // How many pixels of the rectangle differ from the other image's by more than `tolerance` in a channel.
    size_t Differing(const GameProcessImage& other, int32_t x, int32_t y, int32_t w, int32_t h, int tolerance) const
    {
        if (other.width != width || other.height != height)
            return size_t(std::max(w, 0)) * size_t(std::max(h, 0));
        size_t n = 0;
        for (int32_t row = std::max(y, 0); row < std::min(y + h, height); row++)
            for (int32_t col = std::max(x, 0); col < std::min(x + w, width); col++) {
                size_t at = 3 * (size_t(row) * size_t(width) + size_t(col));
                bool far = false;
                for (int c = 0; c < 3; c++)
                    far = far || std::abs(int(uint8_t(rgb[at + c])) - int(uint8_t(other.rgb[at + c]))) > tolerance;
                n += far;
            }
        return n;
    }
    // How many pixels of the rectangle (x, y, w, h) are within `tolerance` per channel of the same
    // pixels of `pixels`, a harness window read (0xAABBGGRR, row by row, w wide).
    size_t Matching(int32_t x, int32_t y, int32_t w, int32_t h, const std::vector<uint32_t>& pixels, int tolerance) const
    {
        size_t n = 0;
        for (int32_t row = 0; row < h; row++)
            for (int32_t col = 0; col < w; col++) {
                if (x + col >= width || y + row >= height || size_t(row * w + col) >= pixels.size())
                    continue;
                const unsigned char* at = reinterpret_cast<const unsigned char*>(rgb.data()) +
                                          3 * (size_t(y + row) * size_t(width) + size_t(x + col));
                uint32_t p = pixels[size_t(row * w + col)];
                bool near = true;
                for (int c = 0; c < 3; c++)
                    near = near && std::abs(int(at[c]) - int((p >> (8 * c)) & 0xff)) <= tolerance;
                n += near;
            }
        return n;
    }
};

// Reads the window titled `title` through the grab program; an empty image when that failed.
inline GameProcessImage GameProcess_Grab(const char* title, const std::string& file)
{
    GameProcessImage image;
    pid_t child = fork();
    if (child == 0) {
        execl(VANTREL_WINDOW_GRAB, "window_grab", title, file.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return image;
    std::string ppm = GameProcess_Read(file);
    std::istringstream header(ppm);
    std::string magic;
    int maxValue = 0;
    header >> magic >> image.width >> image.height >> maxValue;
    size_t start = size_t(header.tellg()) + 1;
    if (magic != "P6" || maxValue != 255 || ppm.size() < start + 3 * size_t(image.width) * size_t(image.height))
        return GameProcessImage{};
    image.rgb = ppm.substr(start);
    return image;
}

// A PNG the executable wrote of one of its frames (VANTREL_FRAME_SHOTS), as an image; empty when the
// file is missing or unreadable.
inline GameProcessImage GameProcess_ReadShot(const std::string& file)
{
    GameProcessImage image;
    std::string png = GameProcess_Read(file);
    int32_t width = -1, height = -1;
    const uint8_t* texels = png.empty() ? nullptr
                                        : PNG_Decode(reinterpret_cast<const uint8_t*>(png.data()),
                                                     int64_t(png.size()), &width, &height, false);
    if (texels && width > 0 && height > 0) {
        image.width = width;
        image.height = height;
        image.rgb.reserve(size_t(width) * size_t(height) * 3);
        for (size_t i = 0; i < size_t(width) * size_t(height); i++)
            image.rgb.append(reinterpret_cast<const char*>(texels + 4 * i), 3);
    }
    PNG_FreeDecoded();
    return image;
}

// Runs the close-request program for the top-level window titled `title`; its exit status.
inline int GameProcess_Close(const char* title)
{
    pid_t child = fork();
    if (child == 0) {
        execl(VANTREL_CLOSE_REQUEST, "close_request", title, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}
