#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zr::test {

// A TCP relay on 127.0.0.1 in front of the test server, which a test can take
// away and bring back as if the server had stopped and started again: every
// connection through it ends at once and new ones are refused, while the
// real server goes on serving the other tests. The program reaches the
// server through it by the host name "127.0.0.1/PORT".
class TcpRelay {
public:
    explicit TcpRelay(int targetPort) : targetPort_(targetPort) {
        Listen(0);
        worker_ = std::thread([this] { Loop(); });
    }
    ~TcpRelay() {
        quit_ = true;
        worker_.join();
        std::lock_guard lock(mutex_);
        CloseAll();
        if (listener_ >= 0) close(listener_);
    }
    TcpRelay(const TcpRelay&) = delete;
    TcpRelay& operator=(const TcpRelay&) = delete;

    int Port() const { return port_; }
    std::string Host() const { return "127.0.0.1/" + std::to_string(port_); }

    // Chunks the clients have sent through the relay so far (roughly one per
    // request of the wire protocol).
    int ClientChunks() const { return clientChunks_; }

    // The server goes away once the clients have sent this many more chunks:
    // the chunk that reaches the count is not passed on.
    void StopAfter(int clientChunks) { stopAt_ = clientChunks_ + clientChunks; }
    // Ends every connection and refuses new ones.
    void Stop() {
        std::lock_guard lock(mutex_);
        StopLocked();
    }
    bool Stopped() const { return stopped_; }
    // The server stops answering without going away, as a host that
    // vanished or a dropped VPN: once the clients have sent this many more
    // chunks (the chunk that reaches the count is passed on), nothing is
    // passed either way and no connection is accepted, while every
    // connection stays open. Thaw passes on what waited meanwhile.
    void FreezeAfter(int clientChunks) { freezeAt_ = clientChunks_ + clientChunks; }
    bool Frozen() const { return frozen_; }
    void Thaw() {
        freezeAt_ = -1;
        frozen_ = false;
    }
    // Listens again on the same port.
    void Restart() {
        std::lock_guard lock(mutex_);
        stopAt_ = -1;
        if (stopped_) Listen(port_);
        stopped_ = false;
    }

private:
    struct Pair {
        int client, server;
    };

    void Listen(int port) {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listener_ < 0) throw std::runtime_error("relay: socket");
        const int on = 1;
        setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(std::uint16_t(port));
        if (bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener_, 16) != 0)
            throw std::runtime_error("relay: cannot listen on port " + std::to_string(port));
        socklen_t len = sizeof a;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    void CloseAll() {
        for (const Pair& p : pairs_) {
            close(p.client);
            close(p.server);
        }
        pairs_.clear();
    }
    void StopLocked() {
        if (stopped_) return;
        CloseAll();
        close(listener_);
        listener_ = -1;
        stopped_ = true;
    }
    int ConnectTarget() const {
        const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(std::uint16_t(targetPort_));
        if (s >= 0 && connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return s;
        if (s >= 0) close(s);
        return -1;
    }
    // Passes what one side sent to the other; false when the connection ends.
    bool Pass(int from, int to, bool fromClient) {
        char buf[65536];
        const ssize_t n = recv(from, buf, sizeof buf, 0);
        if (n <= 0) return false;
        if (fromClient && ++clientChunks_ == stopAt_) {
            StopLocked();
            return true;
        }
        if (fromClient && clientChunks_ == freezeAt_) frozen_ = true;
        for (ssize_t sent = 0; sent < n;) {
            const ssize_t w = send(to, buf + sent, size_t(n - sent), MSG_NOSIGNAL);
            if (w <= 0) return false;
            sent += w;
        }
        return true;
    }
    void Loop() {
        while (!quit_) {
            if (frozen_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                continue;
            }
            std::vector<pollfd> fds;
            {
                std::lock_guard lock(mutex_);
                if (listener_ >= 0) fds.push_back({listener_, POLLIN, 0});
                for (const Pair& p : pairs_) {
                    fds.push_back({p.client, POLLIN, 0});
                    fds.push_back({p.server, POLLIN, 0});
                }
            }
            if (poll(fds.data(), fds.size(), 20) <= 0) continue;
            std::lock_guard lock(mutex_);
            // The sets may have changed while polling: act only on what is still ours.
            for (const pollfd& f : fds) {
                if (!(f.revents & (POLLIN | POLLHUP | POLLERR))) continue;
                if (f.fd == listener_) {
                    const int c = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                    if (c < 0) continue;
                    const int s = ConnectTarget();
                    if (s < 0) {
                        close(c);
                        continue;
                    }
                    pairs_.push_back({c, s});
                    continue;
                }
                for (std::size_t i = 0; i < pairs_.size(); ++i) {
                    Pair p = pairs_[i];
                    if (f.fd != p.client && f.fd != p.server) continue;
                    const bool fromClient = f.fd == p.client;
                    const bool open = Pass(f.fd, fromClient ? p.server : p.client, fromClient);
                    if (stopped_) break;  // the server went away with this chunk
                    if (!open) {
                        close(p.client);
                        close(p.server);
                        pairs_.erase(pairs_.begin() + std::ptrdiff_t(i));
                    }
                    break;
                }
                if (stopped_ || frozen_) break;
            }
        }
    }

    const int targetPort_;
    int listener_ = -1;
    int port_ = 0;
    std::vector<Pair> pairs_;
    std::mutex mutex_;
    std::thread worker_;
    std::atomic<bool> quit_{false}, stopped_{false}, frozen_{false};
    std::atomic<int> clientChunks_{0}, stopAt_{-1}, freezeAt_{-1};
};

}  // namespace zr::test
