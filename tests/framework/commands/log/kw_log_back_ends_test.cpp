#include <gtest/gtest.h>

#include <string>

#include "framework/commands/log/log_test_support.h"

namespace {

using namespace nKWLog;
using logtest::RecordingStream;

struct BackEndFixture : ::testing::Test {
    BackEndFixture()
        : stream(new RecordingStream), backEnd(new cDefaultOutputBackEnd("File", stream, false)) {}
    ~BackEndFixture() override { SetTimeOfDaySource(nullptr); }

    cJNAutoRefCount<RecordingStream> stream;
    cJNAutoRefCount<cDefaultOutputBackEnd> backEnd;
};

TEST_F(BackEndFixture, ThresholdsPerGroupIgnoringCaseAndNullGroupResetsThem) {
    EXPECT_TRUE(backEnd->ShouldOutputLevel("Any", kAllLevels - 1));
    EXPECT_FALSE(backEnd->ShouldOutputLevel("Any", kAllLevels));

    backEnd->SetOutputLevel("Render", 3);
    EXPECT_EQ(backEnd->GetOutputLevel("render"), 3);
    EXPECT_TRUE(backEnd->ShouldOutputLevel("RENDER", 2));
    EXPECT_FALSE(backEnd->ShouldOutputLevel("RENDER", 3));
    EXPECT_EQ(backEnd->GetOutputLevel("Sound"), kAllLevels);
    EXPECT_EQ(backEnd->GetOutputLevel(nullptr), kAllLevels);

    // A threshold of 0 hides every level of 0 or more; negative levels still show.
    backEnd->SetOutputLevel(nullptr, 0);
    EXPECT_EQ(backEnd->GetOutputLevel("Render"), 0);
    EXPECT_FALSE(backEnd->ShouldOutputLevel("Render", 0));
    EXPECT_TRUE(backEnd->ShouldOutputLevel("Render", -1));
}

TEST_F(BackEndFixture, LineIsGroupSeparatorAndTextFlushedEachLine) {
    EXPECT_TRUE(backEnd->Output("Net", 0, "up\n"));
    EXPECT_TRUE(backEnd->Output("Net", 0, "down\n"));
    ASSERT_EQ(stream->pieces.size(), 2u);
    EXPECT_EQ(stream->pieces[0], "Net: up\n");
    EXPECT_EQ(stream->flushes, 2);

    // A buffered log leaves flushing to its stream.
    backEnd->SetFlushInterval(0);
    backEnd->Output("Net", 0, "again\n");
    EXPECT_EQ(stream->flushes, 2);
}

TEST_F(BackEndFixture, LongLineGoesOutInFourPiecesWithTheSameContent) {
    const std::string group(1000, 'g');
    const std::string text(3000, 't');
    EXPECT_TRUE(backEnd->Output(group.c_str(), 0, text.c_str()));
    ASSERT_EQ(stream->pieces.size(), 4u);
    EXPECT_EQ(stream->Text(), group + ": " + text);
    // Any piece the stream refuses fails the line; the pieces after it are still written.
    for (size_t failing = 0; failing < 4; ++failing) {
        cJNAutoRefCount<RecordingStream> refusing(new RecordingStream);
        refusing->failing = failing;
        cJNAutoRefCount<cDefaultOutputBackEnd> onto(new cDefaultOutputBackEnd("File", refusing, false));
        EXPECT_FALSE(onto->Output(group.c_str(), 0, text.c_str())) << "piece " << failing;
        EXPECT_EQ(refusing->pieces.size(), 4u) << "piece " << failing;
    }

    // The longest line written in one piece: 3,967 characters.
    stream->pieces.clear();
    const std::string fits(kMaxSingleWriteLine - 2 - 3, 'x');
    backEnd->Output("abc", 0, fits.c_str());
    ASSERT_EQ(stream->pieces.size(), 1u);
    EXPECT_EQ(stream->pieces[0].size(), kMaxSingleWriteLine);
}

TEST(KWLogBackEnd, TimestampIsLocalTimeOfDay) {
    SetTimeOfDaySource([](int32& h, int32& m, int32& s) {
        h = 9;
        m = 5;
        s = 3;
        return true;
    });
    cJNAutoRefCount<RecordingStream> stream(new RecordingStream);
    cJNAutoRefCount<cDefaultOutputBackEnd> backEnd(new cDefaultOutputBackEnd("T", stream, true));
    backEnd->Output("G", 0, "x\n");
    SetTimeOfDaySource([](int32& h, int32& m, int32& s) {
        h = 23;
        m = 59;
        s = 58;
        return true;
    });
    backEnd->Output("G", 0, "y\n");
    SetTimeOfDaySource(nullptr);
    EXPECT_EQ(stream->Text(), "09:05:03 G: x\n23:59:58 G: y\n");
}

TEST(KWLogBackEnd, WithoutAStreamLinesAreAcceptedAndDropped) {
    cJNAutoRefCount<cDefaultOutputBackEnd> backEnd(new cDefaultOutputBackEnd("None", nullptr, true));
    EXPECT_TRUE(backEnd->Output("G", 0, "x\n"));
}

TEST(KWLogBackEnd, DefaultBackEndsAreNumberedAndWriteNowhere) {
    cJNAutoRefCount<cDefaultOutputBackEnd> a(new cDefaultOutputBackEnd);
    cJNAutoRefCount<cDefaultOutputBackEnd> b(new cDefaultOutputBackEnd);
    const std::string nameA = a->Name();
    const std::string nameB = b->Name();
    ASSERT_EQ(nameA.rfind("BackEnd", 0), 0u);
    EXPECT_EQ(std::stoul(nameB.substr(7)), std::stoul(nameA.substr(7)) + 1);
    EXPECT_TRUE(a->Output("G", 0, "x\n"));
}

TEST_F(BackEndFixture, DumpListsDefaultAndGroupsInKeyOrder) {
    backEnd->SetOutputLevel(nullptr, 0);
    backEnd->SetOutputLevel("zeta", 4);
    backEnd->SetOutputLevel("Alpha", kAllLevels);
    RecordingStream dump;
    EXPECT_TRUE(backEnd->DumpOutputLevels(dump));
    EXPECT_EQ(dump.Text(), "Backend File:\n-------------\n"
                           "All unspecified groups showing none\n"
                           "Group 'Alpha' showing all\n"
                           "Group 'zeta' showing >= warnings\n"
                           "-------------\n");
}

TEST_F(BackEndFixture, AnswersItsInterfaceIds) {
    cIOutputBackEnd* face = nullptr;
    ASSERT_TRUE(backEnd->QueryInterface(kIOutputBackEndIID, reinterpret_cast<void**>(&face)));
    EXPECT_EQ(face, static_cast<cIOutputBackEnd*>(backEnd.get()));
    face->Release();
    void* other = nullptr;
    EXPECT_FALSE(backEnd->QueryInterface(kIServiceIID, &other));
    EXPECT_EQ(other, nullptr);
}

} // namespace
