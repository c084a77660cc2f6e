#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zr::platform {

// The machine registry where installed products register themselves. On this
// platform it is a read-only INI file (ZR_REGISTRY, else
// /etc/zeltor-rendo/registry.ini) whose sections are key paths such as
// "SOFTWARE\Maker\Product09" and whose keys are value names. Key paths compare
// case-insensitively, "\" separated, without a leading "\".
std::string RegistryFilePath();

bool RegistryKeyExists(std::string_view keyPath);
// Names of the direct subkeys of a key, in file order (empty when the key is missing).
std::vector<std::string> RegistrySubkeys(std::string_view keyPath);
// The value's text; empty when the key or the value is missing.
std::string RegistryReadString(std::string_view keyPath, std::string_view valueName);

}  // namespace zr::platform
