#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "framework/core/framework_fixture.h"
#include "framework/core/qp_pointers.h"
#include "framework/object/game_directors.h"
#include "framework/object/kw_com_director.h"
#include "os/test_env.h"
#include "persist/graph/kw_persist_ascii_writer.h"
#include "persist/graph/kw_persist_binary_reader.h"
#include "persist/graph/kw_persist_binary_writer.h"
#include "persist/graph/kw_persist_surveyor_writer.h"
#include "persist/graph/persist_graph_objects.h"
#include "persist/resources/kw_persist_resource_manager_impl.h"
#include "util/io/jn_mem_stream.h"
#include "util/io/jn_of_stream.h"
#include "util/io/jn_text_ostream.h"

using namespace graphtest;

namespace {

class cStringTextStream : public cJNTextOStream {
public:
    bool SetJNCharStr(const char* text) override {
        out += text;
        return true;
    }
    bool Flush() override { return true; }
    bool GetError() const override { return false; }
    std::string out;
};

// Streams that take `room` bytes (characters, for the text one) and refuse everything after; a
// refused write stays an error of the stream, as a full disk's does.
class cShortOStream : public cJNOStream {
public:
    explicit cShortOStream(size_t room) : room(room) {}
    bool SetVoid(const void* data, uint32 count) override {
        if (failed || count > room - taken)
            return !(failed = true);
        taken += count;
        (void)data;
        return true;
    }
    bool Flush() override { return !failed; }
    bool GetError() const override { return failed; }
    size_t room;
    size_t taken = 0;
    bool failed = false;
};

class cShortTextStream : public cJNTextOStream {
public:
    explicit cShortTextStream(size_t room) : room(room) {}
    bool SetJNCharStr(const char* text) override {
        const size_t n = std::strlen(text);
        if (failed || n > room - taken)
            return !(failed = true);
        taken += n;
        return true;
    }
    bool Flush() override { return !failed; }
    bool GetError() const override { return failed; }
    size_t room;
    size_t taken = 0;
    bool failed = false;
};

class PersistGraphTest : public fwtest::FrameworkTest {
protected:
    PersistGraphTest() {
        JNGetCOMDllDirector()->AddDirector(GraphTestDirector());
        library->SetKey({0xD3, 0xD1, 0xD2});
        rm->RegisterResource(library.get());
        QP::spRM = rm;
    }
    ~PersistGraphTest() override { QP::spRM = nullptr; }

    std::vector<uint8> WriteBinary(cCity* root) {
        cJNAutoRefCount<cKWPersistBinaryWriter> writer(new cKWPersistBinaryWriter);
        cJNAutoRefCount<cJNMemOStream> out(new cJNMemOStream);
        EXPECT_TRUE(writer->WriteRoot(root, out));
        return std::vector<uint8>(out->GetData(), out->GetData() + out->GetSize());
    }
    bool ReadBinary(const std::vector<uint8>& bytes, cCity* into) {
        cJNAutoRefCount<cKWPersistBinaryReader> reader(new cKWPersistBinaryReader);
        cJNAutoRefCount<cJNMemIStream> in(new cJNMemIStream(bytes.data(), static_cast<uint32>(bytes.size())));
        return reader->ReadRoot(into, in);
    }

    cJNAutoRefCount<cKWPersistResourceManager> rm{new cKWPersistResourceManager};
    cJNAutoRefCount<cLibrary> library{new cLibrary};
};

} // namespace

