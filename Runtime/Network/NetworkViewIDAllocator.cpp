#include "Runtime/Network/NetworkViewIDAllocator.h"

#include <algorithm>

void NetworkViewIDAllocator::Clear(int batchSize, int minimumIDs, int serverPlayer, int ownPlayer)
{
    m_BatchSize = std::max(1, batchSize);
    m_MinimumIDs = minimumIDs;
    m_ServerPlayer = serverPlayer;
    m_OwnPlayer = ownPlayer;
    m_BatchOwners.clear();
    m_ReceivedBatches.clear();
    m_Available.clear();
    m_RequestsInFlight = 0;
}

int NetworkViewIDAllocator::AllocateBatch(int player)
{
    m_BatchOwners.push_back(player);
    return (int)m_BatchOwners.size() - 1;
}

void NetworkViewIDAllocator::FeedAvailableBatchOnServer(int batch)
{
    // ID 0 is never handed out.
    if (batch == 0)
        m_Available.push_back({ 1, (uint32_t)m_BatchSize - 1 });
    else
        m_Available.push_back({ (uint32_t)batch * (uint32_t)m_BatchSize, (uint32_t)m_BatchSize });
    if (m_Available.back().count == 0)
        m_Available.pop_back();
}

void NetworkViewIDAllocator::FeedAvailableBatchOnClient(int batch)
{
    m_ReceivedBatches.push_back(batch);
    m_Available.push_back({ (uint32_t)batch * (uint32_t)m_BatchSize, (uint32_t)m_BatchSize });
}

NetworkViewID NetworkViewIDAllocator::AllocateViewID()
{
    if (m_Available.empty())
        return NetworkViewID::Unassigned();
    Range& range = m_Available.front();
    const NetworkViewID id(0, range.next, NetworkViewID::kAllocatedID);
    ++range.next;
    if (--range.count == 0)
        m_Available.erase(m_Available.begin());
    return id;
}

int NetworkViewIDAllocator::ShouldRequestMoreBatches() const
{
    long available = (long)m_BatchSize * m_RequestsInFlight;
    for (const Range& range : m_Available)
        available += range.count;
    if (available >= m_MinimumIDs)
        return 0;
    return (int)((m_MinimumIDs - available - 1) / m_BatchSize + 1);
}

int NetworkViewIDAllocator::FindOwner(const NetworkViewID& viewID) const
{
    if (viewID.type == NetworkViewID::kSceneID)
        return m_ServerPlayer;
    const uint32_t batch = viewID.id / (uint32_t)m_BatchSize;
    if (m_ReceivedBatches.empty())
        return batch < m_BatchOwners.size() ? m_BatchOwners[batch] : -1;
    return std::find(m_ReceivedBatches.begin(), m_ReceivedBatches.end(), (int)batch) != m_ReceivedBatches.end()
               ? m_OwnPlayer
               : m_ServerPlayer;
}
