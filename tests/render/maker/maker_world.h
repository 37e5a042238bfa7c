// The model maker tests' world: the resource manager over the built data folder's starter models,
// exemplars cached by key, and the stated memory of the machine; the occupants, placeable objects
// and view are in maker_occupants.h.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "framework/core/qp_pointers.h"
#include "model3d/resources/y3d_res_model_factory.h"
#include "model3d/resources/y3d_res_model_interface.h"
#include "occupants/manager/vx9_occupant_manager.h"
#include "persist/packed/packed_file_segment.h"
#include "persist/resources/kw_persist_resource_manager_impl.h"
#include "props/vx_res_exemplar.h"
#include "props/vx_res_exemplar_factory.h"
#include "render/maker/maker_occupants.h"
#include "render/maker/vx9_system_memory.h"

namespace makertest {

inline bool StatedMemory(uint32& total, uint32& free);
struct MakerMemory {
    static inline uint32 total = 64, free = 16;
};
inline bool StatedMemory(uint32& total, uint32& free) {
    total = MakerMemory::total;
    free = MakerMemory::free;
    return true;
}

// The resource manager over the data folder's starter models, QP::spRM while the world lives.
class StarterModelWorld : public ::testing::Test {
protected:
    StarterModelWorld() {
        rm = new cKWPersistResourceManager;
        rm->RegisterObjectFactory(0xFAD0F0B6, kY3DResModelType, new cY3DResModelFactory);
        exemplars = new cVXResExemplarFactory;
        rm->RegisterObjectFactory(0x453429B3, kExemplarTypeID, exemplars);
        segment = new cKWDBSegmentPackedFile;
        const std::string path = std::string(VELDRANE_DATA_FOLDER) + "/Models.dat";
        const cJNString name(path.c_str());
        EXPECT_TRUE(segment->Init(1, &name, false)) << path;
        EXPECT_TRUE(segment->Open(true, false)) << path;
        EXPECT_TRUE(rm->RegisterDBSegment(*segment));
        QP::spRM = rm.get();
        VX9SetSystemMemorySource(&StatedMemory);
        MakerMemory::total = 64;
        MakerMemory::free = 16;
    }
    ~StarterModelWorld() override {
        VX9SetSystemMemorySource(nullptr);
        QP::spRM = nullptr;
        rm->UnregisterDBSegment(*segment);
        segment->Close();
    }

    // A new exemplar cached under the key, to which the caller adds properties.
    cJNAutoRefCount<cVXResExemplar> CachedExemplar(uint32 type, uint32 group, uint32 instance) {
        cJNAutoRefCount<cIVXResExemplar> e;
        EXPECT_TRUE(exemplars->CreateInstance(kExemplarTypeID, kIVXResExemplarIID, e.AsPPVoidParam()));
        e->SetKey(cKWPersistResourceKey(type, group, instance));
        cIKWPersistResource* resource = nullptr;
        EXPECT_TRUE(e->QueryInterface(kIKWPersistResourceIID, reinterpret_cast<void**>(&resource)));
        EXPECT_TRUE(rm->RegisterResource(resource));
        resource->Release();
        return static_cast<cVXResExemplar*>(e.get());
    }

    cJNAutoRefCount<cKWPersistResourceManager> rm;
    cJNAutoRefCount<cKWDBSegmentPackedFile> segment;
    cVXResExemplarFactory* exemplars = nullptr;
};

} // namespace makertest
