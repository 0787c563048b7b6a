// Keeping the stages' results in folders of the build tree: an index text and the files it names.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "gamebuild/stages.h"

// Turns each stage's result into a folder and back again. A save function builds a text index in
// memory, one record per line behind a kind word, collects pointers to the byte vectors under
// their file names, and hands both to one shared writer. A load function splits the index into one
// stream per line, parses each by its kind and reads the files whose names it rebuilds. Field
// order and file names must therefore match between each pair. Loaders append their records, so
// the result passed in should start empty.
bool Stage_ReadFile(const std::string& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream text;
    // An empty file puts no characters in and so sets failbit on text, but only text.str() is
    // used: out becomes empty and the call still succeeds.
    text << in.rdbuf();
    out = text.str();
    return true;
}

bool Stage_WriteFile(const std::string& path, const void* data, size_t size)
{
    std::error_code ignored;
    // With the error code this overload reports failure without throwing; a folder that could not
    // be made shows up as a failed fopen below.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(data, 1, size, f) == size;
    // fclose comes first in the condition so that the file is closed even after a short write.
    // Buffered bytes may reach the disk only here, so a full disk can first show in its result.
    ok = std::fclose(f) == 0 && ok;
    return ok;
}

namespace {

// The byte vectors are borrowed and must outlive the call. The index is written after all the
// files it names, and the first failure stops the work, leaving the files already written in
// place.
bool WriteAll(const std::string& dir, const std::string& index, const std::vector<std::pair<std::string,
    const std::vector<uint8_t>*>>& files, std::vector<GBProblem>& problems)
{
    for (const auto& [name, bytes] : files)
        if (!Stage_WriteFile(dir + "/" + name, bytes->data(), bytes->size())) {
            problems.push_back({dir + "/" + name, 0, "cannot be written"});
            return false;
        }
    if (!Stage_WriteFile(dir + "/index.txt", index.data(), index.size())) {
        problems.push_back({dir + "/index.txt", 0, "cannot be written"});
        return false;
    }
    return true;
}

bool ReadBytes(const std::string& path, std::vector<uint8_t>& out, std::vector<GBProblem>& problems)
{
    std::string text;
    if (!Stage_ReadFile(path, text)) {
        problems.push_back({path, 0, "cannot be read"});
        return false;
    }
    // Each char is converted to uint8_t modulo 256, so a signed char of -1 becomes 255 and the
    // file's bytes are kept.
    out.assign(text.begin(), text.end());
    return true;
}

// The index's lines; false with a problem when it is missing.
bool ReadIndex(const std::string& dir, std::vector<std::istringstream>& lines, std::vector<GBProblem>& problems)
{
    std::string text;
    if (!Stage_ReadFile(dir + "/index.txt", text)) {
        problems.push_back({dir + "/index.txt", 0, "cannot be read"});
        return false;
    }
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.emplace_back(line);
    return true;
}

// Savers and loaders both take the name from here: stage "art" and page 0 give art_page_0.png.
std::string PageName(const char* stage, size_t page)
{
    return std::string(stage) + "_page_" + std::to_string(page) + ".png";
}

bool LoadPages(const std::string& dir, const char* stage, size_t count, std::vector<std::vector<uint8_t>>& pages,
    std::vector<GBProblem>& problems)
{
    // Page p of the result comes from the file numbered p, which keeps the page numbers stored in
    // the index valid.
    pages.resize(count);
    for (size_t p = 0; p < count; p++)
        if (!ReadBytes(dir + "/" + PageName(stage, p), pages[p], problems))
            return false;
    return true;
}

// The result is false in every case, so that a loader can report the damage and leave in one
// return statement.
bool Damaged(const std::string& dir, std::vector<GBProblem>& problems)
{
    problems.push_back({dir + "/index.txt", 0, "damaged; build the stage again"});
    return false;
}

} // namespace

bool Stage_SaveArt(const GBArt& art, const std::string& dir, std::vector<GBProblem>& problems)
{
    std::ostringstream index;
    index << "pages " << art.pages.size() << "\n";
    for (const GBArtFrame& f : art.frames)
        index << "frame " << f.sprite << " " << f.frame << " " << f.place.page << " " << f.place.x << " "
              << f.place.y << " " << f.place.width << " " << f.place.height << "\n";
    for (const GBSpriteBox& b : art.boxes)
        index << "box " << b.sprite << " " << b.left << " " << b.top << " " << b.right << " " << b.bottom << "\n";
    std::vector<std::pair<std::string, const std::vector<uint8_t>*>> files;
    for (size_t p = 0; p < art.pages.size(); p++)
        files.emplace_back(PageName("art", p), &art.pages[p]);
    // The contact sheet is written for people only: the index does not mention it and
    // Stage_LoadArt does not read it back.
    if (!art.contactSheet.empty())
        files.emplace_back("contact_sheet.png", &art.contactSheet);
    if (!art.icon.empty())
        files.emplace_back("icon.png", &art.icon);
    return WriteAll(dir, index.str(), files, problems);
}

