#pragma once
// The identity of one animated target below an Animation component (path,
// class, attribute, script) with its cached hash, and the table that gives
// each identity its binding index.
#include <cstdint>
#include <cstring>

#include <sparsehash/dense_hash_map>

class Object;

// The ELF symbol-table hash over the bytes, each taken as signed.
inline uint32_t HashStringELF(const char* text)
{
    uint32_t h = 0;
    for (const char* p = text; *p != 0; ++p)
    {
        h = (h << 4) + uint32_t(int32_t(static_cast<signed char>(*p)));
        const uint32_t g = h & 0xF0000000u;
        h ^= g ^ (g >> 24);
    }
    return h;
}

// 0 and 1 mark the table's empty and deleted keys: such hashes become 2.
inline uint32_t CurveIDHash(const char* path, const char* attribute, int classID)
{
    const uint32_t hash = HashStringELF(path) ^ HashStringELF(attribute) ^ uint32_t(classID);
    return hash < 2 ? 2 : hash;
}

struct CurveID
{
    const char* path;
    int classID;
    const char* attribute;
    Object* script;
    uint32_t hash;

    CurveID() : path(""), classID(-1), attribute(""), script(nullptr), hash(0) {}
    CurveID(const char* p, int c, const char* a, Object* s, uint32_t h) : path(p), classID(c), attribute(a), script(s), hash(h) {}
};

// The hash first: most unequal keys are told apart without their strings.
inline bool CurveIDEqual(const CurveID& a, const CurveID& b)
{
    return a.hash == b.hash && a.classID == b.classID && std::strcmp(a.path, b.path) == 0 &&
           std::strcmp(a.attribute, b.attribute) == 0 && a.script == b.script;
}

struct CurveIDHasher
{
    size_t operator()(const CurveID& id) const { return id.hash; }
};
struct CurveIDEqualTo
{
    bool operator()(const CurveID& a, const CurveID& b) const { return CurveIDEqual(a, b); }
};

// Identity -> binding index, in first-insertion order of the indices.
class CurveIDMap : public google::dense_hash_map<CurveID, int, CurveIDHasher, CurveIDEqualTo>
{
public:
    CurveIDMap()
    {
        CurveID empty;
        empty.hash = 0;
        set_empty_key(empty);
        CurveID deleted;
        deleted.hash = 1;
        set_deleted_key(deleted);
    }
};
