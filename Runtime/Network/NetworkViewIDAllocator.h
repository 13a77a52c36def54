#pragma once
// Allocated view IDs come in batches that the server hands out: the server
// keeps who received each batch, a client the batches it received, and
// both take IDs from their available ranges front first.
#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Network/NetworkViewID.h"

class NetworkViewIDAllocator
{
public:
    NetworkViewIDAllocator() { Clear(50, 100, 0, -1); }

    void Clear(int batchSize, int minimumIDs, int serverPlayer, int ownPlayer);
    // The next batch number, given to the player; -1 once the batches
    // would pass the largest allocated ID the wire can carry.
    int AllocateBatch(int player);
    void FeedAvailableBatchOnServer(int batch);
    void FeedAvailableBatchOnClient(int batch);
    // The unassigned ID when no range is left.
    NetworkViewID AllocateViewID();
    // How many more batches keep at least the minimum available.
    int ShouldRequestMoreBatches() const;
    int FindOwner(const NetworkViewID& viewID) const;
    // Whether the ID is an allocated one of a batch the player received.
    bool IsInBatchOf(const NetworkViewID& viewID, int player) const;

    // On the server: an ID seen in use (an instantiate, state or a call
    // of its owner) uses its batch and every earlier batch of the owner,
    // since a client takes its IDs front first. The batches a player holds
    // beyond the last one seen in use are outstanding.
    void NoteUse(const NetworkViewID& viewID);
    int OutstandingBatches(int player) const;
    // The most batches a player may hold outstanding: a client keeps the
    // minimum available and asks for more in whole batches.
    int MaximumOutstandingBatches() const { return m_MinimumIDs / m_BatchSize + 1; }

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
    // Per player, the highest batch seen in use (server only).
    std::map<int, int> m_HighestUsedBatch;
};
