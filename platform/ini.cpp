#include "platform/ini.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "platform/codec.h"
#include "platform/files.h"

namespace zr::platform {

namespace fs = std::filesystem;

namespace {

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Blanks and tabs only. Not core::Trim: platform lies below core and cannot use it.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// One line of a section: a key line (name=value) or anything else kept verbatim.
struct Line {
    bool isKey = false;
    std::string key;
    std::string value;
    std::string raw;
};

struct Section {
    bool header = true;  // false for the lines before the first section
    std::string name;
    std::vector<Line> lines;
};

// The position of the "]" that closes a section name, skipping double-byte
// characters whose trail byte happens to be 0x5D.
std::optional<size_t> SectionEnd(std::string_view s) {
    for (size_t i = 1; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (IsSjisLeadByte(c) && i + 1 < s.size()) { ++i; continue; }
        if (c == ']') return i;
    }
    return std::nullopt;
}

class Document {
public:
    void Parse(std::string_view text) {
        sections_.clear();
        sections_.push_back(Section{false, {}, {}});
        size_t pos = 0;
        while (pos < text.size()) {
            size_t nl = text.find('\n', pos);
            std::string_view line = text.substr(pos, nl == std::string_view::npos ? text.size() - pos : nl - pos);
            pos = nl == std::string_view::npos ? text.size() : nl + 1;
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            std::string_view t = Trim(line);
            if (!t.empty() && t.front() == '[') {
                auto end = SectionEnd(t);
                if (end) {
                    sections_.push_back(Section{true, std::string(t.substr(1, *end - 1)), {}});
                    continue;
                }
            }
            Line l;
            size_t eq = t.find('=');
            if (!t.empty() && t.front() != ';' && eq != std::string_view::npos && eq > 0) {
                l.isKey = true;
                l.key = std::string(Trim(t.substr(0, eq)));
                l.value = std::string(Trim(t.substr(eq + 1)));
            } else {
                l.raw = std::string(line);
            }
            sections_.back().lines.push_back(std::move(l));
        }
    }

    std::string Serialize() const {
        std::string out;
        for (const auto& s : sections_) {
            if (s.header) out += "[" + s.name + "]\r\n";
            for (const auto& l : s.lines) out += (l.isKey ? l.key + "=" + l.value : l.raw) + "\r\n";
        }
        return out;
    }

    Section* Find(std::string_view name) {
        for (auto& s : sections_)
            if (s.header && IniNamesEqual(s.name, name)) return &s;
        return nullptr;
    }
    const Section* Find(std::string_view name) const { return const_cast<Document*>(this)->Find(name); }

    static const Line* FindKey(const Section& s, std::string_view key) {
        for (const auto& l : s.lines)
            if (l.isKey && IniNamesEqual(l.key, key)) return &l;  // the first of duplicates wins
        return nullptr;
    }

    Section& Ensure(std::string_view name) {
        if (Section* s = Find(name)) return *s;
        sections_.push_back(Section{true, std::string(name), {}});
        return sections_.back();
    }

    void Erase(std::string_view name) {
        std::erase_if(sections_, [&](const Section& s) { return s.header && IniNamesEqual(s.name, name); });
    }

    void Set(std::string_view section, std::string_view key, std::string_view value) {
        Section& s = Ensure(section);
        for (auto& l : s.lines)
            if (l.isKey && IniNamesEqual(l.key, key)) { l.value = std::string(value); return; }
        // A new key goes after the section's last non-blank line.
        auto it = s.lines.end();
        while (it != s.lines.begin() && !std::prev(it)->isKey && Trim(std::prev(it)->raw).empty()) --it;
        s.lines.insert(it, Line{true, std::string(key), std::string(value), {}});
    }

    void Delete(std::string_view section, std::string_view key) {
        if (Section* s = Find(section))
            std::erase_if(s->lines, [&](const Line& l) { return l.isKey && IniNamesEqual(l.key, key); });
    }

