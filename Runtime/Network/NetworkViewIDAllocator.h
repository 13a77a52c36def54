#pragma once
// Allocated view IDs come in batches that the server hands out: the server
// keeps who received each batch, a client the batches it received, and
// both take IDs from their available ranges front first.
#include <cstdint>
#include <vector>

#include "Runtime/Network/NetworkViewID.h"

class NetworkViewIDAllocator
{
public:
    NetworkViewIDAllocator() { Clear(50, 100, 0, -1); }

    void Clear(int batchSize, int minimumIDs, int serverPlayer, int ownPlayer);
    // The next batch number, given to the player.
    int AllocateBatch(int player);
    void FeedAvailableBatchOnServer(int batch);
    void FeedAvailableBatchOnClient(int batch);
    // The unassigned ID when no range is left.
    NetworkViewID AllocateViewID();
    // How many more batches keep at least the minimum available.
    int ShouldRequestMoreBatches() const;
    int FindOwner(const NetworkViewID& viewID) const;

    int GetBatchSize() const { return m_BatchSize; }
    int GetMinimumIDs() const { return m_MinimumIDs; }
    int GetRequestsInFlight() const { return m_RequestsInFlight; }
    void AddRequestsInFlight(int count) { m_RequestsInFlight += count; }
    const std::vector<int>& GetReceivedBatches() const { return m_ReceivedBatches; }
    const std::vector<int>& GetBatchOwners() const { return m_BatchOwners; }

private:
    struct Range
    {
        uint32_t next;
        uint32_t count;
    };
    std::vector<int> m_BatchOwners;
    std::vector<int> m_ReceivedBatches;
    std::vector<Range> m_Available;
    int m_BatchSize = 50;
    int m_MinimumIDs = 100;
    int m_RequestsInFlight = 0;
    int m_OwnPlayer = -1;
    int m_ServerPlayer = 0;
};
