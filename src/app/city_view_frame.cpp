#include "app/city_view_frame.h"

#include "framework/core/qp_pointers.h"
#include "framework/object/game_class_ids.h"
#include "framework/object/kw_com_director.h"
#include "gdriver/kw_gdriver.h"
#include "model3d/camera/y3d_camera.h"
#include "render/animation/vx9_animation_tick_manager.h"
#include "render/camera/vx9_camera_control.h"
#include "render/maker/vx9_model_maker.h"
#include "render/renderer/vx9_3d_render.h"

namespace {

// The sky behind the city where no ground is drawn.
constexpr float kClearColour[4] = {0.42f, 0.58f, 0.74f, 1.0f};

} // namespace

bool cVX9CityViewFrame::Start() {
    if (mRenderer != nullptr)
        return true;
    cIKWGDriver* driver = QP::spGDriver;
    if (driver == nullptr || KWCOM() == nullptr)
        return false;
    const sGDRect viewport = driver->GetViewport();
    const int32 width = viewport.right - viewport.left, height = viewport.bottom - viewport.top;
    if (width <= 0 || height <= 0)
        return false;

    cIVX93DRender* face = nullptr;
    if (!KWCOM()->GetClassObject(kVX93DRenderCLSID, kVX93DRenderIID, reinterpret_cast<void**>(&face)) ||
        face == nullptr)
        return false;
    cIKWSerializable* controlFace = nullptr;
    if (!KWCOM()->GetClassObject(kVX9CameraControlCLSID, kVX9CameraControlIID,
                                 reinterpret_cast<void**>(&controlFace)) ||
        controlFace == nullptr) {
        face->Release();
        return false;
    }
    // The class ids name these very classes: the faces are theirs.
    mRenderer = static_cast<cVX93DRender*>(face);
    mControl = static_cast<cVX9CameraControl*>(controlFace);
    mCamera = new cY3DCamera();
    mCamera->AddRef();

    QP::spRenderer = mRenderer;
    QP::spViewUtilities = mRenderer->GetViewUtilities();
    mRenderer->SetViewportSize(uint32(width), uint32(height));
    mRenderer->SetGraphicSystem(QP::spGS2);
    mRenderer->SetGDriver(driver);
    mRenderer->SetCamera(mCamera);
    mControl->SetViewportSize(width, height);
    mControl->Init(cY3DVector3(2048.0f, 0.0f, 2048.0f), mCamera);
    mRenderer->SetCameraControl(mControl);
    mRenderer->Init();
    // The renderer makes its lighting manager as it starts.
    QP::spLightingManager = mRenderer->GetLightingManager();
    mControl->UpdateCameraPosition(cVX9CameraControl::kReasonSetUp);
    mRenderer->SetViewportClearColor(kClearColour);
    StartAnimationAndModels();
    return true;
}

void cVX9CityViewFrame::StartAnimationAndModels() {
    cIVX9AnimationTickManager* ticks = nullptr;
    if (KWCOM()->GetClassObject(kVX9AnimationTickManagerCLSID, kIVX9AnimationTickManagerIID,
                                reinterpret_cast<void**>(&ticks)) &&
        ticks != nullptr) {
        if (ticks->Init())
            mTicks = ticks;
        else
            ticks->Release();
    }
    // The maker takes the tick manager from the framework when the city is set up.
    cIKWMessageTarget2* makerFace = nullptr;
    if (KWCOM()->GetClassObject(kVX9ModelMakerCLSID, kVX9ModelMakerCLSID, reinterpret_cast<void**>(&makerFace)) &&
        makerFace != nullptr) {
        // The class id names this very class: the face is its own.
        auto* maker = static_cast<cVX9ModelMaker*>(makerFace);
        if (maker->Init()) {
            mModelMaker = maker;
            QP::spModelMaker = maker;
        } else {
            maker->Release();
        }
    }
}

void cVX9CityViewFrame::StopAnimationAndModels() {
    if (mModelMaker != nullptr) {
        if (QP::spModelMaker == static_cast<cIVX9ModelMaker*>(mModelMaker))
            QP::spModelMaker = nullptr;
        mModelMaker->Shutdown();
        mModelMaker->Release();
        mModelMaker = nullptr;
    }
    if (mTicks != nullptr) {
        mTicks->Shutdown();
        mTicks->Release();
        mTicks = nullptr;
    }
}

void cVX9CityViewFrame::Stop() {
    if (mRenderer == nullptr)
        return;
    StopAnimationAndModels();
    if (QP::spLightingManager == mRenderer->GetLightingManager())
        QP::spLightingManager = nullptr;
    mRenderer->Shutdown();
    mRenderer->Release();
    mRenderer = nullptr;
    mControl->Shutdown();
    mControl->Release();
    mControl = nullptr;
    mCamera->Release();
    mCamera = nullptr;
}

bool cVX9CityViewFrame::Draw() {
    if (mRenderer == nullptr || QP::spGDriver == nullptr)
        return false;
    // Animations (and the models the background loader finished) move on once a drawn frame.
    if (mTicks != nullptr)
        mTicks->DoAnimationTick();
    mRenderer->Draw();
    QP::spGDriver->Flush();
    return true;
}
