#include <gtest/gtest.h>

#include <string>

#include "framework/object/unknown_auto.h"

namespace {

// Counts its destructions, to see when an owning adapter lets go of it.
struct tAutoCounted {
    explicit tAutoCounted(int& deaths) : mDeaths(deaths) {}
    ~tAutoCounted() { ++mDeaths; }
    int& mDeaths;
};

} // namespace

TEST(UnknownAuto, AnAutoObjectAnswersOnlyTheBaseIdAndGoesWithItsLastReference) {
    auto* object = new cJNUnknownAutoObject<std::string>("held");
    object->AddRef();
    void* face = nullptr;
    EXPECT_FALSE(object->QueryInterface(kIKWUnknownIID + 1, &face));
    EXPECT_EQ(face, nullptr);
    ASSERT_TRUE(object->QueryInterface(kIKWUnknownIID, &face));
    EXPECT_EQ(face, static_cast<cIKWUnknown*>(object));
    EXPECT_EQ(object->Value(), "held");
    EXPECT_EQ(object->Release(), 1u) << "the query's reference";
    EXPECT_EQ(object->Release(), 0u) << "the last one destroys it (the sanitizer sees a leak otherwise)";
}

TEST(UnknownAuto, AnAutoPointerDeletesWhatItOwnsAndNothingElse) {
    int deaths = 0;
    tAutoCounted kept(deaths);
    auto* owning = new cJNUnknownAutoPtr<tAutoCounted>(new tAutoCounted(deaths));
    auto* borrowing = new cJNUnknownAutoPtr<tAutoCounted>(&kept, false);
    owning->AddRef();
    borrowing->AddRef();
    EXPECT_EQ(borrowing->Get(), &kept);
    EXPECT_FALSE(borrowing->Owns());
    owning->Release();
    EXPECT_EQ(deaths, 1);
    borrowing->Release();
    EXPECT_EQ(deaths, 1) << "a borrowed object stays";
}
