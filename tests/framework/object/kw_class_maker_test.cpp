// Making objects of one class over and over: the same objects GetClassObject makes, and every change
// of the directors' tables or tree shows at the very next object.
#include <gtest/gtest.h>

#include <list>
#include <string>

#include "framework/core/framework_fixture.h"
#include "framework/object/kw_class_maker.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "ground/auto_ref_count.h"

namespace {

constexpr uint32 kPieceIID = 0x7200;
constexpr uint32 kPieceCLSID = 0x7e57c101;
constexpr uint32 kLateCLSID = 0x7e57c102;
constexpr uint32 kMissingCLSID = 0x7e57c1ff;

struct MadePiece : cJNUnknown {
    explicit MadePiece(const char* maker) : maker(maker) {}
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid == kPieceIID) {
            *out = this;
            AddRef();
            return true;
        }
        return cJNUnknown::QueryInterface(iid, out);
    }
    std::string maker;
};

template <const char* Name> cIKWUnknown* MakeMadePiece() {
    return static_cast<cJNUnknown*>(new MadePiece(Name));
}
constexpr char kPieceFirst[] = "first", kPieceSecond[] = "second", kPieceChild[] = "child";

struct PieceDirector : cJNCOMDllDirector {
    explicit PieceDirector(uint32 id) : id(id) {}
    uint32 GetDirectorID() const override { return id; }
    uint32 id;
};

std::string MadeBy(cKWClassMaker& maker, uint32 iid = kPieceIID) {
    cJNAutoRefCount<MadePiece> piece;
    if (!maker.Make(iid, piece.AsPPVoidParam()))
        return "none";
    EXPECT_EQ(piece->RefCount(), 1u) << "the caller holds the only reference";
    return piece->maker;
}

class ClassMakerTest : public fwtest::FrameworkTest {};

// A class whose factory replaces itself with the second maker's while it makes its third object,
// and one whose factory makes two objects and then none.
constexpr uint32 kSwitchingCLSID = 0x7e57c103;
constexpr uint32 kRunningOutCLSID = 0x7e57c104;
// And one whose factory answers the interface and yet hands out nothing.
constexpr uint32 kHandsOutNothingCLSID = 0x7e57c105;
PieceDirector& BatchModule() {
    static PieceDirector module(0x7e57d103);
    return module;
}
int sSwitchingMade = 0, sRunningOutMade = 0;
cIKWUnknown* MakeSwitching() {
    if (++sSwitchingMade == 3)
        BatchModule().ReplaceCls(kSwitchingCLSID, &MakeMadePiece<kPieceSecond>);
    return static_cast<cJNUnknown*>(new MadePiece(kPieceFirst));
}
cIKWUnknown* MakeRunningOut() {
    return ++sRunningOutMade > 2 ? nullptr : static_cast<cJNUnknown*>(new MadePiece(kPieceFirst));
}

// Makes up to `count` pieces in one batch: the makers, in order ("none" once it stopped).
std::string MadeInOneBatch(cKWClassMaker& maker, uint32 count, uint32 iid = kPieceIID) {
    void* out[8] = {};
    const uint32 made = maker.MakeMany(iid, out, count);
    std::string makers;
    for (uint32 i = 0; i < count; ++i) {
        if (!makers.empty())
            makers += " ";
        if (i >= made) {
            EXPECT_EQ(out[i], nullptr) << "nothing is left where the batch stopped or after it";
            makers += "none";
            continue;
        }
        cJNAutoRefCount<MadePiece> piece;
        *piece.AsPPVoidParam() = out[i];
        if (!piece) {
            makers += "null";
            continue;
        }
        EXPECT_EQ(piece->RefCount(), 1u) << "the caller holds the only reference";
        makers += piece->maker;
    }
    return makers;
}

} // namespace

