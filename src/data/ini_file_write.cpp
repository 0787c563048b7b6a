// Ini files: writes, deletions, and the text form written back to the save area.
#include <cstring>

#include "core/console.h"
#include "core/memory_manager.h"
#include "core/text.h"
#include "data/ini_file.h"
#include "os/load_save.h"

// How a value is written so that reading gives it back: in double quotes, or in single quotes when it
// holds a double quote (a quoted value ends at its quote), or bare when it holds both and nothing that
// ends or trims a bare value; -1 when no form carries it.
static int IniFile_ValueQuote(const char* value)
{
    if (!std::strchr(value, '"'))
        return '"';
    if (!std::strchr(value, '\''))
        return '\'';
    const size_t n = std::strlen(value);
    const char first = value[0], last = value[n - 1];
    if (first == ' ' || first == '\t' || first == '"' || first == '\'' || last == ' ' || last == '\t'
        || std::strpbrk(value, "#;"))
        return -1;
    return 0;
}

// Names and values that the text form could not give back as they are: a "]" ends a header early, a
// "=" splits a key, a leading "[" starts a header, a key's leading blank or comment mark is skipped and
// its trailing ones are cut, a line break ends a value, and a value holding both quotes that a bare
// value cannot carry.
static bool IniFile_Writable(const char* section, const char* key, const char* value)
{
    static const char NAME_EDGES[] = " \t\r\n#;";
    const size_t keyLength = std::strlen(key);
    if (std::strchr(section, ']') || std::strchr(key, '=') || key[0] == '[')
        return false;
    if (keyLength > 0 && (std::strchr(NAME_EDGES, key[0]) || std::strchr(NAME_EDGES, key[keyLength - 1])))
        return false;
    return !value || (!std::strpbrk(value, "\r\n") && IniFile_ValueQuote(value) >= 0);
}

bool IniFile::WriteString(const char* section, const char* key, const char* value)
{
    if (section && std::strcmp(section, "SYSTEM_COMMAND") == 0) {
        m_dirty = true;
        if (key && value && std::strcmp(key, "INI_FILE_FLUSH") == 0 && std::strcmp(value, "NOW") == 0)
            MemoryManager::Free(Serialise());
        return true;
    }
    if (!section || !key || !IniFile_Writable(section, key, value))
        return false;
    m_dirty = true;
    IniSection* s = FindSection(section);
    IniKey* k = FindKey(section, key);
    if (!s) {
        s = static_cast<IniSection*>(MemoryManager::Alloc(sizeof(IniSection), __FILE__, __LINE__, true));
        s->name = ZyStrDup(section);
        s->next = m_sections;
        m_sections = s;
        IniIndex_Add(&m_sectionIndex, s);
    }
    if (!k) {
        k = static_cast<IniKey*>(MemoryManager::Alloc(sizeof(IniKey), __FILE__, __LINE__, true));
        k->name = ZyStrDup(key);
        k->next = s->keys;
        s->keys = k;
        IniIndex_Add(&s->index, k);
    }
    MemoryManager::Free(k->value);
    k->value = ZyStrDup(value ? value : "");
    return true;
}

bool IniFile::DeleteKey(const char* section, const char* key)
{
    IniSection* s = FindSection(section);
    if (!s || !key)
        return false;
    for (IniKey** link = &s->keys; *link; link = &(*link)->next) {
        IniKey* k = *link;
        if (std::strcmp(k->name, key) == 0) {
            *link = k->next;
            IniKey_Free(k);
            IniIndex_Drop(&s->index); // an older key of the name may come to light
            m_dirty = true;
            return true;
        }
    }
    return false;
}

bool IniFile::DeleteSection(const char* section)
{
    if (!section)
        return false;
    for (IniSection** link = &m_sections; *link; link = &(*link)->next) {
        IniSection* s = *link;
        if (std::strcmp(s->name, section) == 0) {
            *link = s->next;
            IniSection_Free(s);
            IniIndex_Drop(&m_sectionIndex);
            m_dirty = true;
            return true;
        }
    }
    return false;
}

static char* IniFile_Put(char* out, const char* text)
{
    size_t n = std::strlen(text);
    std::memcpy(out, text, n);
    return out + n;
}

char* IniFile::Serialise()
{
    size_t length = 0;
    for (const IniSection* s = m_sections; s; s = s->next) {
        length += std::strlen(s->name) + 4;
        for (const IniKey* k = s->keys; k; k = k->next)
            length += std::strlen(k->name) + std::strlen(k->value) + (IniFile_ValueQuote(k->value) > 0 ? 5 : 3);
    }
    char* text = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, false));
    char* out = text;
    for (const IniSection* s = m_sections; s; s = s->next) {
        *out++ = '[';
        out = IniFile_Put(out, s->name);
        out = IniFile_Put(out, "]\r\n");
        for (const IniKey* k = s->keys; k; k = k->next) {
            out = IniFile_Put(out, k->name);
            const int quote = IniFile_ValueQuote(k->value);
            *out++ = '=';
            if (quote > 0)
                *out++ = char(quote);
            out = IniFile_Put(out, k->value);
            if (quote > 0)
                *out++ = char(quote);
            out = IniFile_Put(out, "\r\n");
        }
    }
    *out = 0;
    if (m_dirty) {
        if (m_name && !LoadSave_WriteSaveFile(m_name, text, int64_t(length)))
            g_pLogConsole->Output("ERROR!!! :: Failed to write file: %s\n", m_name);
        else
            m_dirty = false;
    }
    return text;
}
