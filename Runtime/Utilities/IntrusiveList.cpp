/*
 * Whole-list operations of a circular list that owns none of its nodes and only rewrites their
 * links; the head stands at both ends, so no step needs a null test.
 */
#include "Runtime/Utilities/IntrusiveList.h"

IntrusiveList::IntrusiveList()
{
    m_Head.m_Prev = &m_Head;
    m_Head.m_Next = &m_Head;
}

void IntrusiveList::AppendList(IntrusiveList& other)
{
    // Appending a list to itself would never end, as each pushed node stays in it.
    if (&other == this)
        return;
    while (!other.empty())
        PushBack(*other.First());
}

void IntrusiveList::Clear()
{
    IntrusiveListNode* node = m_Head.m_Next;
    while (node != &m_Head)
    {
        IntrusiveListNode* next = node->m_Next;
        node->m_Prev = nullptr;
        node->m_Next = nullptr;
        node = next;
    }
    m_Head.m_Prev = &m_Head;
    m_Head.m_Next = &m_Head;
}

void IntrusiveList::LinkHead(IntrusiveListNode* head, IntrusiveListNode* first, IntrusiveListNode* last)
{
    head->m_Next = first;
    head->m_Prev = last;
    first->m_Prev = head;
    last->m_Next = head;
}

void IntrusiveList::Swap(IntrusiveList& other)
{
    if (&other == this)
        return;
    IntrusiveListNode* headA = &m_Head;
    IntrusiveListNode* headB = &other.m_Head;
    // An empty side's head points to itself.
    IntrusiveListNode* firstA = empty() ? headB : headA->m_Next;
    IntrusiveListNode* lastA = empty() ? headB : headA->m_Prev;
    IntrusiveListNode* firstB = other.empty() ? headA : headB->m_Next;
    IntrusiveListNode* lastB = other.empty() ? headA : headB->m_Prev;
    // The four ends must be read before this call, which overwrites headA's links. If this list
    // was empty, firstA and lastA are headB, and the second call makes headB point to itself.
    LinkHead(headA, firstB, lastB);
    LinkHead(headB, firstA, lastA);
}

size_t IntrusiveList::Count() const
{
    size_t count = 0;
    for (const IntrusiveListNode* node = m_Head.m_Next; node != &m_Head; node = node->m_Next)
        ++count;
    return count;
}
