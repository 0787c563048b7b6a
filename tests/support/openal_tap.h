// The pass-through of the system OpenAL library (openal_tap.cpp): the product loads it in place of the
// library (SystemAL_SetLibraryNames), and a test reads the blocks the mixer handed on, in order, by count.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// True while the mixer's device thread must see no block played.
typedef int (*OpenALTap_HoldFunction)();

// The loaded tap, reached through the same handle the product's loader gets.
class OpenALTap {
public:
    OpenALTap() = default;
    // The product's loader goes back to the system library's names.
    ~OpenALTap();
    OpenALTap(const OpenALTap&) = delete;
    OpenALTap& operator=(const OpenALTap&) = delete;

    // Loads the tap at `path` and names it to the product's loader; false when it does not load.
    bool Load(const std::string& path);
    // Interleaved stereo 16-bit samples the mixer has handed on so far.
    size_t Samples() const;
    std::vector<int16_t> Copy(size_t from) const;
    // Blocks handed on in another format or rate than 48 kHz 16-bit stereo.
    size_t ForeignBlocks() const;
    // Holds the mixer back while any stream channel the workers have started, playing, has a buffer
    // played out and not yet refilled: the mixer never runs past a worker that was late.
    void HoldWhileStreamsRefill();
    void Release();

private:
    std::string m_path;  // the loader keeps the name, not a copy
    void* m_handle = nullptr;
    size_t (*m_samples)() = nullptr;
    size_t (*m_copy)(int16_t*, size_t, size_t) = nullptr;
    size_t (*m_foreign)() = nullptr;
    void (*m_setHold)(OpenALTap_HoldFunction) = nullptr;
};
