// The camera control's record from a saved city. A record that reads must write back to the bytes
// it was read from, and the control it gives must take a camera and place it without leaving the
// zoom and rotation tables.
#include <cstdint>
#include <cstdlib>

#include "ground/auto_ref_count.h"
#include "model3d/camera/y3d_camera.h"
#include "render/camera/vx9_camera_control.h"
#include "util/io/jn_mem_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cJNAutoRefCount<cVX9CameraControl> control(new cVX9CameraControl);
    cJNMemIStream in(data, static_cast<uint32>(size));
    if (!control->Read(in))
        return 0;
    const uint32 consumed = static_cast<uint32>(size) - in.GetAvailable();
    cJNMemOStream out;
    if (!control->Write(out) || out.GetSize() != consumed)
        std::abort();
    for (uint32 i = 0; i < consumed; ++i)
        if (out.GetData()[i] != data[i])
            std::abort();
    cJNAutoRefCount<cY3DCamera> camera(new cY3DCamera);
    camera->SetViewport(640, 480);
    control->Init(cY3DVector3(0, 0, 0), camera);
    if (control->GetZoom() < 0 || control->GetZoom() > 4 || control->GetRotation() < 0 || control->GetRotation() > 3)
        std::abort();
    control->Shutdown();
    return 0;
}