bool Stage_LoadArt(GBArt& art, const std::string& dir, std::vector<GBProblem>& problems)
{
    std::vector<std::istringstream> lines;
    if (!ReadIndex(dir, lines, problems))
        return false;
    size_t pages = 0;
    for (std::istringstream& line : lines) {
        std::string kind;
        line >> kind;
        // A blank line gives no kind word and is skipped, not treated as damage.
        if (kind.empty())
            continue;
        if (kind == "pages")
            line >> pages;
        else if (kind == "frame") {
            GBArtFrame f;
            line >> f.sprite >> f.frame >> f.place.page >> f.place.x >> f.place.y >> f.place.width >> f.place.height;
            art.frames.push_back(f);
        } else if (kind == "box") {
            GBSpriteBox b;
            line >> b.sprite >> b.left >> b.top >> b.right >> b.bottom;
            art.boxes.push_back(b);
        }
        // A missing, non-numeric or out-of-range field sets failbit and ends the load. Reaching
        // the end of the line after the last field sets only eofbit, which does not count as a
        // failure here.
        if (!line || (kind != "pages" && kind != "frame" && kind != "box"))
            return Damaged(dir, problems);
    }
    // The icon is there only when the manifest names one.
    std::ifstream icon(dir + "/icon.png", std::ios::binary);
    if (icon)
        art.icon.assign(std::istreambuf_iterator<char>(icon), std::istreambuf_iterator<char>());
    return LoadPages(dir, "art", pages, art.pages, problems);
}

bool Stage_SaveFonts(const GBFonts& fonts, const std::string& dir, std::vector<GBProblem>& problems)
{
    std::ostringstream index;
    index << "pages " << fonts.pages.size() << "\n";
    for (const GBFontSheet& s : fonts.sheets) {
        index << "sheet " << s.font << " " << s.place.page << " " << s.place.x << " " << s.place.y << " "
              << s.place.width << " " << s.place.height << "\n";
        // Glyph lines carry no font number; they belong to the sheet line above them, so the order
        // of lines matters. The character is a uint16_t and prints as a number, "A" as 65.
        for (const GBGlyph& g : s.glyphs)
            index << "glyph " << g.character << " " << g.x << " " << g.y << " " << g.w << " " << g.h << " "
                  << g.shift << " " << g.offset << "\n";
    }
    std::vector<std::pair<std::string, const std::vector<uint8_t>*>> files;
    for (size_t p = 0; p < fonts.pages.size(); p++)
        files.emplace_back(PageName("fonts", p), &fonts.pages[p]);
    return WriteAll(dir, index.str(), files, problems);
}

bool Stage_LoadFonts(GBFonts& fonts, const std::string& dir, std::vector<GBProblem>& problems)
{
    std::vector<std::istringstream> lines;
    if (!ReadIndex(dir, lines, problems))
        return false;
    size_t pages = 0;
    for (std::istringstream& line : lines) {
        std::string kind;
        line >> kind;
        if (kind.empty())
            continue;
        if (kind == "pages")
            line >> pages;
        else if (kind == "sheet") {
            GBFontSheet s;
            line >> s.font >> s.place.page >> s.place.x >> s.place.y >> s.place.width >> s.place.height;
            fonts.sheets.push_back(s);
        } else if (kind == "glyph") {
            // A glyph line before the first sheet line has no owner, and back() on an empty vector
            // would be undefined.
            if (fonts.sheets.empty())
                return Damaged(dir, problems);
            GBGlyph g;
            line >> g.character >> g.x >> g.y >> g.w >> g.h >> g.shift >> g.offset;
            fonts.sheets.back().glyphs.push_back(g);
        }
        if (!line || (kind != "pages" && kind != "sheet" && kind != "glyph"))
            return Damaged(dir, problems);
    }
    return LoadPages(dir, "fonts", pages, fonts.pages, problems);
}

bool Stage_SaveSounds(const GBSounds& sounds, const std::string& dir, std::vector<GBProblem>& problems)
{
    std::ostringstream index;
    std::vector<std::pair<std::string, const std::vector<uint8_t>*>> files;
    for (const GBSoundData& s : sounds.sounds) {
        index << "sound " << s.sound << (s.ogg ? " ogg" : " wav") << "\n";
        // The pointer refers to the caller's sounds, not to a copy. The name repeats what the
        // index line says: sound 7 as WAV is sound_7.wav.
        files.emplace_back("sound_" + std::to_string(s.sound) + (s.ogg ? ".ogg" : ".wav"), &s.bytes);
    }
    return WriteAll(dir, index.str(), files, problems);
}

bool Stage_LoadSounds(GBSounds& sounds, const std::string& dir, std::vector<GBProblem>& problems)
{
    std::vector<std::istringstream> lines;
    if (!ReadIndex(dir, lines, problems))
        return false;
    for (std::istringstream& line : lines) {
        std::string kind;
        line >> kind;
        if (kind.empty())
            continue;
        GBSoundData s;
        std::string format;
        line >> s.sound >> format;
        // The check comes before format is used, so only "ogg" or "wav" can become part of the
        // file name below.
        if (!line || kind != "sound" || (format != "ogg" && format != "wav"))
            return Damaged(dir, problems);
        s.ogg = format == "ogg";
        if (!ReadBytes(dir + "/sound_" + std::to_string(s.sound) + "." + format, s.bytes, problems))
            return false;
        sounds.sounds.push_back(std::move(s));
    }
    return true;
}
