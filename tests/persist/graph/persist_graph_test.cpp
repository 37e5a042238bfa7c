#include <gtest/gtest.h>

#include <string>

#include "framework/core/framework_fixture.h"
#include "framework/core/qp_pointers.h"
#include "framework/object/game_directors.h"
#include "framework/object/kw_com_director.h"
#include "persist/graph/kw_persist_ascii_writer.h"
#include "persist/graph/kw_persist_binary_reader.h"
#include "persist/graph/kw_persist_binary_writer.h"
#include "persist/graph/kw_persist_surveyor_writer.h"
#include "persist/graph/persist_graph_objects.h"
#include "persist/resources/kw_persist_resource_manager_impl.h"
#include "util/io/jn_mem_stream.h"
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
