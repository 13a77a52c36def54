/*
 * Exercises a doubly linked list whose links sit inside the listed objects, and which closes into
 * a ring through a head node of its own. The tests embed nodes in Items, move them about, then
 * read the order back with Values and check the links and the count with ExpectConsistent. A node
 * has one pair of links and so belongs to one list at a time, which is why adding it somewhere
 * else has to take it out of its old place first. The lists do not own the Items: the tests create
 * and destroy these themselves.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Utilities/IntrusiveList.h"

namespace
{
// A list element for the tests. The node is given the Item's address, so a walk over bare nodes
// can get back to the value.
struct Item
{
    explicit Item(int v) : value(v), node(this) {}
    int value;
    ListNode<Item> node;
};

std::vector<int> Values(const IntrusiveList& list)
{
    std::vector<int> values;
    // End() is the head, not an element, so the walk must stop there before the cast: no Item
    // stands behind it.
    for (IntrusiveListNode* n = list.First(); n != list.End(); n = n->GetNext())
        values.push_back(static_cast<ListNode<Item>*>(n)->GetData()->value);
    return values;
}

// Every node's neighbours point back at it, around the head in both directions.
void ExpectConsistent(const IntrusiveList& list)
{
    const IntrusiveListNode* head = list.End();
    size_t forward = 0;
    for (IntrusiveListNode* n = list.First(); n != head; n = n->GetNext())
    {
        // For the last node GetNext() is the head, so this also covers the head's own back
        // pointer.
        ASSERT_EQ(n, n->GetNext()->GetPrev());
        // The cap turns a ring that never comes back to the head into a failure instead of a hang.
        ASSERT_LT(++forward, 1000u);
    }
    size_t backward = 0;
    for (IntrusiveListNode* n = list.Last(); n != head; n = n->GetPrev())
        ASSERT_LT(++backward, 1000u);
    EXPECT_EQ(forward, backward);
    EXPECT_EQ(forward, list.Count());
    EXPECT_EQ(forward == 0, list.empty());
}
} // namespace

TEST(IntrusiveList, PushBackAppendsAndMovesNodesBetweenLists)
{
    Item a(1), b(2), c(3);
    IntrusiveList first, second;
    first.PushBack(a.node);
    first.PushBack(b.node);
    first.PushBack(c.node);
    EXPECT_EQ(std::vector<int>({ 1, 2, 3 }), Values(first));

    // The node is still linked in the first list here, so this call has to close the gap between
    // the head and b as well as append.
    second.PushBack(a.node);
    EXPECT_EQ(std::vector<int>({ 2, 3 }), Values(first));
    EXPECT_EQ(std::vector<int>({ 1 }), Values(second));
    ExpectConsistent(first);
    ExpectConsistent(second);
}

TEST(IntrusiveList, PushBackOfTheLastNodeChangesNothing)
{
    Item a(1), b(2);
    IntrusiveList list;
    list.PushBack(a.node);
    list.PushBack(b.node);
    // The node is already the tail, so its new neighbour would be itself; linking it carelessly
    // would cut it off from the ring.
    list.PushBack(b.node);
    EXPECT_EQ(std::vector<int>({ 1, 2 }), Values(list));
    ExpectConsistent(list);
}

TEST(IntrusiveList, RemoveFromListIsSafeOutsideAListAndTwice)
{
    Item a(1), b(2);
    a.node.RemoveFromList();
    EXPECT_FALSE(a.node.IsInList());

    IntrusiveList list;
    list.PushBack(a.node);
    list.PushBack(b.node);
    a.node.RemoveFromList();
    // The first removal left both pointers null, and that is how the second can tell there is
    // nothing to unlink.
    a.node.RemoveFromList();
    EXPECT_EQ(nullptr, a.node.GetPrev());
    EXPECT_EQ(nullptr, a.node.GetNext());
    EXPECT_EQ(std::vector<int>({ 2 }), Values(list));
    ExpectConsistent(list);
}

TEST(IntrusiveList, InsertBefore)
{
    Item a(1), b(2), c(3);
    IntrusiveList list;
    list.PushBack(a.node);
    list.PushBack(c.node);
    IntrusiveList::InsertBefore(c.node, b.node);
    EXPECT_EQ(std::vector<int>({ 1, 2, 3 }), Values(list));
    // A node put before itself has to stay where it is.
    IntrusiveList::InsertBefore(b.node, b.node);
    EXPECT_EQ(std::vector<int>({ 1, 2, 3 }), Values(list));
    // Moves the tail to the front within one list: 1, 2, 3 becomes 3, 1, 2.
    IntrusiveList::InsertBefore(a.node, c.node);
    EXPECT_EQ(std::vector<int>({ 3, 1, 2 }), Values(list));
    ExpectConsistent(list);
}

// The update passes' step: from one node left to none, into an empty list
// and onto one that has nodes; both lists stay sound at every step.
TEST(IntrusiveList, MoveFirstToBackOfTakesTheFirstNodeToTheOtherListsEnd)
{
    Item a(1), b(2), c(3), d(4);
    IntrusiveList from, to;
    from.PushBack(a.node);
    from.PushBack(b.node);
    from.PushBack(c.node);
    to.PushBack(d.node);
    // Each row is the state after that step: step 0 takes 1 from { 1, 2, 3 }, leaving { 2, 3 } and
    // { 4, 1 }.
    const std::vector<std::vector<int>> expectedFrom = { { 2, 3 }, { 3 }, {} };
    const std::vector<std::vector<int>> expectedTo = { { 4, 1 }, { 4, 1, 2 }, { 4, 1, 2, 3 } };
    for (size_t step = 0; step < expectedFrom.size(); ++step)
    {
        from.MoveFirstToBackOf(to);
        EXPECT_EQ(expectedFrom[step], Values(from)) << step;
        EXPECT_EQ(expectedTo[step], Values(to)) << step;
        ExpectConsistent(from);
        ExpectConsistent(to);
    }
    IntrusiveList empty;
    to.MoveFirstToBackOf(empty);
    EXPECT_EQ(std::vector<int>({ 4 }), Values(empty));
    // A moved node still leaves its new list on its own.
    a.node.RemoveFromList();
    EXPECT_EQ(std::vector<int>({ 2, 3 }), Values(to));
    ExpectConsistent(to);
}

TEST(IntrusiveList, AppendListMovesEverythingInOrder)
{
    Item a(1), b(2), c(3);
    IntrusiveList list, other, empty;
    list.PushBack(a.node);
    other.PushBack(b.node);
    other.PushBack(c.node);

    list.AppendList(empty);
    EXPECT_EQ(std::vector<int>({ 1 }), Values(list));

    list.AppendList(other);
    EXPECT_EQ(std::vector<int>({ 1, 2, 3 }), Values(list));
    EXPECT_TRUE(other.empty());
    ExpectConsistent(list);
    ExpectConsistent(other);
}

TEST(IntrusiveList, ClearUnlinksEveryNode)
{
    Item a(1), b(2);
    IntrusiveList list;
    list.PushBack(a.node);
    list.PushBack(b.node);
    list.Clear();
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(a.node.IsInList());
    EXPECT_FALSE(b.node.IsInList());
    ExpectConsistent(list);
}

TEST(IntrusiveList, Swap)
{
    struct Case { std::vector<int> a; std::vector<int> b; };
    // The end nodes point at their list's head, so a swap must repoint them too; an empty side has
    // no such nodes and is tried on each side and on both.
    const Case cases[] = { { {}, { 1, 2 } }, { { 1, 2 }, {} }, { { 1 }, { 2, 3 } }, { {}, {} } };
    for (const Case& c : cases)
    {
        std::vector<Item*> items;
        IntrusiveList a, b;
        for (int v : c.a)
        {
            items.push_back(new Item(v));
            a.PushBack(items.back()->node);
        }
        for (int v : c.b)
        {
            items.push_back(new Item(v));
            b.PushBack(items.back()->node);
        }
        a.Swap(b);
        EXPECT_EQ(c.b, Values(a));
        EXPECT_EQ(c.a, Values(b));
        ExpectConsistent(a);
        ExpectConsistent(b);
        // Clear unlinks the nodes without deleting the Items, which are still needed for the loop
        // below.
        a.Clear();
        b.Clear();
        for (Item* item : items)
            delete item;
    }
}

TEST(IntrusiveList, ANodeLeavesItsListWhenItIsDestroyed)
{
    IntrusiveList list;
    Item a(1);
    {
        // Dies before the list does, so its node has to unlink itself or the list would keep a
        // pointer to a dead object.
        Item b(2);
        list.PushBack(a.node);
        list.PushBack(b.node);
    }
    EXPECT_EQ(std::vector<int>({ 1 }), Values(list));
    ExpectConsistent(list);
}
