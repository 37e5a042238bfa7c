// Feeds arbitrary bytes, as a packed-file record, to the model reader. A model it accepts must then
// hand out every frame, its bounds and instances, and every triangle of every mesh without reading
// outside its blocks; the model processor must prepare, light and order its first frame and hand
// the model's own blocks back; an animated instance of it must play its frames in every play mode.
#include <cstdint>
#include <vector>

#include "ground/auto_ref_count.h"
#include "model3d/interfaces/y3d_model_instance_animated_interface.h"
#include "model3d/interfaces/y3d_model_instance_interface.h"
#include "model3d/mesh/y3d_mesh_and_material.h"
#include "model3d/mesh/y3d_triangle_iterator.h"
#include "model3d/processor/y3d_model_processor.h"
#include "model3d/resources/y3d_res_model.h"
#include "model3d/resources/y3d_res_model_factory.h"
#include "persist/ram_record.h"
#include "render/lighting/vx9_lighting_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cJNAutoRefCount<cY3DResModelFactory> factory(new cY3DResModelFactory);
    cJNAutoRefCount<cRamRecord> record(new cRamRecord(std::vector<uint8>(data, data + size)));
    void* face = nullptr;
    if (!factory->CreateInstance(kY3DResModelType, kIY3DResModelIID, &face))
        return 0;
    auto* model = static_cast<cY3DResModel*>(static_cast<cIY3DResModel*>(face));
    model->SetKey(cKWPersistResourceKey(kY3DResModelType, 1, 2));
    if (factory->SerialRead(*model, *record)) {
        cY3DBoundingBox box;
        model->GetModelBounds(box);
        const uint32 frames = model->GetAnimInfo()->frameCount;
        for (uint32 f = 0; f < frames && f < 64; ++f) {
            cY3DModelData frame;
            model->GetModelFrame(f, &frame);
            for (const cY3DMesh& mesh : frame.meshes) {
                for (uint32 p = 0; p < mesh.GetPrimitiveCount(); ++p) {
                    cY3DTriangleIterator it;
                    it.Init(mesh, p);
                    cY3DVector3 points[3];
                    while (it.GetNextTrianglePoints(points)) {
                    }
                }
            }
        }
        cIY3DModelInstance* instance = nullptr;
        if (model->GetModelInstance(0, &instance)) {
            static cVX9LightingManager* lighting = [] {
                auto* manager = new cVX9LightingManager();
                manager->AddRef();
                return manager;
            }();
            cY3DModelProcessor processor;
            if (processor.SetModel(instance)) {
                processor.CreateVertexNormals();
                processor.LightModel(lighting, size % 2 != 0);
                processor.SortMeshes(cY3DVector3(0, 0, -1));
            }
            instance->Release();
        }
        // An animated instance of it plays every frame in each play mode, stepped and by time.
        cIY3DModelInstanceAnimated* animated = nullptr;
        if (model->GetModelInstance(0, &animated)) {
            const int32 count = animated->GetFrameCount();
            for (const int32 mode : {cIY3DModelInstanceAnimated::kPlayLoop, cIY3DModelInstanceAnimated::kPlayPingPong,
                                     cIY3DModelInstanceAnimated::kPlayOnce}) {
                animated->SetPlayMode(mode);
                for (int32 i = 0; i < 2 * count + 2 && i < 130; ++i)
                    animated->IncrementFrame();
                animated->SetFrame(count - 1);
                animated->SetFrame(count);
                animated->SetAutoFrameRate(-200.0f);
                animated->DoAutoFrameUpdate(0.25f);
                animated->DoAutoFrameUpdate(1e6f);
            }
            cY3DBoundingBox world;
            animated->GetWorldBounds(world);
            animated->Release();
        }
    }
    model->Release();
    return 0;
}
