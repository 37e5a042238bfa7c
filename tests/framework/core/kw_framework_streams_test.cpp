#include <gtest/gtest.h>

#include "framework/core/kw_framework.h"
#include "ground/auto_ref_count.h"
#include "util/io/jn_mem_stream.h"

TEST(FrameworkStreams, NullStreamsOnFirstUseAndReplacement) {
    auto* fw = new cKWFramework;
    cIKWOStream* out = fw->StdOut();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(fw->StdOut(), out) << "kept after first use";
    EXPECT_NE(fw->StdErr(), out);
    EXPECT_TRUE(out->SetUint32(7)) << "the null output stream swallows writes";
    uint32 value = 0;
    EXPECT_FALSE(fw->StdIn()->GetUint32(value)) << "the null input stream yields nothing";

    void* face = nullptr;
    EXPECT_FALSE(fw->GetStream(0, kIKWOStreamIID, nullptr));
    EXPECT_FALSE(fw->GetStream(3, kIKWOStreamIID, &face));
    ASSERT_TRUE(fw->GetStream(2, kIKWIStreamIID, &face));
    static_cast<cIKWIStream*>(face)->Release();

    cJNAutoRefCount<cJNMemOStream> mem(new cJNMemOStream);
    EXPECT_TRUE(fw->SetStream(0, mem.get()));
    EXPECT_EQ(static_cast<void*>(fw->StdOut()), static_cast<cIKWOStream*>(mem.get()));
    EXPECT_TRUE(fw->StdOut()->SetUint32(0x01020304));
    EXPECT_EQ(mem->GetSize(), 4u);
    EXPECT_TRUE(fw->SetStream(0, nullptr));
    EXPECT_NE(static_cast<void*>(fw->StdOut()), static_cast<cIKWOStream*>(mem.get())) << "a fresh null stream";
    EXPECT_FALSE(fw->SetStream(5, mem.get()));
    delete fw;
}
