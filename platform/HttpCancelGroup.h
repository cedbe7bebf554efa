#pragma once

#include <mutex>
#include <vector>

class THttpClient;

// Requests that another thread may end: each client belongs to the group
// for the span of its request (a TMember on its stack). Cancel ends the
// requests under way and every one that joins later.
class THttpCancelGroup {
public:
    class TMember {
    public:
        TMember(THttpCancelGroup& Group, THttpClient& Client);
        ~TMember();
        TMember(const TMember&) = delete;
        TMember& operator=(const TMember&) = delete;

    private:
        THttpCancelGroup& FGroup;
        THttpClient& FClient;
    };

    // May be called from any thread.
    void Cancel();
    bool Cancelled() const;

private:
    mutable std::mutex FMutex;
    std::vector<THttpClient*> FClients;
    bool FCancelled = false;
};