TEST_F(PersistGraphTest, SurveyorNumbersSharedAndCyclicReferencesOnce) {
    cJNAutoRefCount<cCity> city = MakeCity(library);
    cJNAutoRefCount<cKWPersistSurveyorWriter> surveyor(new cKWPersistSurveyorWriter);
    EXPECT_TRUE(surveyor->WriteRoot(city, nullptr));
    ASSERT_EQ(surveyor->NumObjectRefs(), 3u);
    EXPECT_EQ(surveyor->ObjectRef(0), static_cast<cIKWPersistSerializableReferent*>(city.get()));
    EXPECT_EQ(surveyor->IndexOfObjectRef(city->main.get()), 1);
    EXPECT_EQ(surveyor->IndexOfObjectRef(city->side.get()), 2);
    ASSERT_EQ(surveyor->NumDependentResources(), 1u);
    EXPECT_EQ(surveyor->IndexOfDependentResource(library.get()), 0);
    EXPECT_EQ(surveyor->IndexOfObjectRef(library->book.get()), -1)
        << "objects of other resources are not numbered";
    EXPECT_NE(surveyor->OutputStream(), nullptr) << "a discarding stream when none is held";

    // A second survey starts from empty tables.
    cJNAutoRefCount<cCity> lonely(new cCity);
    EXPECT_TRUE(surveyor->WriteRoot(lonely, nullptr));
    EXPECT_EQ(surveyor->NumObjectRefs(), 1u);
    EXPECT_EQ(surveyor->NumDependentResources(), 0u);
}

TEST_F(PersistGraphTest, BinaryStreamHasTheTablesThenTheFields) {
    cJNAutoRefCount<cCity> city(new cCity);
    city->heights = {1, 2, 3};
    std::vector<uint8> bytes = WriteBinary(city);
    const std::vector<uint8> expected = {
        0,    0,    0,    0,          // no dependent resources
        1,    0,    0,    0,          // one object
        0x01, 0x10, 0x57, 0x7E,       // the root's class id
        0,                            // name "" (counted string)
        0,    0,    0,    0,          // size 0.0
        1,    0,    2,    0,    3, 0, // heights: no count
        0,    0,                      // null references to main and side
        0,    0,    0,    0,          // null tag
        0,                            // null book reference
        0,    0,    0,    0,          // null "nothing"
    };
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(library->completions, 0);
}

TEST_F(PersistGraphTest, BinaryRoundTripRestoresSharedAndCyclicReferences) {
    cJNAutoRefCount<cCity> city = MakeCity(library);
    std::vector<uint8> bytes = WriteBinary(city);
    EXPECT_EQ(library->completions, 1) << "dependent resources hear that the write is done";

    cJNAutoRefCount<cCity> back(new cCity);
    back->SetKey(city->GetKey());
    ASSERT_TRUE(ReadBinary(bytes, back));
    EXPECT_EQ(back->name.str(), "Elmford");
    EXPECT_EQ(back->size, 0.5f);
    EXPECT_EQ(back->heights, (std::vector<int16>{1, 2, 3}));
    ASSERT_NE(back->main, nullptr);
    ASSERT_NE(back->side, nullptr);
    EXPECT_EQ(back->main->lanes, 2);
    EXPECT_TRUE(back->side->oneWay);
    EXPECT_EQ(back->main->next, back->side.get()) << "the cycle main -> side -> main is restored";
    EXPECT_EQ(back->side->next, back->main.get());
    EXPECT_EQ(back->main->city, static_cast<cIKWPersistResource2*>(back.get()))
        << "shared references to the root come back to the root";
    EXPECT_EQ(back->side->city, static_cast<cIKWPersistResource2*>(back.get()));
    ASSERT_NE(back->tag, nullptr);
    EXPECT_EQ(back->tag->label.str(), "capital");
    EXPECT_EQ(back->library.get(), static_cast<cIKWPersistResource2*>(library.get()))
        << "a reference into a dependent resource reads as that resource";
    EXPECT_FALSE(rm->HasRegisteredResource(city->GetKey())) << "the root is registered only during the read";
}

