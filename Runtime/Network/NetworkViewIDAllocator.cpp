/*
 * Deals out view IDs in numbered batches, where batch n covers the IDs from n * m_BatchSize up to
 * the first ID of batch n + 1. The server numbers a batch by its position in m_BatchOwners, and
 * the feed methods queue its IDs as a range for AllocateViewID to draw from. Dividing an ID by the
 * batch size gives back its batch; FindOwner, IsInBatchOf and NoteUse rest on this, so server and
 * clients must use the same batch size.
 */
#include "Runtime/Network/NetworkViewIDAllocator.h"

#include <algorithm>

namespace
{
// The largest ID the compact form carries.
const uint64_t kLargestAllocatedID = 0x1FFFFFFF;
} // namespace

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
    m_HighestUsedBatch.clear();
}

int NetworkViewIDAllocator::AllocateBatch(int player)
{
    // With a batch size of 50 and two batches given out, nextEnd is 150 and the new batch's last
    // ID 149. The 64-bit product cannot wrap before it is compared with the limit.
    const uint64_t nextEnd = ((uint64_t)m_BatchOwners.size() + 1) * (uint64_t)m_BatchSize;
    if (nextEnd - 1 > kLargestAllocatedID)
        return -1;
    m_BatchOwners.push_back(player);
    return (int)m_BatchOwners.size() - 1;
}

void NetworkViewIDAllocator::FeedAvailableBatchOnServer(int batch)
{
    if (batch < 0)
        return;
    // ID 0 is never handed out.
    if (batch == 0)
        m_Available.push_back({ 1, (uint32_t)m_BatchSize - 1 });
    else
        m_Available.push_back({ (uint32_t)batch * (uint32_t)m_BatchSize, (uint32_t)m_BatchSize });
    // A batch size of 1 leaves batch 0 without IDs. An empty range must not stay queued:
    // AllocateViewID would hand out its next ID and wrap the count below zero.
    if (m_Available.back().count == 0)
        m_Available.pop_back();
}

void NetworkViewIDAllocator::FeedAvailableBatchOnClient(int batch)
{
    if (batch < 0 || ((uint64_t)batch + 1) * (uint64_t)m_BatchSize - 1 > kLargestAllocatedID)
        return;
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
    // IDs still on their way count as available, so asking again before the answer arrives does
    // not request the same batches twice.
    long available = (long)m_BatchSize * m_RequestsInFlight;
    for (const Range& range : m_Available)
        available += range.count;
    if (available >= m_MinimumIDs)
        return 0;
    // Rounds up to whole batches: with a minimum of 100, 30 available and batches of 50, 69 / 50 +
    // 1 gives 2.
    return (int)((m_MinimumIDs - available - 1) / m_BatchSize + 1);
}

int NetworkViewIDAllocator::FindOwner(const NetworkViewID& viewID) const
{
    if (viewID.type == NetworkViewID::kSceneID)
        return m_ServerPlayer;
    const uint32_t batch = viewID.id / (uint32_t)m_BatchSize;
    // Having received no batch selects the server's table, where an unknown batch gives -1. With
    // received batches, an ID outside them counts as the server player's.
    if (m_ReceivedBatches.empty())
        return batch < m_BatchOwners.size() ? m_BatchOwners[batch] : -1;
    return std::find(m_ReceivedBatches.begin(), m_ReceivedBatches.end(), (int)batch) != m_ReceivedBatches.end()
               ? m_OwnPlayer
               : m_ServerPlayer;
}

bool NetworkViewIDAllocator::IsInBatchOf(const NetworkViewID& viewID, int player) const
{
    if (viewID.type != NetworkViewID::kAllocatedID)
        return false;
    const uint32_t batch = viewID.id / (uint32_t)m_BatchSize;
    return batch < m_BatchOwners.size() && m_BatchOwners[batch] == player;
}

void NetworkViewIDAllocator::NoteUse(const NetworkViewID& viewID)
{
    if (viewID.type != NetworkViewID::kAllocatedID)
        return;
    const uint32_t batch = viewID.id / (uint32_t)m_BatchSize;
    if (batch >= m_BatchOwners.size())
        return;
    std::map<int, int>::iterator highest = m_HighestUsedBatch.insert(std::make_pair(m_BatchOwners[batch], -1)).first;
    highest->second = std::max(highest->second, (int)batch);
}

int NetworkViewIDAllocator::OutstandingBatches(int player) const
{
    std::map<int, int>::const_iterator highest = m_HighestUsedBatch.find(player);
    // Without a noted use this is -1, so the count starts at batch 0. A player owning batches 1, 3
    // and 4 with 3 as the highest used has one outstanding, batch 4.
    const int used = highest != m_HighestUsedBatch.end() ? highest->second : -1;
    int outstanding = 0;
    for (size_t batch = (size_t)(used + 1); batch < m_BatchOwners.size(); ++batch)
        outstanding += m_BatchOwners[batch] == player ? 1 : 0;
    return outstanding;
}
