#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <sys/stat.h>

#include "framework/object/game_class_ids.h"
#include "framework/object/game_directors.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "pipe_reader_wait.h"
#include "scoped_locale.h"
#include "ui/fonts/font_classes.h"
#include "ui/fonts/font_fixture.h"
#include "ui/fonts/font_record_format.h"
#include "ui/fonts/freetype_glue.h"
#include "ui/fonts/kw_draw_font_renderer.h"
#include "ui/fonts/kw_font_sys.h"

#include FT_GLYPH_H

namespace {

using namespace fonttest;
namespace fs = std::filesystem;

std::vector<uint8> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8>(std::istreambuf_iterator<char>(in), {});
}

std::vector<uint8> Record(const std::vector<uint8>& body) {
    uint8 head[nKWFontRecord::kHeaderSize];
    nKWFontRecord::WriteHeader(head, uint32(body.size()));
    std::vector<uint8> record(head, head + sizeof head);
    record.insert(record.end(), body.begin(), body.end());
    return record;
}

std::string WriteTemp(const std::string& name, const std::vector<uint8>& bytes) {
    const char* tmp = std::getenv("VELDRANE_TEST_TMP");
    const fs::path path = fs::path(tmp ? tmp : ".") / "font_glue" / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path.string();
}

// The outline points of a glyph: identical when FreeType read the same font file.
std::vector<std::pair<FT_Pos, FT_Pos>> Outline(FT_Face face, uint32 code) {
    FT_Set_Pixel_Sizes(face, 0, 40);
    if (FT_Load_Char(face, code, FT_LOAD_NO_HINTING) != 0)
        return {};
    const FT_Outline& o = face->glyph->outline;
    std::vector<std::pair<FT_Pos, FT_Pos>> points;
    for (int i = 0; i < o.n_points; ++i)
        points.emplace_back(o.points[i].x, o.points[i].y);
    return points;
}

TEST(FontRecord, HeadersAreReadExactly) {
    const std::vector<uint8> body(100, 0x42);
    const std::vector<uint8> good = Record(body);
    struct Case {
        std::vector<uint8> bytes;
        nKWFontRecord::eHeader expected;
    } cases[] = {
        {good, nKWFontRecord::eHeader::kRecord},
        {std::vector<uint8>(good.begin(), good.end() - 1), nKWFontRecord::eHeader::kBadLength}, // cut short
        {[&] {
             auto b = good;
             b.push_back(0);
             return b;
         }(),
         nKWFontRecord::eHeader::kBadLength}, // too long
        {[&] {
             auto b = good;
             b[4] = 1;
             return b;
         }(),
         nKWFontRecord::eHeader::kBadForm},
        {Record({}), nKWFontRecord::eHeader::kBadLength},                       // no body
        {{'V', '4', 'F', 'n', 0, 0, 0, 0}, nKWFontRecord::eHeader::kBadLength}, // 8 bytes
        {{'V', '4', 'F'}, nKWFontRecord::eHeader::kPlain},                      // too short to be one
        {body, nKWFontRecord::eHeader::kPlain},
        {{}, nKWFontRecord::eHeader::kPlain},
    };
    for (const Case& c : cases) {
        uint32 size = 7;
        EXPECT_EQ(nKWFontRecord::ReadHeader(c.bytes.data(), c.bytes.size(), size), c.expected)
            << c.bytes.size();
        EXPECT_EQ(size, c.expected == nKWFontRecord::eHeader::kRecord ? 100u : 0u);
    }
}

TEST(FontGlue, ARecordReadsAsThePlainFontFromAFileOrFromMemory) {
    const std::vector<uint8> plain = ReadAll(Sans());
    ASSERT_GT(plain.size(), 1000u);
    const std::vector<uint8> record = Record(plain);
    const std::string recordPath = WriteTemp("sans.qzf", record);
    nKWFontGlue::cFace fromFile, fromRecord, fromMemory, fromPlainMemory;
    ASSERT_EQ(nKWFontGlue::OpenFace(Sans().c_str(), 0, fromFile), 0);
    ASSERT_EQ(nKWFontGlue::OpenFace(recordPath.c_str(), 0, fromRecord), 0);
    ASSERT_EQ(nKWFontGlue::OpenFaceFromMemory(record.data(), record.size(), 0, fromMemory), 0);
    ASSERT_EQ(nKWFontGlue::OpenFaceFromMemory(plain.data(), plain.size(), 0, fromPlainMemory), 0);
    // FreeType is told the font's own size, without the header.
    EXPECT_EQ(fromRecord.get()->stream->size, plain.size());
    EXPECT_EQ(fromMemory.get()->stream->size, plain.size());
    for (uint32 code : {uint32('A'), uint32('g'), 0x0416u, 0x2026u}) {
        const auto expected = Outline(fromFile.get(), code);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(Outline(fromRecord.get(), code), expected);
        EXPECT_EQ(Outline(fromMemory.get(), code), expected);
        EXPECT_EQ(Outline(fromPlainMemory.get(), code), expected);
    }
    EXPECT_STREQ(fromRecord.get()->family_name, "DejaVu Sans");
    EXPECT_EQ(nKWFontGlue::FaceStyleFlags(fromRecord.get()), 0);
}

