// The model library's resources where the game spends time on them:
//
//   models:   1,000 model records (small houses of 24 vertices, 36 indices and one textured
//             material, each a little different) read from a real packed file through the resource
//             manager and the model factory (GetPrivateResource, so nothing is cached), against
//             reading the same records' bytes from the same file (ReadRecord of the segment);
//   bindings: 1,000,000 GetBinding calls for one texture key that is in use (the cache hit every
//             model frame makes), each followed by its Release, against 1,000,000 finds of the same
//             key in a std::unordered_map (the goal: within 2 times); and the same key bound 1,000,000
//             times into the place that holds its binding (BindInto), as a caller that keeps one does.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "gfx2d/system/recording_gdriver.h"
#include "ground/auto_ref_count.h"
#include "model3d/resources/shape_fixtures.h"
#include "model3d/resources/y3d_fsh_texture.h"
#include "model3d/resources/y3d_model_record_writer.h"
#include "model3d/resources/y3d_res_model_factory.h"
#include "model3d/textures/y3d_texture_binding_factory.h"
#include "persist/packed/packed_file_segment.h"
#include "persist/ram_record.h"
#include "persist/resources/kw_persist_resource_manager_impl.h"
#include "util/text/jn_string.h"

namespace {

constexpr uint32 kModels = 1000;

cKWPersistResourceKey ModelKey(uint32 i) {
    return {kY3DResModelType, 0x4C0DE100, 0x1000 + i};
}

// A box house of 24 vertices (four per face), its 36 indices, one textured material.
std::vector<uint8> HouseRecord(uint32 i) {
    struct V {
        float x, y, z, u, v;
    };
    const float w = 1.0f + float(i % 7) * 0.25f, h = 1.5f + float(i % 5) * 0.5f;
    const float c[8][3] = {{-w, 0, -w}, {w, 0, -w}, {w, h, -w}, {-w, h, -w},
                           {-w, 0, w},  {w, 0, w},  {w, h, w},  {-w, h, w}};
    const int faces[6][4] = {{0, 1, 2, 3}, {5, 4, 7, 6}, {4, 0, 3, 7},
                             {1, 5, 6, 2}, {3, 2, 6, 7}, {4, 5, 1, 0}};
    std::vector<V> vertices;
    std::vector<uint16> indices;
    for (const auto& f : faces) {
        const uint16 base = static_cast<uint16>(vertices.size());
        const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        for (int k = 0; k < 4; ++k)
            vertices.push_back({c[f[k]][0], c[f[k]][1], c[f[k]][2], uv[k][0], uv[k][1]});
        for (int k : {0, 1, 2, 0, 2, 3})
            indices.push_back(static_cast<uint16>(base + k));
    }
    cY3DModelRecordWriter writer;
    writer.AddVertices(kGDVertexFormatV3F_T2F, vertices.data(), static_cast<uint16>(vertices.size()));
    writer.AddIndices(indices);
    writer.AddPrimitives({{kGDPrimTriangleList, 0, 36}});
    cY3DResMaterial m;
    m.renderFlags = 0x2A;
    m.stageCount = 1;
    m.stages[0].textureId = 0x5000 + i % 16;
    m.stages[0].name = "house";
    writer.AddMaterial(m);
    writer.AddMesh("house", {{0, 0, 0, 0}});
    return writer.Bytes();
}

struct ModelFile {
    ModelFile() {
        std::string pattern = (std::filesystem::temp_directory_path() / "veldrane_models_XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        folder = pattern;
        segment = new cKWDBSegmentPackedFile;
        segment->AddRef();
        const cJNString name((folder + "/models.dat").c_str());
        bool ok = segment->Init(1, &name, false) && segment->Open(true, true);
        for (uint32 i = 0; ok && i < kModels; ++i) {
            const std::vector<uint8> bytes = HouseRecord(i);
            bytes_ += bytes.size();
            ok = segment->WriteRecord(ModelKey(i), bytes.data(), uint32(bytes.size()));
        }
        ok = ok && segment->Close() && segment->Open(true, false);
        if (!ok) {
            std::fprintf(stderr, "cannot write the packed file in %s\n", folder.c_str());
            std::exit(1);
        }
        manager = new cKWPersistResourceManager;
        manager->AddRef();
        manager->RegisterDBSegment(*segment);
        manager->RegisterObjectFactory(0xFAD0F0B6, kY3DResModelType, new cY3DResModelFactory);
    }
    ~ModelFile() {
        manager->Release();
        segment->Release();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::string folder;
    cKWDBSegmentPackedFile* segment = nullptr;
    cKWPersistResourceManager* manager = nullptr;
    uint64 bytes_ = 0;
};

ModelFile& TheModels() {
    static ModelFile file;
    return file;
}

void BM_LoadModelsFromPackedFile(benchmark::State& state) {
    ModelFile& file = TheModels();
    uint64 meshes = 0;
    for (auto _ : state) {
        for (uint32 i = 0; i < kModels; ++i) {
            cIY3DResModel* model = nullptr;
            if (file.manager->GetPrivateResource(ModelKey(i), kIY3DResModelIID,
                                                 reinterpret_cast<void**>(&model), 0, nullptr) &&
                model) {
                meshes += model->GetAnimInfo()->meshCount;
                model->Release();
            }
        }
    }
    if (meshes != uint64(kModels) * state.iterations())
        state.SkipWithError("a model did not load");
    state.SetItemsProcessed(int64_t(state.iterations()) * kModels);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.bytes_));
}
BENCHMARK(BM_LoadModelsFromPackedFile)->Unit(benchmark::kMicrosecond);

void BM_ReadModelBytesFromPackedFile(benchmark::State& state) {
    ModelFile& file = TheModels();
    std::vector<uint8> buffer(4096);
    uint64 read = 0;
    for (auto _ : state) {
        for (uint32 i = 0; i < kModels; ++i) {
            uint32 size = uint32(buffer.size());
            read += file.segment->ReadRecord(ModelKey(i), buffer.data(), size) != kJNInvalidSize ? size : 0;
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    if (read != file.bytes_ * state.iterations())
        state.SkipWithError("a record was not read whole");
    state.SetItemsProcessed(int64_t(state.iterations()) * kModels);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.bytes_));
}
BENCHMARK(BM_ReadModelBytesFromPackedFile)->Unit(benchmark::kMicrosecond);

constexpr uint32 kBindings = 1000000;

// The binding factory over a recording driver, with one texture record in memory, bound once and
// held, as a model's material holds its texture.
struct BindingWorld {
    BindingWorld()
        : rm(new cKWPersistResourceManager), segment(new cRamSegment),
          factory(new cY3DTextureBindingFactory) {
        driver.AddRef();
        rm->RegisterDBSegment(*segment);
        rm->RegisterObjectFactory(0x3AB50E2A, kY3DFSHTextureType, new cY3DFSHTextureFactory);
        segment->mRecords[key] = model3dtest::ShapeRecord({{0x7D, 4, 4, 0, 64}});
        factory->SetGDriver(&driver);
        factory->SetResourceManager(rm.get());
        factory->GetBinding(key, &held);
    }
    ~BindingWorld() {
        if (held)
            held->Release();
        factory->Shutdown();
    }
    const cKWPersistResourceKey key{kY3DFSHTextureType, 0x1ABE787D, 0x77};
    gfx2dtest::RecordingDriver driver;
    cJNAutoRefCount<cKWPersistResourceManager> rm;
    cJNAutoRefCount<cRamSegment> segment;
    cJNAutoRefCount<cY3DTextureBindingFactory> factory;
    cY3DTextureBinding* held = nullptr;
};

void BM_BindSameTextureKey(benchmark::State& state) {
    BindingWorld world;
    if (!world.held) {
        state.SkipWithError("the texture did not bind");
        return;
    }
    uint64 found = 0;
    for (auto _ : state) {
        for (uint32 i = 0; i < kBindings; ++i) {
            cY3DTextureBinding* b = nullptr;
            found += world.factory->GetBinding(world.key, &b);
            b->Release();
        }
    }
    if (found != uint64(kBindings) * state.iterations())
        state.SkipWithError("a binding was not found");
    state.SetItemsProcessed(int64_t(state.iterations()) * kBindings);
}
BENCHMARK(BM_BindSameTextureKey)->Unit(benchmark::kMillisecond);

// The same look-ups as a caller that keeps its binding makes them: bound into the place that holds
// it, which takes no reference and needs no Release.
void BM_BindSameTextureKeyIntoItsPlace(benchmark::State& state) {
    BindingWorld world;
    if (!world.held) {
        state.SkipWithError("the texture did not bind");
        return;
    }
    cIY3DTextureBindingFactory* factory = world.factory.get();
    uint64 found = 0;
    for (auto _ : state) {
        for (uint32 i = 0; i < kBindings; ++i)
            found += factory->BindInto(world.key, &world.held);
    }
    if (found != uint64(kBindings) * state.iterations())
        state.SkipWithError("a binding was not found");
    state.SetItemsProcessed(int64_t(state.iterations()) * kBindings);
}
BENCHMARK(BM_BindSameTextureKeyIntoItsPlace)->Unit(benchmark::kMillisecond);

void BM_UnorderedMapFindSameKey(benchmark::State& state) {
    std::unordered_map<uint64, cY3DTextureBinding*> map;
    for (uint32 i = 0; i < 64; ++i)
        map[uint64(0x1ABE787D) << 32 | (0x40 + i)] = nullptr;
    volatile uint32 instance = 0x77;
    uint64 found = 0;
    for (auto _ : state) {
        for (uint32 i = 0; i < kBindings; ++i)
            found += map.find(uint64(0x1ABE787D) << 32 | instance) != map.end();
    }
    if (found != uint64(kBindings) * state.iterations())
        state.SkipWithError("a key was not found");
    state.SetItemsProcessed(int64_t(state.iterations()) * kBindings);
}
BENCHMARK(BM_UnorderedMapFindSameKey)->Unit(benchmark::kMillisecond);

} // namespace