// A root that writes one field of every kind and reads them back, skipping a padding word.
struct cEveryKind : public cCity {
    struct Fields {
        bool b = false;
        int8 s8 = 0;
        uint8 u8 = 0;
        int16 s16 = 0;
        uint16 u16 = 0;
        int32 s32 = 0;
        uint32 u32 = 0;
        float f32 = 0;
        double f64 = 0;
        bool bools[3] = {};
        int8 s8s[2] = {};
        uint8 u8s[2] = {};
        int16 s16s[2] = {};
        uint16 u16s[2] = {};
        int32 s32s[2] = {};
        uint32 u32s[2] = {};
        float f32s[2] = {};
        double f64s[2] = {};
        bool operator==(const Fields&) const = default;
    } f;
    cJNString text;
    bool Write(cIKWPersistWriter& w) override {
        return w.WriteBool("b", f.b) && w.WriteSint8("s8", f.s8) && w.WriteUint8("u8", f.u8) &&
               w.WriteSint16("s16", f.s16) && w.WriteUint16("u16", f.u16) && w.WriteSint32("s32", f.s32) &&
               w.WriteUint32("u32", f.u32) && w.WriteFloat32("f32", f.f32) && w.WriteFloat64("f64", f.f64) &&
               w.WriteBoolArray("bools", f.bools, 3) && w.WriteSint8Array("s8s", f.s8s, 2) &&
               w.WriteUint8Array("u8s", f.u8s, 2) && w.WriteSint16Array("s16s", f.s16s, 2) &&
               w.WriteUint16Array("u16s", f.u16s, 2) && w.WriteSint32Array("s32s", f.s32s, 2) &&
               w.WriteUint32Array("u32s", f.u32s, 2) && w.WriteFloat32Array("f32s", f.f32s, 2) &&
               w.WriteFloat64Array("f64s", f.f64s, 2) && w.WriteUint32("pad", 0xDEADBEEF) &&
               w.WriteString("text", &text);
    }
    bool Read(cIKWPersistReader& r) override {
        f.b = r.ReadBool("b");
        f.s8 = r.ReadSint8("s8");
        f.u8 = r.ReadUint8("u8");
        f.s16 = r.ReadSint16("s16");
        f.u16 = r.ReadUint16("u16");
        f.s32 = r.ReadSint32("s32");
        f.u32 = r.ReadUint32("u32");
        f.f32 = r.ReadFloat32("f32");
        f.f64 = r.ReadFloat64("f64");
        return r.ReadBoolArray("bools", f.bools, 3) && r.ReadSint8Array("s8s", f.s8s, 2) &&
               r.ReadUint8Array("u8s", f.u8s, 2) && r.ReadSint16Array("s16s", f.s16s, 2) &&
               r.ReadUint16Array("u16s", f.u16s, 2) && r.ReadSint32Array("s32s", f.s32s, 2) &&
               r.ReadUint32Array("u32s", f.u32s, 2) && r.ReadFloat32Array("f32s", f.f32s, 2) &&
               r.ReadFloat64Array("f64s", f.f64s, 2) && r.SkipBytes("pad", 4) && r.ReadString("text", &text);
    }
};

TEST_F(PersistGraphTest, EveryFieldKindRoundTripsAndAShortStreamFails) {
    cJNAutoRefCount<cEveryKind> root(new cEveryKind);
    root->f = {true, -5, 250, -300, 60000, -70000, 4000000000u, 1.5f, -2.25,
               {true, false, true}, {-1, 2}, {3, 255}, {-32768, 6}, {7, 65535}, {INT32_MIN, 9},
               {10, 0xFFFFFFFFu}, {0.5f, -0.0f}, {1e300, -1e-300}};
    root->text = "end";
    cJNAutoRefCount<cKWPersistBinaryWriter> writer(new cKWPersistBinaryWriter);
    cJNAutoRefCount<cJNMemOStream> out(new cJNMemOStream);
    ASSERT_TRUE(writer->WriteRoot(root, out));
    const std::vector<uint8> bytes(out->GetData(), out->GetData() + out->GetSize());
    // The tables (12 bytes), 1 + 1 + 1 + 2 + 2 + 4 + 4 + 4 + 8 bytes of scalars, 3 + 2 + 2 + 4 + 4 + 8 + 8 + 8
    // + 16 of arrays, the padding word and the counted text.
    EXPECT_EQ(bytes.size(), 12u + 27u + 55u + 4u + 4u);

    cJNAutoRefCount<cEveryKind> back(new cEveryKind);
    ASSERT_TRUE(ReadBinary(bytes, back));
    EXPECT_TRUE(back->f == root->f);
    EXPECT_EQ(back->text.str(), "end");
    for (size_t cut : {bytes.size() - 1, bytes.size() - 5, size_t(12 + 27 + 20)}) {
        cJNAutoRefCount<cEveryKind> shorter(new cEveryKind);
        EXPECT_FALSE(ReadBinary(std::vector<uint8>(bytes.begin(), bytes.begin() + long(cut)), shorter)) << cut;
    }
}

