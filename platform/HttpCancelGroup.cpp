/*
 * TMember adds a client to the group's list and removes it again, all under one mutex, so Cancel
 * from any thread reaches every client still registered.
 */
#include "platform/HttpCancelGroup.h"

#include "platform/HttpClient.h"

THttpCancelGroup::TMember::TMember(THttpCancelGroup& Group, THttpClient& Client)
    : FGroup(Group)
    , FClient(Client)
{
    std::lock_guard lock(FGroup.FMutex);
    FGroup.FClients.push_back(&FClient);
    // A client that joins after Cancel is cancelled at once under the same lock, so none slips in
    // unnoticed.
    if (FGroup.FCancelled) {
        FClient.Cancel();
    }
}

THttpCancelGroup::TMember::~TMember()
{
    std::lock_guard lock(FGroup.FMutex);
    std::erase(FGroup.FClients, &FClient);
}

void THttpCancelGroup::Cancel()
{
    std::lock_guard lock(FMutex);
    FCancelled = true;
    for (THttpClient* client : FClients) {
        client->Cancel();
    }
}

bool THttpCancelGroup::Cancelled() const
{
    std::lock_guard lock(FMutex);
    return FCancelled;
}
