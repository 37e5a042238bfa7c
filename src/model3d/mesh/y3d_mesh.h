// A mesh: the unit of geometry handed to the draw context. It holds one reference on each of its
// arrays: the vertices, the indices (absent for a mesh drawn straight from its vertices) and the
// primitives. Copying a mesh shares the arrays; a default mesh has none.
#pragma once

#include "model3d/mesh/y3d_mesh_arrays.h"

class cY3DMesh {
public:
    cY3DMesh() = default;
    cY3DMesh(const cY3DMesh& other) { *this = other; }
    cY3DMesh(cY3DMesh&& other) noexcept
        : mVertices(other.mVertices), mIndices(other.mIndices), mPrimitives(other.mPrimitives) {
        other.mVertices = nullptr;
        other.mIndices = nullptr;
        other.mPrimitives = nullptr;
    }
    // Takes references on the source's arrays before giving up its own (so assigning a mesh to
    // itself, or to one sharing its arrays, changes no count).
    cY3DMesh& operator=(const cY3DMesh& other) {
        SetVertexArray(other.mVertices);
        SetIndexArray(other.mIndices);
        SetPrimitiveArray(other.mPrimitives);
        return *this;
    }
    cY3DMesh& operator=(cY3DMesh&& other) noexcept {
        if (this != &other) {
            Clear();
            mVertices = other.mVertices;
            mIndices = other.mIndices;
            mPrimitives = other.mPrimitives;
            other.mVertices = nullptr;
            other.mIndices = nullptr;
            other.mPrimitives = nullptr;
        }
        return *this;
    }
    ~cY3DMesh() { Clear(); }

    // Releases the primitive, index and vertex arrays, in that order.
    void Clear() {
        SetPrimitiveArray(nullptr);
        SetIndexArray(nullptr);
        SetVertexArray(nullptr);
    }

    cY3DVertexArray* GetVertexArray() const { return mVertices; }
    cY3DIndexArray* GetIndexArray() const { return mIndices; }
    cY3DPrimitiveArray* GetPrimitiveArray() const { return mPrimitives; }

    // Each holds the new array (a reference added) and releases the old one.
    void SetVertexArray(cY3DVertexArray* a) { Replace(mVertices, a); }
    void SetIndexArray(cY3DIndexArray* a) { Replace(mIndices, a); }
    void SetPrimitiveArray(cY3DPrimitiveArray* a) { Replace(mPrimitives, a); }

    uint32 GetVertexCount() const { return mVertices ? mVertices->GetCount() : 0; }
    uint32 GetPrimitiveCount() const { return mPrimitives ? static_cast<uint32>(mPrimitives->Primitives().size()) : 0; }

private:
    template <class T> static void Replace(T*& held, T* a) {
        if (held == a)
            return;
        if (a)
            a->AddRef();
        T* old = held;
        held = a;
        if (old)
            old->Release();
    }

    cY3DVertexArray* mVertices = nullptr;
    cY3DIndexArray* mIndices = nullptr;
    cY3DPrimitiveArray* mPrimitives = nullptr;
};
