/*
 * Holds the name-to-factory process registry and the single ProcessHooks instance, both as
 * function-local statics built on first use.
 */
#include "startup/process_hooks.h"

#include <map>

namespace zr::startup {

namespace {

std::map<std::string, ProcessFactory>& Registry() {
    static std::map<std::string, ProcessFactory> registry;
    return registry;
}

}  // namespace

void RegisterProcess(const std::string& name, ProcessFactory factory) { Registry()[name] = std::move(factory); }

void UnregisterProcess(const std::string& name) { Registry().erase(name); }

std::unique_ptr<ISyoriKidou> CreateProcess(const std::string& name) {
    auto it = Registry().find(name);
    // A name registered with an empty factory counts as unknown and yields nullptr.
    return it == Registry().end() || !it->second ? nullptr : it->second();
}

ProcessHooks& Hooks() {
    static ProcessHooks hooks;
    return hooks;
}

}  // namespace zr::startup