TEST(FontGlue, DamagedRecordsAndMissingFilesAreRefused) {
    const std::vector<uint8> plain = ReadAll(Sans());
    ASSERT_GT(plain.size(), 1000u); // the cuts below are taken from it
    std::vector<uint8> record = Record(plain);
    nKWFontGlue::cFace face;
    record[5] ^= 1; // a length that is not what follows
    EXPECT_EQ(nKWFontGlue::OpenFace(WriteTemp("bad-length.qzf", record).c_str(), 0, face),
              nKWFontGlue::kErrorInvalidFileFormat);
    EXPECT_EQ(nKWFontGlue::OpenFaceFromMemory(record.data(), record.size(), 0, face),
              nKWFontGlue::kErrorInvalidFileFormat);
    record[5] ^= 1;
    record[4] = 9; // a form this build does not know
    EXPECT_EQ(nKWFontGlue::OpenFaceFromMemory(record.data(), record.size(), 0, face),
              nKWFontGlue::kErrorUnknownFileFormat);
    EXPECT_EQ(nKWFontGlue::OpenFace("/nonexistent/x.qzf", 0, face), nKWFontGlue::kErrorCannotOpenResource);
    EXPECT_EQ(nKWFontGlue::OpenFace("/tmp", 0, face), nKWFontGlue::kErrorCannotOpenResource); // a folder
    EXPECT_EQ(nKWFontGlue::OpenFace(nullptr, 0, face), nKWFontGlue::kErrorInvalidStreamHandle);
    EXPECT_EQ(nKWFontGlue::OpenFace("/dev/zero", 0, face), nKWFontGlue::kErrorCannotOpenResource); // a device
    // A named pipe in a font's place is refused at once: a blocking open would hold the start.
    const std::string pipe = WriteTemp("pipe.ttf", {});
    fs::remove(pipe);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    FT_Error opened = 0;
    EXPECT_FALSE(ReaderWaitedOnPipe(pipe, [&] { opened = nKWFontGlue::OpenFace(pipe.c_str(), 0, face); }));
    EXPECT_EQ(opened, nKWFontGlue::kErrorCannotOpenResource);
    fs::remove(pipe);
    // A record cut anywhere never opens, and nothing is read past its end.
    const std::vector<uint8> good = Record(plain);
    for (size_t cut : {size_t(3), size_t(9), size_t(10), size_t(500), good.size() / 2, good.size() - 1}) {
        const std::vector<uint8> shorter(good.begin(), good.begin() + ptrdiff_t(cut));
        EXPECT_NE(nKWFontGlue::OpenFaceFromMemory(shorter.data(), shorter.size(), 0, face), 0) << cut;
        EXPECT_FALSE(face);
    }
    // A plain font cut short: FreeType itself refuses it.
    const std::vector<uint8> cutPlain(plain.begin(), plain.begin() + 2000);
    EXPECT_NE(nKWFontGlue::OpenFaceFromMemory(cutPlain.data(), cutPlain.size(), 0, face), 0);
}

// Style names ignore the case of A-Z only, whatever the C library's locale: under a Turkish one
// "BOLD ITALIC" was bold only, its I not being the capital of i there.
TEST(FontGlue, StyleNamesIgnoreEnglishLetterCaseUnderATurkishLocale) {
    ScopedLocale turkish("tr_TR.UTF-8");
    if (!turkish.Active())
        GTEST_SKIP() << turkish.Missing();
    FT_FaceRec face{};
    char name[] = "BOLD ITALIC";
    face.style_name = name;
    EXPECT_EQ(nKWFontGlue::FaceStyleFlags(&face), 0x3);
}

TEST(FontGlue, AFaceKeepsTheLibraryAlive) {
    nKWFontGlue::cFace face;
    ASSERT_EQ(nKWFontGlue::OpenFace(Sans().c_str(), 0, face), 0);
    const long before = nKWFontGlue::Library().use_count();
    face.Close();
    EXPECT_EQ(nKWFontGlue::Library().use_count(), before - 1);
}

class FontClasses : public fwtest::FrameworkTest {};

TEST_F(FontClasses, TheDirectorsMakeEveryFontClass) {
    EXPECT_EQ(GetFontComDirector(), GetFontComDirector());
    ASSERT_TRUE(KWRegisterFontClasses());
    cJNCOMDllDirector* root = JNGetCOMDllDirector();
    root->AddDirector(GetFontComDirector());
    root->AddDirector(GetKWDrawCOMDllDirector());
    struct {
        uint32 clsid, iid;
    } classes[] = {{kFontSystemCLSID, kIKWFontSysIID},
                   {kFontSystemCLSID, kIKWSystemServiceIID},
                   {kFontCLSID, kIKWFontIID},
                   {kBufferFontRendererCLSID, kIKWFontRendererIID},
                   {kKWDrawFontRendererCLSID, kIKWFontRendererIID}};
    for (const auto& c : classes) {
        void* out = nullptr;
        ASSERT_TRUE(KWCOM()->GetClassObject(c.clsid, c.iid, &out)) << std::hex << c.clsid;
        static_cast<cIKWUnknown*>(out)->Release();
    }
    // The director's start adds the font system to the framework once.
    EXPECT_TRUE(GetFontComDirector()->OnStart(KWCOM()));
    void* service = nullptr;
    ASSERT_TRUE(fw->GetSystemService(kKWFontSysServiceID, kIKWFontSysIID, &service));
    static_cast<cIKWFontSys*>(service)->Release();
    // The makers by their own names: each a new object answering its class's interface.
    struct {
        cIKWUnknown* (*make)();
        uint32 iid;
    } makers[] = {{&CreateFontSys, kIKWFontSysIID}, {&CreateFontA, kIKWFontIID},
                  {&CreateBufferFontRenderer, kIKWFontRendererIID}};
    for (const auto& m : makers) {
        cIKWUnknown* made = m.make();
        ASSERT_NE(made, nullptr);
        made->AddRef();
        void* face = nullptr;
        EXPECT_TRUE(made->QueryInterface(m.iid, &face)) << std::hex << m.iid;
        if (face != nullptr)
            static_cast<cIKWUnknown*>(face)->Release();
        made->Release();
    }
}

} // namespace
