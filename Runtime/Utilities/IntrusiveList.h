#pragma once
#include <cstddef>

// Doubly linked list whose nodes live inside the objects they link: linking
// and unlinking never allocate, and an object leaves its list in constant
// time from wherever it is. A node in no list has both pointers null.
class IntrusiveListNode
{
public:
    IntrusiveListNode() {}
    ~IntrusiveListNode() { RemoveFromList(); }
    IntrusiveListNode(const IntrusiveListNode&) = delete;
    IntrusiveListNode& operator=(const IntrusiveListNode&) = delete;

    bool IsInList() const { return m_Prev != nullptr; }
    // Inline: the behaviour update passes unlink and relink nodes on every call.
    void RemoveFromList()
    {
        if (!IsInList())
            return;
        m_Prev->m_Next = m_Next;
        m_Next->m_Prev = m_Prev;
        m_Prev = nullptr;
        m_Next = nullptr;
    }

    IntrusiveListNode* GetPrev() const { return m_Prev; }
    IntrusiveListNode* GetNext() const { return m_Next; }

private:
    friend class IntrusiveList;
    IntrusiveListNode* m_Prev = nullptr;
    IntrusiveListNode* m_Next = nullptr;
};

// A node that knows the object it is embedded in.
template<class T>
class ListNode : public IntrusiveListNode
{
public:
    explicit ListNode(T* data = nullptr) : m_Data(data) {}
    T* GetData() const { return m_Data; }
    void SetData(T* data) { m_Data = data; }
    ListNode* GetNextNode() const { return static_cast<ListNode*>(GetNext()); }
private:
    T* m_Data;
};

// Circular through its head, which is itself a node but not an element; an
// empty list's head points to itself both ways.
class IntrusiveList
{
public:
    IntrusiveList();
    ~IntrusiveList() { Clear(); }
    IntrusiveList(const IntrusiveList&) = delete;
    IntrusiveList& operator=(const IntrusiveList&) = delete;

    bool empty() const { return m_Head.m_Next == &m_Head; }
    IntrusiveListNode* First() const { return m_Head.m_Next; }
    IntrusiveListNode* Last() const { return m_Head.m_Prev; }
    // The head: iteration stops when it is reached.
    const IntrusiveListNode* End() const { return &m_Head; }

    void PushBack(IntrusiveListNode& node) { InsertBefore(m_Head, node); }
    void PushFront(IntrusiveListNode& node) { InsertBefore(*m_Head.m_Next, node); }
    static void InsertBefore(IntrusiveListNode& position, IntrusiveListNode& node)
    {
        if (&position == &node)
            return;
        node.RemoveFromList();
        node.m_Prev = position.m_Prev;
        node.m_Next = &position;
        position.m_Prev->m_Next = &node;
        position.m_Prev = &node;
    }
    // Moves the first node of this list, which must have one, to the end of
    // another list: the update passes' step before each call, inline and
    // without the tests a node of unknown place needs.
    void MoveFirstToBackOf(IntrusiveList& other)
    {
        IntrusiveListNode* node = m_Head.m_Next;
        IntrusiveListNode* next = node->m_Next;
        IntrusiveListNode* last = other.m_Head.m_Prev;
        m_Head.m_Next = next;
        next->m_Prev = &m_Head;
        node->m_Prev = last;
        node->m_Next = &other.m_Head;
        last->m_Next = node;
        other.m_Head.m_Prev = node;
    }
    // Moves every node of other, first to last, to the end of this list.
    void AppendList(IntrusiveList& other);
    void Clear();
    void Swap(IntrusiveList& other);
    size_t Count() const;

private:
    // Links the nodes first..last (or the head itself) in around the head.
    static void LinkHead(IntrusiveListNode* head, IntrusiveListNode* first, IntrusiveListNode* last);

    IntrusiveListNode m_Head;
};
