#pragma once

#include <netinet/in.h>

// A TCP socket listening on 127.0.0.1 at a port the system picks, which is
// put into address. Throws std::runtime_error when there is none to be had.
int listenOnLoopback(int backlog, sockaddr_in& address);
