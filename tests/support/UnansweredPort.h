#pragma once

// A port on 127.0.0.1 where connections neither succeed nor fail: it
// listens, but its queue of pending connections is full and never taken,
// so the kernel drops every further attempt and the caller waits for its
// own time-out. A slow network, without leaving the machine.
class UnansweredPort {
public:
    UnansweredPort();
    ~UnansweredPort();
    UnansweredPort(const UnansweredPort&) = delete;
    UnansweredPort& operator=(const UnansweredPort&) = delete;

    int port() const { return port_; }

private:
    int listener_ = -1;
    int fillers_[3] = {-1, -1, -1};
    int port_ = -1;
};
