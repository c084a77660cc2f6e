/*
 * Builds the version list in three parts: an optional prepended entry, the built-in generations,
 * then versions read from the product family's registry subkeys. Load fills items_ and finishes
 * with Sort, which orders everything after the prepended entry and rebuilds names_ so that it
 * mirrors items_ in order.
 */
#include "startup/seihin_version.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "startup/startup_env.h"
#include "platform/codec.h"
#include "platform/registry.h"

namespace zr::startup {
namespace {

std::optional<int> ParseNumber(std::string_view s) {
    int v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // Rejects empty text, text that from_chars cannot read, and trailing bytes, so "12a" gives no
    // value.
    if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
    return v;
}

// "major.minor1.minor2" as a product registers it; missing parts read 0. No
// value when the major or a present part is not a number.
std::optional<TDataVersionRec> ParseVersion(std::string_view text) {
    TDataVersionRec rec;
    int* parts[3] = {&rec.Major, &rec.Minor1, &rec.Minor2};
    for (int i = 0; i < 3; ++i) {
        // Running out of text after the major ends the loop early: "5" reads 5.0.0 and "5.1" reads
        // 5.1.0. An empty major gives no value.
        if (text.empty()) {
            if (i == 0) return std::nullopt;
            break;
        }
        const std::size_t dot = text.find('.');
        const std::optional<int> n = ParseNumber(text.substr(0, dot));
        if (!n) return std::nullopt;
        *parts[i] = *n;
        text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    }
    return rec;
}

std::string WithoutLeadingBackslash(std::string key) {
    while (!key.empty() && key.front() == '\\') key.erase(0, 1);
    return key;
}

}  // namespace

TSeihinVersionList::TSeihinVersionList()
    : ProductWord(Env().AppInfo.ZaimuRegKey), InstallKey(Env().AppInfo.AppRegKey) {}

void TSeihinVersionList::Clear() {
    items_.clear();
    names_.clear();
}

void TSeihinVersionList::Load(bool sorted) {
    Clear();
    if (!PrependText.empty()) items_.push_back({-1, -1, -1, PrependText});

    // The product family also knows a reduced mode that hides the early
    // generations; this application never runs in it, so they are always listed.
    items_.push_back({1, 0, 0, platform::Sjis("09版")});
    items_.push_back({2, 0, 0, platform::Sjis("10版")});
    // With kOwnMajor 9, the loop below adds majors 4 to 9, named "12版" to "17版".
    items_.push_back({3, 0, 0, platform::Sjis("11版")});
    // From generation 4 on the display name runs eight ahead of the major version.
    for (int major = 4; major <= kOwnMajor; ++major)
        items_.push_back({major, 0, 0, std::to_string(major + 8) + platform::Sjis("版")});

    // Leading backslashes are stripped before the key is used. The product word is lower-cased
    // once, so each subkey matches by substring in any letter case.
    const std::string key = WithoutLeadingBackslash(InstallKey);
    const std::string word = platform::SjisAsciiLower(ProductWord);
    for (const std::string& sub : platform::RegistrySubkeys(key)) {
        if (platform::SjisAsciiLower(sub).find(word) == std::string::npos) continue;
        const std::string path = key + "\\" + sub;
        std::optional<TDataVersionRec> rec = ParseVersion(platform::RegistryReadString(path, "Version"));
        if (!rec) continue;
        // Only major and minor1 are compared. A registered 9.0.3 is dropped because the built-in
        // 9.0.0 is already listed, and the first registration of a pair wins.
        const bool listed = std::any_of(items_.begin(), items_.end(), [&](const TDataVersionRec& r) {
            return r.Major == rec->Major && r.Minor1 == rec->Minor1;
        });
        if (listed) continue;
        rec->Name = platform::RegistryReadString(path, "Type");
        items_.push_back(std::move(*rec));
    }
    Sort(sorted);
}

void TSeihinVersionList::Sort(bool descending) {
    // The prepended entry, found by its negative major, stays outside the sorted range.
    // stable_sort keeps entries that differ only in minor2 in their load order.
    const auto first = items_.begin() + (HasPrepended() ? 1 : 0);
    std::stable_sort(first, items_.end(), [descending](const TDataVersionRec& a, const TDataVersionRec& b) {
        const auto ka = std::pair(a.Major, a.Minor1);
        const auto kb = std::pair(b.Major, b.Minor1);
        return descending ? kb < ka : ka < kb;
    });
    RebuildNames();
}

std::string TSeihinVersionList::VersionText(int index) const {
    if (index < 0 || index >= Count()) return {};
    const TDataVersionRec& r = items_[std::size_t(index)];
    if (r.Major < 0) return {};
    return std::to_string(r.Major) + "." + std::to_string(r.Minor1) + "." + std::to_string(r.Minor2);
}

std::string TSeihinVersionList::NameOf(int index) const {
    if (index < 0 || index >= Count()) return {};
    return items_[std::size_t(index)].Name;
}

void TSeihinVersionList::RebuildNames() {
    names_.clear();
    for (const TDataVersionRec& r : items_) names_.push_back(r.Name);
}

}  // namespace zr::startup
