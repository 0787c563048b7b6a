// The art's palette file.
#include <cctype>
#include <sstream>

#include "gamebuild/art/art.h"

// Reads the palette from text, one colour a line as a name and #rrggbb, and answers lookups by
// scanning the list. Art_ReadPalette appends to the palette it is given and stops at the first bad
// line, keeping the colours read before it; blank lines and lines whose first word begins with #
// are skipped. Duplicate names are refused, while two names may share one value.
bool ArtPalette::Has(uint32_t rgb) const
{
    for (const ArtColour& c : colours)
        if (c.rgb == rgb)
            return true;
    return false;
}

bool ArtPalette::Named(const std::string& name) const
{
    for (const ArtColour& c : colours)
        if (c.name == name)
            return true;
    return false;
}

// An unknown name gives 0, the same as #000000, so ask Named first where the difference matters.
uint32_t ArtPalette::Get(const std::string& name) const
{
    for (const ArtColour& c : colours)
        if (c.name == name)
            return c.rgb;
    return 0;
}

bool Art_ReadPalette(const std::string& text, ArtPalette& palette, std::string& error)
{
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        number++;
        std::istringstream words(line);
        std::string name, value, extra;
        if (!(words >> name) || name[0] == '#')
            continue;
        words >> value >> extra;
        bool hex = value.size() == 7 && value[0] == '#';
        for (size_t i = 1; hex && i < 7; i++)
            hex = std::isxdigit(static_cast<unsigned char>(value[i])) != 0;
        if (!hex || !extra.empty()) {
            error = "line " + std::to_string(number) + ": want \"name #rrggbb\"";
            return false;
        }
        for (const ArtColour& c : palette.colours)
            if (c.name == name) {
                error = "line " + std::to_string(number) + ": colour " + name + " is named twice";
                return false;
            }
        palette.colours.push_back({name, uint32_t(std::stoul(value.substr(1), nullptr, 16))});
    }
    if (palette.colours.empty()) {
        error = "no colours";
        return false;
    }
    return true;
}
