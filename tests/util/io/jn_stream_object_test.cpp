// Reference counting, interface queries and user data of the stream bases.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ground/auto_ref_count.h"
#include "util/data/jn_variant.h"
#include "util/io/jn_mem_stream.h"
#include "util/io/jn_null_stream.h"

namespace {

std::vector<std::string> gEvents;

// A variant that logs its reference changes.
class cLoggedVariant : public cJNVariant {
public:
    explicit cLoggedVariant(std::string name) : mName(std::move(name)) {}
    uint32 AddRef() override {
        gEvents.push_back("AddRef " + mName);
        return cJNVariant::AddRef();
    }
    uint32 Release() override {
        gEvents.push_back("Release " + mName);
        return cJNVariant::Release();
    }

private:
    std::string mName;
};

TEST(JNStreamObject, QueryInterfaceAnswersOwnAndRootIds) {
    cJNAutoRefCount<cJNMemOStream> out(new cJNMemOStream);
    void* face = nullptr;
    ASSERT_TRUE(out->QueryInterface(kIKWOStreamIID, &face));
    EXPECT_EQ(face, static_cast<cIKWOStream*>(out.get()));
    static_cast<cIKWOStream*>(face)->Release();
    ASSERT_TRUE(out->QueryInterface(kIKWUnknownIID, &face));
    static_cast<cIKWUnknown*>(face)->Release();
    void* untouched = &face;
    EXPECT_FALSE(out->QueryInterface(kIKWIStreamIID, &untouched));
    EXPECT_EQ(untouched, &face);

    cJNAutoRefCount<cJNNullIStream> in(new cJNNullIStream);
    ASSERT_TRUE(in->QueryInterface(kIKWIStreamIID, &face));
    EXPECT_EQ(face, static_cast<cIKWIStream*>(in.get()));
    static_cast<cIKWIStream*>(face)->Release();
    EXPECT_FALSE(in->QueryInterface(kIKWOStreamIID, &untouched));
}

TEST(JNStreamObject, ReleaseAtOneDestroys) {
    auto* out = new cJNNullOStream;
    EXPECT_EQ(out->AddRef(), 1u);
    EXPECT_EQ(out->AddRef(), 2u);
    EXPECT_EQ(out->Release(), 1u);
    EXPECT_EQ(out->Release(), 0u); // destroyed; the sanitizer reports a leak otherwise
}

template <typename Stream> void CheckUserData(Stream& stream) {
    auto* first = new cLoggedVariant("first");
    auto* second = new cLoggedVariant("second");
    first->AddRef();
    second->AddRef();
    gEvents.clear();

    stream.SetUserData(first);
    EXPECT_EQ(stream.GetUserData(), first);
    stream.SetUserData(first);
    EXPECT_EQ(gEvents, std::vector<std::string>{"AddRef first"});

    gEvents.clear();
    stream.SetUserData(second);
    EXPECT_EQ(gEvents, (std::vector<std::string>{"AddRef second", "Release first"}));

    gEvents.clear();
    stream.SetUserData(nullptr);
    EXPECT_EQ(stream.GetUserData(), nullptr);
    EXPECT_EQ(gEvents, std::vector<std::string>{"Release second"});

    stream.SetUserData(second);
    first->Release();
    second->Release(); // the stream's reference keeps it alive until the stream goes
}

TEST(JNStreamObject, UserDataHoldsOneReference) {
    {
        cJNMemOStream out;
        CheckUserData(out);
        gEvents.clear();
    }
    EXPECT_EQ(gEvents, std::vector<std::string>{"Release second"});
    {
        cJNNullIStream in;
        CheckUserData(in);
        gEvents.clear();
    }
    EXPECT_EQ(gEvents, std::vector<std::string>{"Release second"});
}

} // namespace
