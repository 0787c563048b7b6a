// The ini builtins: one ini file open at a time, read and written as texts, reals written with "%f"; and
// extension_get_string, which reads the options ini.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/builtin_record.h"
#include "core/memory_manager.h"
#include "core/text.h"
#include "data/builtin_result.h"
#include "data/file_builtins.h"
#include "data/ini_file.h"
#include "data/misc_builtins.h"
#include "format/game_file.h"
#include "script/runtime_error.h"

// Holds the one ini that scripts can have open; opening another closes it first. The functions
// with plain arguments do the work for opening, closing and reals, and the builtins unpack script
// values and call them or the IniFile directly. Reading, writing or deleting with nothing open
// raises an error. The extension lookup at the end uses g_OptionsIni instead and leaves the open
// ini alone.
static IniFile* s_currentIni;

// Returns the ini's whole text, which the caller must free, or null when none was open. The text
// has to be made before the IniFile is deleted.
char* Ini_Close()
{
    if (!s_currentIni)
        return nullptr;
    char* text = s_currentIni->Serialise();
    IniFile_Delete(s_currentIni);
    s_currentIni = nullptr;
    return text;
}

void F_IniOpen(const char* name)
{
    // Returns before the close, so a null or empty name leaves the current ini open.
    if (!name || !*name)
        return;
    MemoryManager::Free(Ini_Close());
    s_currentIni = IniFile_New();
    s_currentIni->Open(name, true);
}

void Ini_OpenFromString(const char* text)
{
    // Happens even for a null text, unlike in F_IniOpen; the new ini is then simply empty.
    MemoryManager::Free(Ini_Close());
    s_currentIni = IniFile_New();
    s_currentIni->OpenFromString(text ? text : "");
}

// The open ini, or null after raising message.
static IniFile* Ini_Current(const char* message)
{
    if (!s_currentIni)
        RaiseError("%s", message);
    return s_currentIni;
}

static IniFile* Ini_ForReading() { return Ini_Current("Trying to read from undefined INI file"); }
static IniFile* Ini_ForWriting() { return Ini_Current("Trying to write to undefined INI file"); }
static IniFile* Ini_ForChanging() { return Ini_Current("Trying to change undefined INI file"); }

double F_IniReadReal(const char* section, const char* key, double fallback)
{
    IniFile* ini = Ini_ForReading();
    IniKey* found = ini ? ini->FindKey(section, key) : nullptr;
    if (!found)
        return fallback;
    // The fallback is for a missing key or no open ini; a key without a value reads as 0. strtod
    // takes the leading number, so "12abc" gives 12 and "abc" gives 0.
    return found->value ? std::strtod(found->value, nullptr) : 0.0;
}

// The whole "%f" text, however long: 1e300 has 301 digits before the point.
void F_IniWriteReal(const char* section, const char* key, double value)
{
    IniFile* ini = Ini_ForWriting();
    if (!ini)
        return;
    // The first call only measures. For 1.5 the text is "1.500000", n is 8 and 9 bytes are
    // allocated; a negative n, which reports a failure, counts as 0.
    int n = std::snprintf(nullptr, 0, "%f", value);
    char* text = static_cast<char*>(MemoryManager::Alloc(size_t(n > 0 ? n : 0) + 1, __FILE__, __LINE__, false));
    std::snprintf(text, size_t(n > 0 ? n : 0) + 1, "%f", value);
    ini->WriteString(section, key, text);
    MemoryManager::Free(text);
}

void F_IniOpenFromString(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    Ini_OpenFromString(ZyGetString(args, 0));
}

void F_IniOpen(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    F_IniOpen(ZyGetString(args, 0));
}

void F_IniClose(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    char* text = Ini_Close();
    // The text is freed right after this, so result must not be left pointing at it.
    RValue_SetString(&result, text ? text : "");
    MemoryManager::Free(text);
}

