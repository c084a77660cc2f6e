#pragma once

#include <filesystem>
#include <string>

namespace zr::platform {

// The calling program's window, reached through the Unix datagram socket
// RuntimeFolder()/caller-<handle>.sock on which the caller listens. Every send
// is fire-and-forget: without a listener nothing happens.
class CallerWindow {
public:
    explicit CallerWindow(long long handle) : handle_(handle) {}

    static std::filesystem::path SocketPath(long long handle);

    // Not called by the programs; kept to read back the caller's handle.
    long long Handle() const { return handle_; }
    void Disable() const;                 // "DISABLE"
    void EnableAndActivate() const;       // "ENABLE": enable and bring to front
    void PostMessage(long long message, long long wparam, long long lparam) const;  // "POST m w l"

private:
    bool Send(const std::string& datagram) const;
    long long handle_;
};

}  // namespace zr::platform
