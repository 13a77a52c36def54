#pragma once
// A shader property ID the terrain looks up once per registry of names: the
// names are forgotten when the shader library stops, and a restarted library
// numbers them anew, so an ID kept past that names another property.
#include <atomic>
#include <cstdint>

#include "Runtime/GfxDevice/ShaderPropertyNames.h"

class TerrainPropertyID
{
public:
    explicit TerrainPropertyID(const char* name) : m_Name(name) {}

    // Any thread: two threads looking it up at once store the same ID.
    int Get() const
    {
        const uint32_t generation = GetShaderPropertyNamesGeneration();
        if (m_Generation.load(std::memory_order_acquire) != generation)
        {
            m_ID.store(GetShaderPropertyID(m_Name), std::memory_order_relaxed);
            m_Generation.store(generation, std::memory_order_release);
        }
        return m_ID.load(std::memory_order_relaxed);
    }
    operator int() const { return Get(); }

private:
    const char* m_Name;
    mutable std::atomic<uint32_t> m_Generation{0};
    mutable std::atomic<int> m_ID{-1};
};
