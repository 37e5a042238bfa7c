// Texture bindings for the renderer's tests: the reference count of a binding that deletes itself,
// a binding told apart by its instance (0 for an uploaded image) that keeps the pixels last
// uploaded into it, and a factory that hands out shared bindings by instance and a new binding for
// every uploaded image, counting what it made and updated.
#pragma once

#include <algorithm>
#include <map>
#include <vector>

#include "model3d/interfaces/y3d_texture_binding.h"
#include "model3d/resources/y3d_texture_buffer_info.h"
#include "persist/interfaces/kw_persist_resource_key.h"

namespace rendertest {

// A binding made with new that starts with its maker's one reference and deletes itself (as the
// `Self` it is) when the last one is released.
template <class Self> class SelfDeletingBinding : public cY3DTextureBinding {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return ++refs; }
    uint32 Release() override {
        if (--refs == 0) {
            delete static_cast<Self*>(this);
            return 0;
        }
        return refs;
    }
    uint32 refs = 1;
};

class FakeBinding final : public SelfDeletingBinding<FakeBinding> {
public:
    explicit FakeBinding(uint32 i) : instance(i) {}
    uint32 instance;
    std::vector<std::vector<uint8>> levels; // the pixels last uploaded, level by level
};

// Keeps the shared textures it is told of, by instance, and copies every uploaded image.
class FakeBindingFactory final : public cIY3DTextureBindingFactory {
public:
    ~FakeBindingFactory() {
        for (auto& [id, b] : shared)
            b->Release();
    }
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    bool GetBinding(const cKWPersistResourceKey&, cY3DTextureBinding** out) override { return *out = nullptr, false; }
    bool GetBinding(uint32 instance, cY3DTextureBinding** out) override {
        auto it = shared.find(instance);
        *out = it == shared.end() ? nullptr : it->second;
        if (*out)
            (*out)->AddRef();
        return *out != nullptr;
    }
    bool GetBinding(const cY3DTextureBufferInfo* image, cY3DTextureBinding** out) override {
        auto* b = new FakeBinding(0);
        Copy(b, image);
        ++made;
        *out = b;
        return true;
    }
    void SetBindingImageData(cY3DTextureBinding* binding, const cY3DTextureBufferInfo* image) override {
        Copy(static_cast<FakeBinding*>(binding), image);
        ++updated;
    }
    bool GetBindingInfo(const cY3DTextureBinding* b, cY3DTextureBindingInfo* out) const override {
        out->instance = static_cast<const FakeBinding*>(b)->instance;
        return true;
    }
    uint32 GetBindingSortValue(const cY3DTextureBinding*) const override { return 1; }
    uint32 GetResGroup() const override { return 0x1ABE787D; }
    FakeBinding* Share(uint32 instance) { return shared[instance] = new FakeBinding(instance); }

    void Copy(FakeBinding* b, const cY3DTextureBufferInfo* image) {
        b->levels.clear();
        uint32 w = image->width, h = image->height;
        for (uint32 l = 0; l < image->levelCount; ++l) {
            // Whole blocks: a compressed level of a side that is no multiple of 4 fills its last block.
            const size_t bytes =
                size_t((w + block - 1) / block * block) * ((h + block - 1) / block * block) * bits / 8;
            b->levels.emplace_back(image->pixels[l], image->pixels[l] + bytes);
            w = std::max(1u, w / 2);
            h = std::max(1u, h / 2);
        }
    }
    std::map<uint32, FakeBinding*> shared;
    uint32 bits = 32, block = 1;
    int made = 0, updated = 0;
};

} // namespace rendertest
