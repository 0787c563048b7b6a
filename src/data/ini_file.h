// Ini files: "[section]" headers and "key=value" lines parsed into sections of keys, looked up,
// changed, and written back as text.
#pragma once
#include <cstdint>

struct IniKey {
    IniKey* next;
    char* name;  // owned
    char* value; // owned
};

// Names to the newest record of each name (the keys of a section, or the sections), so that a lookup
// costs the same however many records a text brings. Built at the first lookup; dropped when a record
// leaves, and built again when next needed.
struct IniIndex {
    void** slots;    // open addressing; null: not built
    uint32_t mask;   // slot count - 1
    uint32_t count;
};

struct IniSection {
    IniSection* next;
    IniKey* keys; // newest first
    char* name;   // owned
    IniIndex index;
};

// Sections and the keys in each are kept newest first, so a read text is held in reverse and written
// back reversed; duplicates are kept and lookups find the newest. Names compare byte-wise.
struct IniFile {
    char* m_name;     // owned; null when opened from a string, and then no file is ever written
    int64_t m_length; // of m_text, while parsing
    IniSection* m_sections;
    int64_t m_position; // while parsing
    char* m_text;       // owned, only while parsing
    bool m_dirty;       // changed since last written to its file
    IniIndex m_sectionIndex;

    void Clear();
    // Reads the file from the save area, else the bundle; true when it was read.
    bool Open(const char* name, bool preload);
    // Parses `length` bytes of text (-1: up to its NUL); no file is behind it.
    bool OpenFromString(const char* text, int64_t length = -1);
    bool Parse();
    IniSection* FindSection(const char* section) const;
    IniKey* FindKey(const char* section, const char* key) const;
    const char* ReadString(const char* section, const char* key, const char* fallback) const;
    int32_t ReadInt(const char* section, const char* key, int32_t fallback) const;
    float ReadReal(const char* section, const char* key, float fallback) const;
    // False, storing nothing, for a missing name, a section holding ']', a key holding '=' or starting
    // with '[', or a value holding CR or LF: each would read back as other keys.
    bool WriteString(const char* section, const char* key, const char* value);
    bool DeleteKey(const char* section, const char* key);
    bool DeleteSection(const char* section);
    // The whole text (memory-manager block, the caller frees it). When changed and named, the file is
    // written first; a failed write is logged and leaves the ini changed, so the next one tries again.
    char* Serialise();
    void Destroy();
};

// A record that became the newest of its name joins a built index; a record that left drops the index.
template <typename Record>
void IniIndex_Add(IniIndex* index, Record* newest);
void IniIndex_Drop(IniIndex* index);

// A key, or a section with all its keys, freed with everything it owns.
void IniKey_Free(IniKey* key);
void IniSection_Free(IniSection* section);

// A new cleared ini on the memory manager, and its release (Destroy, then the record).
IniFile* IniFile_New();
void IniFile_Delete(IniFile* ini);
