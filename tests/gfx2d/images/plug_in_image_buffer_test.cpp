// An image resource holds the pixel buffer a code plug-in registers for pictures, and the plain
// buffer when none is registered.
#include <gtest/gtest.h>

#include "framework/core/framework_fixture.h"
#include "framework/object/jn_com_dll_director.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "gfx2d/images/kw_persist_buffer_resource.h"
#include "ground/auto_ref_count.h"

namespace {

// The plug-in's buffer: made by the object model only while `offered` is set, so that the other
// tests of the program keep the plain buffer.
class PlugInImageBuffer : public cKWBuffer {
public:
    static inline bool offered = false;
};

bool MakePlugInImageBuffer(uint32 iid, void** out) {
    if (!PlugInImageBuffer::offered)
        return false;
    auto* made = new PlugInImageBuffer;
    made->AddRef();
    const bool ok = made->QueryInterface(iid, out);
    made->Release();
    return ok;
}

class PlugInImageBufferDirector : public cJNCOMDllDirector {
public:
    PlugInImageBufferDirector() { AddCls(kKWPlugInImageBufferCLSID, &MakePlugInImageBuffer); }
    uint32 GetDirectorID() const override { return 0x7e57c0e2; }
};

class PlugInImageBufferTest : public fwtest::FrameworkTest {};

TEST_F(PlugInImageBufferTest, AResourceHoldsThePlugInsBufferWhenOneIsRegistered) {
    static PlugInImageBufferDirector director;
    JNGetCOMDllDirector()->AddDirector(&director);
    for (bool offered : {true, false}) {
        PlugInImageBuffer::offered = offered;
        auto* resource = new cKWPersistBufferResource(cKWBufferColorType(cKWBufferColorType::kColorTypeARGB8888, 32));
        resource->AddRef();
        cJNAutoRefCount<cIKWBuffer> buffer;
        ASSERT_TRUE(resource->GetBuffer(kIKWBufferIID, buffer.AsPPVoidParam())) << "offered " << offered;
        EXPECT_EQ(dynamic_cast<PlugInImageBuffer*>(buffer.get()) != nullptr, offered);
        EXPECT_TRUE(buffer->Init(2, 2, cKWBufferColorType(cKWBufferColorType::kColorTypeARGB8888, 32)));
        resource->Release();
    }
    PlugInImageBuffer::offered = false;
}

} // namespace
