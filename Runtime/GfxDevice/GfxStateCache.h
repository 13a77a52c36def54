#pragma once
// Interning of render-state objects: one object per distinct description, so
// callers may compare state pointers for identity. The cache owns its objects
// for its whole life.
#include <map>
#include <memory>

template<class Description, class State>
class GfxStateCache
{
public:
    // Returns the object made for an equal description, or makes one: a copy
    // of the description, then whatever the device translates it into.
    template<class Translate>
    State* FindOrCreate(const Description& description, Translate translate)
    {
        typename Map::iterator it = m_States.find(description);
        if (it != m_States.end())
            return it->second.get();
        std::unique_ptr<State> state(new State());
        state->sourceState = description;
        translate(*state);
        State* result = state.get();
        m_States.emplace(description, std::move(state));
        return result;
    }

    State* FindOrCreate(const Description& description)
    {
        return FindOrCreate(description, [](State&) {});
    }

    size_t Size() const { return m_States.size(); }

private:
    typedef std::map<Description, std::unique_ptr<State> > Map;
    Map m_States;
};
