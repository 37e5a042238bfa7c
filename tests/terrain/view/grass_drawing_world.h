// The world of the terrain view's drawing tests that draw occupants for real on Mesa through SDL's
// offscreen video driver: the packed starter textures and models of the data folder behind a
// texture binding factory, flat grass, its view under a sky with the city renderer's lighting, and
// the city's occupants with the model maker.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/messages/jn_message2_standard.h"
#include "gdriver/offscreen_drawing.h"
#include "gdriver/png_file.h"
#include "model3d/resources/y3d_fsh_texture.h"
#include "model3d/resources/y3d_res_model_factory.h"
#include "model3d/resources/y3d_res_model_interface.h"
#include "model3d/textures/y3d_texture_binding_factory.h"
#include "occupants/manager/vx9_occupant_manager.h"
#include "persist/packed/packed_file_segment.h"
#include "render/interfaces/vx9_lighting_manager_interface.h"
#include "render/maker/vx9_model_maker.h"
#include "render/renderer/render_world.h"
#include "terrain/terrain_world.h"
#include "terrain/view/lnd_terrain_view_3d.h"
#include "util/text/jn_string.h"

namespace terraintest {

class GrassDrawingWorld : public TerrainWorld {
protected:
    static constexpr int32 kCells = 32;
    static constexpr uint32 kWidth = 800, kHeight = 600;

    void SetUp() override {
        ASSERT_TRUE(StartOffscreenDrawing("terrain_view_drawing.conf"));
        ASSERT_TRUE(OpenWindowedDriver(kWidth, kHeight, driver));
    }
    void TearDown() override { StopOffscreenDrawing(driver); }
    RGBAImage ReadBack() const { return ReadDrawnPixels(0, 0, kWidth, kHeight); }

    // The resource manager as a service with the texture and model factories, the packed terrain
    // textures and starter models on it, and a texture binding factory over them.
    void OpenStarterData() {
        ASSERT_TRUE(fw->AddSystemService(rm));
        rm->RegisterObjectFactory(0x3AB50E2A, kY3DFSHTextureType, new cY3DFSHTextureFactory);
        rm->RegisterObjectFactory(0xFAD0F0B6, kY3DResModelType, new cY3DResModelFactory);
        OpenDataFile("TerrainTextures.dat");
        OpenDataFile("Models.dat");
        factory = new cY3DTextureBindingFactory;
        factory->SetGDriver(driver);
        factory->SetResourceManager(rm);
        QP::spTextureBindingFactory = factory.get();
    }
    void CloseStarterData() {
        QP::spTextureBindingFactory = nullptr;
        VX9SetPlaceableObjectMaker(nullptr);
        for (auto& segment : segments) {
            rm->UnregisterDBSegment(*segment);
            segment->Close();
        }
        segments.clear();
        fw->RemoveSystemService(rm);
    }

    // A started terrain of kCells x kCells cells, flat at `height`, all grass.
    void FlatGrass(float height) {
        LNDTuning().texturesUsed.insert(4);
        Start(kCells, kCells);
        Flat(height);
        for (int32 i = 0; i < terrain->VertexTotal(); ++i) {
            tLNDVertexInfo& v = terrain->Vertex(i);
            v.landTypes[0] = {4, 255};
            v.landTypes[1] = {};
            v.landTypes[2] = {};
        }
        terrain->CalculateNormalsAndAssignCliffTextures(terrain->CityRect());
    }

    // The terrain's view in the world, under a sky, seen at the nearest zoom without turn looking at
    // the middle of the city at `targetHeight`, lit at `hour`.
    void ShowGrass(rendertest::RenderWorld& world, cJNAutoRefCount<cLNDTerrainView3D>& view, float targetHeight,
                   float hour) {
        QP::spLightingManager = world.renderer->GetLightingManager();
        const float sky[4] = {0.55f, 0.68f, 0.82f, 1.0f};
        world.renderer->SetViewportClearColor(sky);
        view = new cLNDTerrainView3D;
        ASSERT_TRUE(view->Init(terrain));
        terrain->SetView(view.get());
        view->ObtainHeightFieldInfo(LNDRect(0, 0, kCells, kCells));
        cJNAutoRefCount<cJNMessage2Standard> up(new cJNMessage2Standard);
        up->SetType(0x26D31EC1);
        world.server->MessageSend(up);
        const float middle = Middle();
        world.control->SetZoomAndRotation(4, 0);
        world.control->SetViewTargetPosition(cY3DVector3(middle, targetHeight, middle));
        world.renderer->GetLightingManager()->SetTimeOfDay(hour);
        view->SetLightingUpdateRectForCity();
    }
    // The city's occupant manager and the model maker (loading in the foreground), started.
    void StartOccupants(cJNAutoRefCount<cVX9OccupantManager>& occupants, cJNAutoRefCount<cVX9ModelMaker>& maker) {
        occupants = new cVX9OccupantManager;
        occupants->SetCitySize(16.0f * kCells, 16.0f * kCells);
        occupants->Init();
        QP::spOccupantManager = occupants.get();
        maker = new cVX9ModelMaker;
        maker->SetBackgroundLoading(false);
        ASSERT_TRUE(maker->Init());
        maker->DoPostCityInit();
    }
    void StopOccupants(cVX9OccupantManager& occupants, cVX9ModelMaker& maker, cLNDTerrainView3D& view) {
        maker.Shutdown();
        occupants.Shutdown();
        QP::spOccupantManager = nullptr;
        terrain->SetView(nullptr);
        view.Shutdown();
        QP::spLightingManager = nullptr;
    }
    static float Middle() { return 16.0f * kCells / 2.0f; }

    cIKWGDriver* driver = nullptr;
    cJNAutoRefCount<cY3DTextureBindingFactory> factory;

private:
    void OpenDataFile(const char* file) {
        cJNAutoRefCount<cKWDBSegmentPackedFile> segment(new cKWDBSegmentPackedFile);
        const std::string path = std::string(VELDRANE_DATA_FOLDER) + "/" + file;
        const cJNString name(path.c_str());
        ASSERT_TRUE(segment->Init(1, &name, false)) << path;
        ASSERT_TRUE(segment->Open(true, false)) << path;
        ASSERT_TRUE(rm->RegisterDBSegment(*segment));
        segments.push_back(segment);
    }
    std::vector<cJNAutoRefCount<cKWDBSegmentPackedFile>> segments;
};

} // namespace terraintest