    const std::vector<Section>& Sections() const { return sections_; }

private:
    std::vector<Section> sections_;
};

// Refuses a section, key or value that would not read back as written: a
// line end anywhere; a section name the first "]" would cut (or whose last
// byte would take the closing "]" as its second byte); a key that is empty,
// holds "=", has blanks around it, or would make the line a comment or a
// section header. Blanks around a value are not kept, as the format reads
// them (Windows profile files do the same).
[[noreturn]] void Refuse(const fs::path& path, const std::string& what) {
    throw std::runtime_error("設定ファイル " + path.string() + " に" + what + "は書き込めません。");
}

bool HasLineEnd(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// A name of the file (Shift_JIS) as the message shows it.
std::string Shown(std::string_view sjis) { return SjisToUtf8(std::string(sjis)); }

void CheckSection(const fs::path& path, std::string_view section) {
    if (HasLineEnd(section)) Refuse(path, "改行を含むセクション名");
    if (SectionEnd("[" + std::string(section) + "]") != section.size() + 1)
        Refuse(path, "セクション名 [" + Shown(section) + "] ");
}

void CheckWritable(const fs::path& path, std::string_view section, std::string_view key, std::string_view value) {
    CheckSection(path, section);
    if (HasLineEnd(key) || key.empty() || key.find('=') != std::string_view::npos || Trim(key) != key ||
        key.front() == ';' || key.front() == '[')
        Refuse(path, "キー「" + Shown(key) + "」");
    if (HasLineEnd(value)) Refuse(path, "キー「" + Shown(key) + "」の改行を含む値");
}

Document Load(const fs::path& path) {
    Document d;
    std::error_code ec;
    if (fs::exists(path, ec)) d.Parse(ReadFileBytes(path));
    else d.Parse({});
    return d;
}

// Writes the document unless the file already holds what it says: a value
// written again unchanged leaves the file alone (its time and its bytes), so
// that a start on a data root nobody may write into works, and nothing is
// written that needs no writing. "before" is the document as it was loaded.
void Save(const fs::path& path, const Document& d, const std::string& before) {
    std::string text = d.Serialize();
    std::error_code ec;
    if (text == before && fs::exists(path, ec)) return;
    WriteFileAtomic(path, text);
}

}  // namespace

bool IniNamesEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(a[i]);
        if (IsSjisLeadByte(c) && i + 1 < a.size()) {
            if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
            ++i;
            continue;
        }
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    }
    return true;
}

IniFile::IniFile(fs::path path) : path_(std::move(path)) {}

bool IniFile::Exists() const {
    std::error_code ec;
    return fs::is_regular_file(path_, ec);
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const {
    Document d = Load(path_);
    if (const Section* s = d.Find(section))
        if (const Line* l = Document::FindKey(*s, key)) return l->value;
    return std::string(defaultValue);
}

int IniFile::ReadInteger(std::string_view section, std::string_view key, int defaultValue) const {
    std::string v = ReadString(section, key, {});
    std::string_view t = Trim(v);
    int result = 0;
    const char* first = t.data();
    // One sign at most: from_chars reads a "-" itself ("+-5" is no number).
    if (t.size() > 1 && t.front() == '+' && t[1] >= '0' && t[1] <= '9') ++first;
    auto [p, ec] = std::from_chars(first, t.data() + t.size(), result);
    if (t.empty() || ec != std::errc() || p != t.data() + t.size()) return defaultValue;
    return result;
}

bool IniFile::SectionExists(std::string_view section) const { return Load(path_).Find(section) != nullptr; }

std::vector<std::string> IniFile::ReadSections() const {
    std::vector<std::string> names;
    Document d = Load(path_);
    for (const auto& s : d.Sections())
        if (s.header) names.push_back(s.name);
    return names;
}

std::vector<std::string> IniFile::ReadSection(std::string_view section) const {
    std::vector<std::string> keys;
    Document d = Load(path_);
    if (const Section* s = d.Find(section))
        for (const auto& l : s->lines)
            if (l.isKey) keys.push_back(l.key);
    return keys;
}

std::vector<std::string> IniFile::ReadSectionValues(std::string_view section) const {
    std::vector<std::string> lines;
    Document d = Load(path_);
    if (const Section* s = d.Find(section))
        for (const auto& l : s->lines)
            if (l.isKey) lines.push_back(l.key + "=" + l.value);
    return lines;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    CheckWritable(path_, section, key, value);
    Document d = Load(path_);
    const std::string before = d.Serialize();
    d.Set(section, key, value);
    Save(path_, d, before);
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
    WriteString(section, key, std::to_string(value));
}

void IniFile::DeleteKey(std::string_view section, std::string_view key) {
    Document d = Load(path_);
    const std::string before = d.Serialize();
    d.Delete(section, key);
    Save(path_, d, before);
}

void IniFile::EraseSection(std::string_view section) {
    Document d = Load(path_);
    const std::string before = d.Serialize();
    d.Erase(section);
    Save(path_, d, before);
}

void IniFile::WriteSection(std::string_view section, const std::vector<std::string>& lines) {
    CheckSection(path_, section);
    for (const auto& line : lines) {
        size_t eq = line.find('=');
        if (eq == std::string::npos || eq == 0) continue;
        CheckWritable(path_, section, Trim(std::string_view(line).substr(0, eq)), std::string_view(line).substr(eq + 1));
    }
    Document d = Load(path_);
    const std::string before = d.Serialize();
    d.Erase(section);
    d.Ensure(section);
    for (const auto& line : lines) {
        size_t eq = line.find('=');
        if (eq == std::string::npos || eq == 0) continue;
        d.Set(section, Trim(std::string_view(line).substr(0, eq)), Trim(std::string_view(line).substr(eq + 1)));
    }
    Save(path_, d, before);
}

}  // namespace zr::platform
