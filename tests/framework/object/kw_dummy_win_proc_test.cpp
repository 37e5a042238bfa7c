#include <gtest/gtest.h>

#include "framework/object/kw_com_director.h"
#include "framework/object/kw_dummy_win_proc.h"

namespace {

struct CountedWinProc : cKWDummyWinProc {
    explicit CountedWinProc(int& deaths) : deaths(deaths) {}
    ~CountedWinProc() override { ++deaths; }
    int& deaths;
};

} // namespace

TEST(DummyWinProc, AcceptsOnlyTheInitialisationMessages) {
    cKWDummyWinProc proc;
    const std::pair<uint32, bool> cases[] = {
        {0xa2bf8acf, false}, {0xa2bf8ad0, true}, {0xa2bf8ad1, true}, {0xa2bf8ad2, false}, {0, false}};
    for (const auto& [message, handled] : cases)
        EXPECT_EQ(proc.DoWinMsg(nullptr, message, 1, 2, 3), handled) << std::hex << message;
}

TEST(DummyWinProc, EachReferenceHoldsTheRootDirectorAndTheLastOneDestroys) {
    cKWCOMDirector* root = JNGetCOMDllDirector();
    const uint32 rootRefs = root->RefCount();
    int deaths = 0;
    auto* proc = new CountedWinProc(deaths);

    void* out = nullptr;
    EXPECT_FALSE(proc->QueryInterface(0x22e85d8f, &out));
    EXPECT_EQ(out, nullptr);
    ASSERT_TRUE(proc->QueryInterface(kIKWWinProcIID, &out));
    EXPECT_EQ(out, static_cast<cIKWWinProc*>(proc));
    EXPECT_EQ(root->RefCount(), rootRefs + 1);
    ASSERT_TRUE(proc->QueryInterface(kIKWUnknownIID, &out));
    EXPECT_EQ(proc->AddRef(), 3u);
    EXPECT_EQ(root->RefCount(), rootRefs + 3);

    EXPECT_EQ(proc->Release(), 2u);
    EXPECT_EQ(proc->Release(), 1u);
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(proc->Release(), 0u);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(root->RefCount(), rootRefs) << "the root got back every reference";
}