TEST_F(PersistGraphTest, ASCIIWriterListsTheGraph) {
    cJNAutoRefCount<cCity> city = MakeCity(library);
    cJNAutoRefCount<cKWPersistASCIIWriter> writer(new cKWPersistASCIIWriter);
    cJNAutoRefCount<cStringTextStream> text(new cStringTextStream);
    EXPECT_TRUE(writer->WriteRoot(city, text));
    const std::string expected =
        "Resource cCity G:0x000000c2 I:0x000000c3 T:0x000000c1\n"
        "   Dep. Resource #0 cLibrary G:0x000000d1 I:0x000000d2 T:0x000000d3\n"
        "   Object #0 cCity\n"
        "   Object #1 cStreet\n"
        "   Object #2 cStreet\n"
        "\n"
        "   Object #0 cCity\n"
        "   {\n"
        "      JNString name = Elmford\n"
        "      Float32 size = 0.5\n"
        "      Sint16 heights[3] = 1, 2, 3, \n"
        "      cIKWPersistSerializableReferent* main = Object #1 cStreet KWCLSID: 0x7e571002\n"
        "      cIKWPersistSerializableReferent* side = Object #2 cStreet KWCLSID: 0x7e571002\n"
        "      Object KWCLSID: 0x7e571004\n"
        "      {\n"
        "      JNString label = capital\n"
        "      }\n"
        "\n"
        "      cIKWPersistSerializableReferent* book = Object ID 7 cBook in dep. resource #0 G:0x000000d1 "
        "I:0x000000d2 T:0x000000d3\n"
        "      Object KWCLSID: 0x00000000\n"
        "   }\n"
        "\n"
        "   Object #1 cStreet\n"
        "   {\n"
        "      Sint32 lanes = 2\n"
        "      bool oneWay = false\n"
        "      cIKWPersistSerializableReferent* next = Object #2 cStreet KWCLSID: 0x7e571002\n"
        "      cIKWPersistSerializableReferent* city = Object #0 cCity KWCLSID: 0x7e571001\n"
        "   }\n"
        "\n"
        "   Object #2 cStreet\n"
        "   {\n"
        "      Sint32 lanes = 1\n"
        "      bool oneWay = true\n"
        "      cIKWPersistSerializableReferent* next = Object #1 cStreet KWCLSID: 0x7e571002\n"
        "      cIKWPersistSerializableReferent* city = Object #0 cCity KWCLSID: 0x7e571001\n"
        "   }\n"
        "\n"
        "\n";
    EXPECT_EQ(text->out, expected);
    EXPECT_EQ(library->completions, 1);
}

TEST_F(PersistGraphTest, ASCIIWriterFieldLines) {
    cJNAutoRefCount<cKWPersistASCIIWriter> writer(new cKWPersistASCIIWriter);
    EXPECT_FALSE(writer->WriteUint32("x", 1)) << "no root being written";
    // Field lines go to the stream of the root being written: a root whose Write lists every kind.
    struct cAllFields : public cCity {
        bool Write(cIKWPersistWriter& w) override {
            const bool flags[] = {true, false};
            const uint8 bytes[] = {1, 255};
            const double wide[] = {0.25};
            cKWPersistTypeInfo info{cJNString("cAll"), 0xABCDEF01, 4};
            return w.WriteBoolArray("flags", flags, 2) && w.WriteUint8Array("bytes", bytes, 2) &&
                   w.WriteFloat64Array("wide", wide, 1) && w.WriteUint32Array("none", nullptr, 0) &&
                   w.WriteString("c", "text") && w.WriteTypeInfo(info) &&
                   w.WriteObjectRef("null", static_cast<cIKWUnknown*>(nullptr));
        }
    };
    cJNAutoRefCount<cAllFields> all(new cAllFields);
    cJNAutoRefCount<cStringTextStream> text(new cStringTextStream);
    EXPECT_TRUE(writer->WriteRoot(all, text));
    EXPECT_NE(text->out.find("      bool flags[2] = true, false, \n"
                             "      Uint8 bytes[2] = 1, 255, \n"
                             "      Float64 wide[1] = 0.25, \n"
                             "      Uint32 none[0] = \n"
                             "      JNChar* c = text\n"
                             "      TypeName: cAll KWCLSID: 0xabcdef01 Version: 4\n"
                             "      cIKWPersistSerializableReferent* null = 0\n"),
              std::string::npos)
        << text->out;
}

