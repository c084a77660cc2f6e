/*
 * Sends text commands to the calling program's window as single Unix datagrams on a socket named
 * after its handle. Send opens a new socket for each message, sends without waiting and closes it;
 * the public methods only build the command text.
 */
#include "platform/caller.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "platform/folders.h"

namespace zr::platform {

std::filesystem::path CallerWindow::SocketPath(long long handle) {
    return RuntimeFolder() / ("caller-" + std::to_string(handle) + ".sock");
}

bool CallerWindow::Send(const std::string& datagram) const {
    std::string path;
    try {
        path = SocketPath(handle_).string();
    } catch (const std::exception&) {
        return false;  // no usable runtime folder: no caller can listen there either
    }
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // sun_path must also hold the terminating zero, so a path that would be cut short is refused.
    if (path.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // MSG_DONTWAIT keeps a full or missing listener from blocking the caller.
    ssize_t n = sendto(fd, datagram.data(), datagram.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                       reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    close(fd);
    return n == ssize_t(datagram.size());
}

void CallerWindow::Disable() const { Send("DISABLE"); }

void CallerWindow::EnableAndActivate() const { Send("ENABLE"); }

void CallerWindow::PostMessage(long long message, long long wparam, long long lparam) const {
    // For example, (16, 0, 0) sends "POST 16 0 0".
    Send("POST " + std::to_string(message) + " " + std::to_string(wparam) + " " + std::to_string(lparam));
}

}  // namespace zr::platform