void F_IniReadString(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    IniFile* ini = Ini_ForReading();
    if (!ini)
        return;
    IniKey* found = ini->FindKey(ZyGetString(args, 0), ZyGetString(args, 1));
    if (found) {
        RValue_SetString(&result, found->value ? found->value : "");
        return;
    }
    // The third argument is converted to text only when the key is missing.
    char* text = RValue_ToNewText(&args[2]);
    RValue_SetString(&result, text);
    MemoryManager::Free(text);
}

void F_IniReadReal(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    double fallback = ZyGetReal(args, 2);
    const char* section = ZyGetString(args, 0);
    // Copied so that the section does not depend on the first ZyGetString pointer outliving the
    // call that fetches the key.
    char* sectionCopy = ZyStrDup(section);
    double value = F_IniReadReal(sectionCopy, ZyGetString(args, 1), fallback);
    MemoryManager::Free(sectionCopy);
    BuiltinResult_Real(result, value);
}

void F_IniWriteString(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // Checked before the copies are made, so the early return has nothing to free.
    IniFile* ini = Ini_ForWriting();
    if (!ini)
        return;
    char* section = ZyStrDup(ZyGetString(args, 0));
    char* key = ZyStrDup(ZyGetString(args, 1));
    char* value = RValue_ToNewText(&args[2]);
    ini->WriteString(section, key, value);
    MemoryManager::Free(section);
    MemoryManager::Free(key);
    MemoryManager::Free(value);
}

void F_IniWriteReal(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    char* section = ZyStrDup(ZyGetString(args, 0));
    char* key = ZyStrDup(ZyGetString(args, 1));
    // The check for an open ini happens inside this call, so both copies are freed on either
    // outcome.
    F_IniWriteReal(section, key, ZyGetReal(args, 2));
    MemoryManager::Free(section);
    MemoryManager::Free(key);
}

void F_IniKeyExists(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    IniFile* ini = Ini_ForReading();
    if (!ini)
        return;
    char* section = ZyStrDup(ZyGetString(args, 0));
    BuiltinResult_Real(result, ini->FindKey(section, ZyGetString(args, 1)) ? 1 : 0);
    MemoryManager::Free(section);
}

void F_IniSectionExists(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (IniFile* ini = Ini_ForReading())
        BuiltinResult_Real(result, ini->FindSection(ZyGetString(args, 0)) ? 1 : 0);
}

void F_IniKeyDelete(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    IniFile* ini = Ini_ForChanging();
    if (!ini)
        return;
    char* section = ZyStrDup(ZyGetString(args, 0));
    ini->DeleteKey(section, ZyGetString(args, 1));
    MemoryManager::Free(section);
}

void F_IniSectionDelete(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (IniFile* ini = Ini_ForChanging())
        ini->DeleteSection(ZyGetString(args, 0));
}

// Reads a number with either a comma or a point as its decimal mark: "1,5" gives 1.5. Every comma
// is replaced, so "1,234.5" becomes "1.234.5" and strtod stops at the second point with 1.234.
double Text_ToRealComma(const char* text)
{
    if (!text || !*text)
        return 0;
    char copy[64];
    size_t n = std::strlen(text);
    // At most 63 characters fit beside the terminator; a longer text gives 0.
    if (n >= sizeof copy)
        return 0;
    // Runs to n inclusive so that the terminator is copied too.
    for (size_t i = 0; i <= n; i++)
        copy[i] = text[i] == ',' ? '.' : text[i];
    return std::strtod(copy, nullptr);
}

void F_ExtensionGetString(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // Set first, so that both error paths leave an empty string.
    MathResult_String(result, "");
    if (argc != 2) {
        RaiseError("extension_get_string() - should be passed two parameters");
        return;
    }
    const char* extension = ZyGetString(args, 0);
    const char* option = ZyGetString(args, 1);
    // The null tests must stand before FindSection, which needs both the ini and a name.
    if (!g_OptionsIni || !extension || !g_OptionsIni->FindSection(extension)) {
        RaiseError("extension_get_string() - Extension not found, extension name not listed with options");
        return;
    }
    IniKey* key = option ? g_OptionsIni->FindKey(extension, option) : nullptr;
    // An option that is missing or has no value is not an error; only an unknown extension is.
    MathResult_String(result, key && key->value ? key->value : "<none>");
}
