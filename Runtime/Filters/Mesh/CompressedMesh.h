#pragma once
// A mesh's channels and indices quantised and bit-packed, as a mesh with a
// compression level is stored. It lives only while a mesh is written or
// read: the writer packs a fresh record, the reader unpacks what it read.
#include "Runtime/Filters/Mesh/PackedBitVector.h"

class Mesh;

struct CompressedMesh
{
    PackedBitVectorFloat m_Vertices;
    PackedBitVectorFloat m_UV;
    PackedBitVectorFloat m_BindPoses;
    PackedBitVectorFloat m_Normals;
    PackedBitVectorInt m_NormalSigns;
    PackedBitVectorFloat m_Tangents;
    PackedBitVectorInt m_TangentSigns;
    PackedBitVectorInt m_Weights;
    PackedBitVectorInt m_BoneIndices;
    PackedBitVectorInt m_Triangles;

    static const char* GetTypeString() { return "CompressedMesh"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    // Fills this fresh record from the mesh's positions, texture
    // coordinates, normals, tangents, skin and indices.
    void Pack(const Mesh& mesh, int level);
    // The mesh's index buffer and channels from the record. A vector that
    // does not fit the record's vertices (its counts, signs, weights or
    // bytes) is left out with an error, its channel empty; unreadable
    // positions or indices leave the mesh without either.
    void Unpack(Mesh& mesh) const;
};

template<class TransferFunction>
void CompressedMesh::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Vertices, "m_Vertices");
    transfer.Transfer(m_UV, "m_UV");
    transfer.Transfer(m_BindPoses, "m_BindPoses");
    transfer.Transfer(m_Normals, "m_Normals");
    transfer.Transfer(m_Tangents, "m_Tangents");
    transfer.Transfer(m_Weights, "m_Weights");
    transfer.Transfer(m_NormalSigns, "m_NormalSigns");
    transfer.Transfer(m_TangentSigns, "m_TangentSigns");
    transfer.Transfer(m_BoneIndices, "m_BoneIndices");
    transfer.Transfer(m_Triangles, "m_Triangles");
}