TEST_F(PersistGraphTest, ASCIIWriterWritesTextOfAnyLengthAndByteOnAFileWhole) {
    // Text outside ASCII, a string longer than any line buffer, missing strings and names, and
    // floats that are no numbers, written through the text file stream the listing goes to.
    struct cOddFields : public cCity {
        bool Write(cIKWPersistWriter& w) override {
            const float odd[] = {std::numeric_limits<float>::infinity(), -0.0f};
            return w.WriteString("name", &name) && w.WriteString("long", longText.c_str()) &&
                   w.WriteString("none", static_cast<const cIKWString*>(nullptr)) &&
                   w.WriteString(nullptr, static_cast<const char*>(nullptr)) &&
                   w.WriteFloat64("nan", std::numeric_limits<double>::quiet_NaN()) &&
                   w.WriteFloat32Array("odd", odd, 2) && w.WriteSint8("low", -128) &&
                   w.WriteUint32("high", 0xFFFFFFFFu);
        }
        cJNString name{"Ærøskøbing 市 \xF0\x9F\x8F\x99"};
        std::string longText = std::string(100000, 'x') + "end";
    };
    TempFolder folder;
    const std::string path = folder / "listing.txt";
    cJNAutoRefCount<cOddFields> root(new cOddFields);
    {
        cJNAutoRefCount<cKWPersistASCIIWriter> writer(new cKWPersistASCIIWriter);
        cJNAutoRefCount<cJNOFStream> file(new cJNOFStream(path.c_str(), false, true, false, false));
        EXPECT_TRUE(writer->WriteRoot(root, file));
        EXPECT_TRUE(file->Close());
    }
    const std::string text = ReadFile(path);
    EXPECT_NE(text.find("      JNString name = " + root->name.str() + "\n"), std::string::npos);
    EXPECT_NE(text.find("      JNChar* long = " + root->longText + "\n"), std::string::npos);
    EXPECT_NE(text.find("      JNString none = \n"
                        "      JNChar*  = \n"
                        "      Float64 nan = nan\n"
                        "      Float32 odd[2] = inf, -0, \n"
                        "      Sint8 low = -128\n"
                        "      Uint32 high = 4294967295\n"
                        "   }\n"),
              std::string::npos)
        << text.substr(0, 200) << "..." << text.substr(text.size() > 300 ? text.size() - 300 : 0);
}

