/*
 * Answers registry questions from the INI file, which is opened and read anew on every call.
 * Section names and the asked key path are both stripped of surrounding backslashes and compared
 * with IniNamesEqual.
 */
#include "platform/registry.h"

#include <cstdlib>

#include "platform/ini.h"

namespace zr::platform {

namespace {

// For example "\SOFTWARE\Maker\" becomes "SOFTWARE\Maker"; a path of backslashes only becomes
// empty.
std::string_view StripSlashes(std::string_view key) {
    while (!key.empty() && key.front() == '\\') key.remove_prefix(1);
    while (!key.empty() && key.back() == '\\') key.remove_suffix(1);
    return key;
}

}  // namespace

std::string RegistryFilePath() {
    const char* v = std::getenv("ZR_REGISTRY");
    // An empty ZR_REGISTRY counts as unset.
    return (v && *v) ? std::string(v) : std::string("/etc/zeltor-rendo/registry.ini");
}

bool RegistryKeyExists(std::string_view keyPath) {
    std::string_view key = StripSlashes(keyPath);
    for (const auto& section : IniFile(RegistryFilePath()).ReadSections()) {
        std::string_view s = StripSlashes(section);
        if (IniNamesEqual(s, key)) return true;
        // A key exists also when only its subkeys carry values.
        if (s.size() > key.size() && s[key.size()] == '\\' && IniNamesEqual(s.substr(0, key.size()), key))
            return true;
    }
    return false;
}

std::vector<std::string> RegistrySubkeys(std::string_view keyPath) {
    std::string_view key = StripSlashes(keyPath);
    std::vector<std::string> subkeys;
    for (const auto& section : IniFile(RegistryFilePath()).ReadSections()) {
        std::string_view s = StripSlashes(section);
        // For key "SOFTWARE\Maker", the section "SOFTWARE\Maker\Product09\Setup" gives rest
        // "Product09\Setup" and the name "Product09"; at least one character must follow the
        // separator.
        if (s.size() <= key.size() + 1 || s[key.size()] != '\\' || !IniNamesEqual(s.substr(0, key.size()), key))
            continue;
        std::string_view rest = s.substr(key.size() + 1);
        std::string name(rest.substr(0, rest.find('\\')));
        bool seen = false;
        // Case-insensitive check, so the first spelling in the file is kept when a subkey appears
        // under several sections.
        for (const auto& n : subkeys) seen = seen || IniNamesEqual(n, name);
        if (!seen) subkeys.push_back(name);
    }
    return subkeys;
}

std::string RegistryReadString(std::string_view keyPath, std::string_view valueName) {
    std::string_view key = StripSlashes(keyPath);
    IniFile ini(RegistryFilePath());
    for (const auto& section : ini.ReadSections())
        if (IniNamesEqual(StripSlashes(section), key)) return ini.ReadString(section, valueName);
    return {};
}

}  // namespace zr::platform
