#include <gtest/gtest.h>

#include "util/io/jn_null_stream.h"
#include "util/text/jn_string.h"

namespace {

TEST(JNNullOStream, EveryWriteSucceedsAndNothingFails) {
    cJNNullOStream out;
    EXPECT_TRUE(out.SetSint8(-1));
    EXPECT_TRUE(out.SetUint8(1));
    EXPECT_TRUE(out.SetSint16(-1));
    EXPECT_TRUE(out.SetUint16(1));
    EXPECT_TRUE(out.SetSint32(-1));
    EXPECT_TRUE(out.SetUint32(1));
    EXPECT_TRUE(out.SetSint64(-1));
    EXPECT_TRUE(out.SetUint64(1));
    EXPECT_TRUE(out.SetFloat32(1.5f));
    EXPECT_TRUE(out.SetFloat64(1.5));
    EXPECT_TRUE(out.SetJNCharStr(""));
    EXPECT_TRUE(out.SetJNCharStr("text"));
    EXPECT_TRUE(out.SetKWStr(cJNString("text")));
    EXPECT_TRUE(out.SetVoid("abc", 3));
    EXPECT_TRUE(out.Flush());
    EXPECT_FALSE(out.GetError());
}

TEST(JNNullIStream, FirstReadFailsAndTheStreamStaysInError) {
    cJNNullIStream in;
    EXPECT_FALSE(in.GetError());
    uint32 value = 5;
    EXPECT_FALSE(in.GetUint32(value));
    EXPECT_EQ(value, 5u);
    EXPECT_TRUE(in.GetError());
    double real = 2.0;
    EXPECT_FALSE(in.GetFloat64(real));
    EXPECT_EQ(real, 2.0);
    EXPECT_FALSE(in.Skip(0));
    EXPECT_EQ(in.GetAvailable(), 0u);
}

TEST(JNNullIStream, StringReadsLeaveEmptyResults) {
    cJNNullIStream in;
    char buffer[8] = "junk";
    EXPECT_FALSE(in.GetJNCharStr(buffer, 7));
    EXPECT_STREQ(buffer, "");
    cJNString text("junk");
    EXPECT_FALSE(in.GetKWStr(text));
    EXPECT_EQ(text.Strlen(), 0u);
    EXPECT_TRUE(in.GetError());
}

} // namespace
