#pragma once
// The current values of shader properties by property ID: floats, vectors
// (colours are vectors), matrices and texture environments. Every texture
// property has two companion vectors programs read, "<name>_ST" (scale,
// offset) and "<name>_TexelSize" (1/width, 1/height, width, height), kept in
// step with the texture and its placement.
#include <cstddef>
#include <cstdint>
#include <map>

#include "External/vorlex/Library/PropertyIndex.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

class Texture;

namespace Vorlex
{
class TexEnv;

struct TexEnvEntry
{
    TexEnv* texEnv = nullptr;              // owned by the sheet
    Vector4f* scaleOffset = nullptr;       // "_ST"
    Vector4f* texelSizeVector = nullptr;   // "_TexelSize"
    // The built-in vector a companion's name is, else -1. Such a companion
    // is the current device's value: the sheet aims it there afresh before
    // it writes, as the device it was aimed at before may be gone.
    int scaleOffsetBuiltin = -1;
    int texelSizeBuiltin = -1;
};

class PropertySheet
{
public:
    typedef std::map<int32_t, float> Floats;
    typedef std::map<int32_t, Vector4f> Vectors;
    typedef std::map<int32_t, Matrix4x4f> Matrices;
    typedef std::map<int32_t, TexEnvEntry> TexEnvs;

    PropertySheet() = default;
    // Companion values are copied; the environments are new ones.
    PropertySheet(const PropertySheet& other);
    PropertySheet& operator=(const PropertySheet&) = delete;
    ~PropertySheet();

    // Inline: every applied pass looks its values up here.
    float GetFloat(int id) const
    {
        Floats::const_iterator it = m_Floats.find(id);
        return it != m_Floats.end() ? it->second : 0.0f;
    }
    // Vectors and environments through their indexes: the passes' hottest
    // look-ups.
    const Vector4f* GetVector(int id) const { return m_VectorIndex.Find(id); }
    const Vector4f* GetVectorOrZero(int id) const;
    const Matrix4x4f* GetMatrix(int id) const
    {
        Matrices::const_iterator it = m_Matrices.find(id);
        return it != m_Matrices.end() ? &it->second : nullptr;
    }
    TexEnv* GetTexEnv(int id) const
    {
        const TexEnvEntry* entry = GetTexEnvEntry(id);
        return entry != nullptr ? entry->texEnv : nullptr;
    }
    const TexEnvEntry* GetTexEnvEntry(int id) const { return m_TexEnvIndex.Find(id); }
    bool HasFloat(int id) const { return m_Floats.count(id) != 0; }
    bool HasVector(int id) const { return GetVector(id) != nullptr; }
    bool HasMatrix(int id) const { return m_Matrices.count(id) != 0; }
    bool HasTexEnv(int id) const { return GetTexEnvEntry(id) != nullptr; }
    bool HasProperty(int id) const { return HasFloat(id) || HasVector(id) || HasMatrix(id) || HasTexEnv(id); }
    size_t GetMemoryEstimate() const;

    void SetFloat(int id, float value) { m_Floats[id] = value; }
    void SetVector(int id, const float value[4]) { StoreVector(id, Vector4f(value[0], value[1], value[2], value[3])); }
    void SetVector(int id, float x, float y, float z, float w) { StoreVector(id, Vector4f(x, y, z, w)); }
    void SetVectorComponent(int id, int component, float value);
    // True when the matrix was not there before.
    bool SetMatrix(int id, const float value[16]);
    TexEnv* SetTexture(int id, Texture* texture);
    void SetTextureWithPlacement(int id, Texture* texture, float scaleX, float scaleY, float offsetX, float offsetY,
                                 float pivotX, float pivotY, float rotation);
    void SetTextureScale(int id, float x, float y);
    void SetTextureOffset(int id, float x, float y);
    // 0 and 1 the scale, 2 and 3 the offset.
    void SetTextureScaleOffsetComponent(int id, int component, float value);
    void SetTextureRotation(int id, float degrees);

    // The entry, its companions aimed at the current device.
    TexEnvEntry& GetOrCreateTexEnv(int id);
    void EnsureTexEnvCompanions(int id, TexEnvEntry& entry);
    // Drops the environment and forgets where its companions were: those of
    // built-in names are the current device's values, which go with it.
    void RemoveTexEnv(int id);

    // destination := from lerped towards to, for the floats and vectors of
    // from; t is not clamped.
    static void Lerp(PropertySheet& destination, const PropertySheet& from, const PropertySheet& to, float t);

    const Floats& GetFloats() const { return m_Floats; }
    const Vectors& GetVectors() const { return m_Vectors; }
    const Matrices& GetMatrices() const { return m_Matrices; }
    const TexEnvs& GetTexEnvs() const { return m_TexEnvs; }

private:
    void StoreVector(int id, const Vector4f& value)
    {
        std::pair<Vectors::iterator, bool> result = m_Vectors.insert_or_assign(id, value);
        if (result.second)
            m_VectorIndex.Add(id, &result.first->second);
    }
    // The vector of that ID, made (with the given value) if absent.
    Vector4f& EmplaceVector(int id, const Vector4f& initial);
    TexEnvEntry& EmplaceTexEnv(int id, const TexEnvEntry& entry);

    // Gives the entry's environment the texture and fills both companions;
    // false for no texture.
    void AssignTextureToEntry(int id, TexEnvEntry& entry, Texture* texture);
    void FillCompanions(TexEnvEntry& entry, Texture* texture);
    void CheckDimension(int id, const TexEnvEntry& entry, Texture* texture, int line);

    Floats m_Floats;
    Vectors m_Vectors;
    Matrices m_Matrices;
    TexEnvs m_TexEnvs;
    // Every entry of m_Vectors and m_TexEnvs, kept in step by the members
    // that insert and erase.
    PropertyIndex<Vector4f> m_VectorIndex;
    PropertyIndex<TexEnvEntry> m_TexEnvIndex;
};
} // namespace Vorlex