// A stream that the disk cuts short at any byte makes the binary and the text writer report a
// failure, never a whole listing or stream.
TEST_F(PersistGraphTest, WritersReportAStreamThatFailsPartWay) {
    cJNAutoRefCount<cCity> city = MakeCity(library);
    const size_t binaryLength = WriteBinary(city).size();
    cJNAutoRefCount<cStringTextStream> whole(new cStringTextStream);
    {
        cJNAutoRefCount<cKWPersistASCIIWriter> writer(new cKWPersistASCIIWriter);
        ASSERT_TRUE(writer->WriteRoot(city, whole));
    }
    const size_t textLength = whole->out.size();
    for (size_t room = 0; room < binaryLength; ++room) {
        cJNAutoRefCount<cKWPersistBinaryWriter> writer(new cKWPersistBinaryWriter);
        cJNAutoRefCount<cShortOStream> out(new cShortOStream(room));
        EXPECT_FALSE(writer->WriteRoot(city, out)) << "binary stream cut at byte " << room;
    }
    for (size_t room = 0; room < textLength; ++room) {
        cJNAutoRefCount<cKWPersistASCIIWriter> writer(new cKWPersistASCIIWriter);
        cJNAutoRefCount<cShortTextStream> out(new cShortTextStream(room));
        EXPECT_FALSE(writer->WriteRoot(city, out)) << "listing cut at character " << room;
    }
    // With room for all of it, both succeed.
    cJNAutoRefCount<cKWPersistBinaryWriter> binary(new cKWPersistBinaryWriter);
    cJNAutoRefCount<cShortOStream> roomy(new cShortOStream(binaryLength));
    EXPECT_TRUE(binary->WriteRoot(city, roomy));
    cJNAutoRefCount<cKWPersistASCIIWriter> ascii(new cKWPersistASCIIWriter);
    cJNAutoRefCount<cShortTextStream> roomyText(new cShortTextStream(textLength));
    EXPECT_TRUE(ascii->WriteRoot(city, roomyText));
}

TEST_F(PersistGraphTest, ReadingRefusesWhatIsNotInTheGraph) {
    cJNAutoRefCount<cCity> city = MakeCity(library);
    const std::vector<uint8> good = WriteBinary(city);
    auto Patched = [&](size_t at, std::vector<uint8> bytes) {
        std::vector<uint8> copy = good;
        std::copy(bytes.begin(), bytes.end(), copy.begin() + static_cast<std::ptrdiff_t>(at));
        return copy;
    };
    // Layout: D=1 (4), key (12), N=3 (4), class ids at 20, 24, 28; fields from 32.
    const struct {
        const char* what;
        std::vector<uint8> bytes;
    } cases[] = {
        {"huge dependent count", Patched(0, {0xFF, 0xFF, 0xFF, 0x7F})},
        {"huge object count", Patched(16, {0xFF, 0xFF, 0xFF, 0x0F})},
        {"no objects", Patched(16, {0, 0, 0, 0})},
        {"root of another class", Patched(20, {0x02, 0x10, 0x57, 0x7E})},
        {"class the object model cannot make", Patched(24, {0x99, 0x99, 0x99, 0x99})},
        {"class that is no referent", Patched(28, {0x04, 0x10, 0x57, 0x7E})},
        {"class id 0", Patched(24, {0, 0, 0, 0})},
        {"truncated", std::vector<uint8>(good.begin(), good.end() - 3)},
    };
    for (const auto& c : cases) {
        cJNAutoRefCount<cCity> back(new cCity);
        back->SetKey(city->GetKey());
        EXPECT_FALSE(ReadBinary(c.bytes, back)) << c.what;
    }
    // A reference index beyond the tables: find main's reference (1, 0, index 1) and point it at 9.
    std::vector<uint8> bad = good;
    const std::vector<uint8> mainRef = {1, 0, 1, 0, 0, 0, 1, 0, 2, 0, 0, 0};
    auto at = std::search(bad.begin(), bad.end(), mainRef.begin(), mainRef.end());
    ASSERT_NE(at, bad.end());
    at[2] = 9;
    cJNAutoRefCount<cCity> back(new cCity);
    back->SetKey(city->GetKey());
    EXPECT_FALSE(ReadBinary(bad, back));
    EXPECT_TRUE(ReadBinary(good, back)) << "the reader is usable again";
}

TEST_F(PersistGraphTest, MissingDependentResourcesReadAsNull) {
    cJNAutoRefCount<cCity> city = MakeCity(library);
    const std::vector<uint8> bytes = WriteBinary(city);
    rm->UnregisterResource(library->GetKey());
    cJNAutoRefCount<cCity> back(new cCity);
    back->SetKey(city->GetKey());
    EXPECT_TRUE(ReadBinary(bytes, back));
    EXPECT_EQ(back->library, nullptr);
    EXPECT_EQ(back->main->next, back->side.get());
}