TEST_F(ClassMakerTest, ABatchMakesWhatAsManyMakesWouldAndStopsAtTheFirstThatFails) {
    static const bool attached = [] {
        BatchModule().AddCls(kSwitchingCLSID, &MakeSwitching);
        BatchModule().AddCls(kRunningOutCLSID, &MakeRunningOut);
        BatchModule().AddCls(kHandsOutNothingCLSID, +[](uint32, void** out) {
            *out = nullptr;
            return true;
        });
        return JNGetCOMDllDirector()->AddDirector(&BatchModule());
    }();
    ASSERT_TRUE(attached);
    // A repeated run starts from the first maker again (the last run left the second in place).
    ASSERT_TRUE(BatchModule().ReplaceCls(kSwitchingCLSID, &MakeSwitching));
    sSwitchingMade = sRunningOutMade = 0;

    cKWClassMaker switching(kSwitchingCLSID);
    EXPECT_EQ(MadeInOneBatch(switching, 5), "first first first second second")
        << "a factory replaced while the batch runs is used from the next object on";
    EXPECT_EQ(sSwitchingMade, 3);

    cKWClassMaker runningOut(kRunningOutCLSID);
    EXPECT_EQ(MadeInOneBatch(runningOut, 4), "first first none none");
    EXPECT_EQ(sRunningOutMade, 3) << "nothing is asked for after the first failure";
    EXPECT_EQ(MadeInOneBatch(switching, 2, 0x7fff), "none none") << "an object without the interface";
    cKWClassMaker missing(kMissingCLSID);
    EXPECT_EQ(MadeInOneBatch(missing, 3), "none none none");
    cKWClassMaker nothing(kHandsOutNothingCLSID);
    EXPECT_EQ(MadeInOneBatch(nothing, 2), "none none") << "a null object is not counted as made";
    EXPECT_EQ(MadeInOneBatch(switching, 0), "");

    cKWClassMaker framework(kKWFrameWorkCLSID);
    void* out[2] = {};
    ASSERT_EQ(framework.MakeMany(kIKWFrameWorkIID, out, 2), 2u) << "classes the registry answers itself";
    for (void* made : out) {
        EXPECT_EQ(made, static_cast<cIKWFrameWork*>(fw));
        static_cast<cIKWFrameWork*>(made)->Release();
    }
}

TEST_F(ClassMakerTest, MakesWhatTheRegistryMakesAndFollowsEveryChange) {
    // Directors stay attached for the rest of the program: a repeated run attaches new ones with
    // class ids of their own.
    static std::list<PieceDirector> directors;
    const uint32 run = uint32(directors.size() / 2);
    const uint32 pieceClass = kPieceCLSID + 0x10000 * run, lateClass = kLateCLSID + 0x10000 * run;
    auto& module = directors.emplace_back(0x7e57d101 + 0x10000 * run);
    auto& child = directors.emplace_back(0x7e57d102 + 0x10000 * run);
    module.AddCls(pieceClass, &MakeMadePiece<kPieceFirst>);
    ASSERT_TRUE(JNGetCOMDllDirector()->AddDirector(&module));
    ASSERT_NE(KWCOM(), nullptr);

    cKWClassMaker maker(pieceClass);
    EXPECT_EQ(maker.GetClassID(), pieceClass);
    EXPECT_EQ(MadeBy(maker), "first");
    EXPECT_EQ(MadeBy(maker), "first");
    EXPECT_EQ(MadeBy(maker, 0x7fff), "none") << "an object without the interface is not handed out";

    ASSERT_TRUE(module.ReplaceCls(pieceClass, &MakeMadePiece<kPieceSecond>));
    EXPECT_EQ(MadeBy(maker), "second") << "a replaced factory is used from the next object on";

    // A child director attached later holds the class too: descendants win.
    child.AddCls(pieceClass, &MakeMadePiece<kPieceChild>);
    child.AddCls(lateClass, &MakeMadePiece<kPieceChild>);
    cKWClassMaker late(lateClass);
    EXPECT_EQ(MadeBy(late), "none");
    ASSERT_TRUE(module.AddDirector(&child));
    EXPECT_EQ(MadeBy(maker), "child");
    EXPECT_EQ(MadeBy(late), "child") << "a class that was missing is found once it exists";

    cKWClassMaker missing(kMissingCLSID);
    EXPECT_EQ(MadeBy(missing), "none");
    cJNAutoRefCount<MadePiece> viaRegistry;
    EXPECT_FALSE(KWCOM()->GetClassObject(kMissingCLSID, kPieceIID, viaRegistry.AsPPVoidParam()));
}

TEST_F(ClassMakerTest, ClassesTheRegistryAnswersItselfAreAskedOfIt) {
    cKWClassMaker framework(kKWFrameWorkCLSID);
    void* out = nullptr;
    ASSERT_TRUE(framework.Make(kIKWFrameWorkIID, &out));
    EXPECT_EQ(out, static_cast<cIKWFrameWork*>(fw));
    static_cast<cIKWFrameWork*>(out)->Release();
}
