/*
 * Fills the pending-connection queue of a listener that never accepts, so later connections to its
 * port get no answer.
 */
#include "tests/support/UnansweredPort.h"

#include "tests/support/LoopbackListener.h"

#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

UnansweredPort::UnansweredPort()
{
    sockaddr_in address{};
    listener_ = listenOnLoopback(0, address);
    port_ = ntohs(address.sin_port);
    // A backlog of 0 still queues one connection; the others fill whatever
    // the kernel adds to it.
    for (int& filler : fillers_) {
        // Non-blocking connects return at once and their handshakes finish in the kernel; the 100
        // ms sleep gives them time before callers use the port.
        filler = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

UnansweredPort::~UnansweredPort()
{
    for (int filler : fillers_) {
        if (filler >= 0) {
            close(filler);
        }
    }
    if (listener_ >= 0) {
        close(listener_);
    }
}
