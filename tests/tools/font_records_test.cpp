// The packer's font records: each font file named by a fonts source becomes "Fonts/<name>.qzf",
// the record header and the file's bytes unchanged; sources that name no usable font file are
// reported by file and line.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "props/rules/rules_test_support.h"
#include "tools/data_packer/data_packer.h"
#include "ui/fonts/font_record_format.h"

namespace {

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(FontRecords, EachFontFileBecomesARecordOfItsBytes) {
    rulestest::ScratchFolder sources, out;
    const std::string sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    sources.Write("fonts/a.fonts", "# starter fonts\n" + sans + "\n");
    std::vector<tVXPackError> errors;
    ASSERT_TRUE(VXPackDataFolder(sources.Path(), out / "data", out.Path(), errors)) << errors[0].message;
    const std::string record = Bytes(out / "data/Fonts/DejaVuSans.qzf");
    const std::string font = Bytes(sans);
    ASSERT_EQ(record.size(), font.size() + nKWFontRecord::kHeaderSize);
    uint32 body = 0;
    EXPECT_EQ(nKWFontRecord::ReadHeader(reinterpret_cast<const uint8*>(record.data()), record.size(), body),
              nKWFontRecord::eHeader::kRecord);
    EXPECT_EQ(body, font.size());
    EXPECT_EQ(record.substr(nKWFontRecord::kHeaderSize), font);
}

// A font named by a relative path is read from its list's folder: it was read from the folder the
// packer ran in, so the data depended on where the build ran and failed from anywhere else.
TEST(FontRecords, ARelativePathIsReadFromTheListsFolder) {
    rulestest::ScratchFolder sources, out;
    const std::string font = Bytes("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    sources.Write("fonts/files/Starter Sans.ttf", font);
    sources.Write("fonts/a.fonts", "files/Starter Sans.ttf\n");
    std::vector<tVXPackError> errors;
    ASSERT_TRUE(VXPackDataFolder(sources.Path(), out / "data", out.Path(), errors)) << errors[0].message;
    EXPECT_EQ(Bytes(out / "data/Fonts/Starter Sans.qzf").substr(nKWFontRecord::kHeaderSize), font);
}

TEST(FontRecords, SourcesNamingNoUsableFontAreReportedByLine) {
    rulestest::ScratchFolder sources, out;
    sources.Write("fonts/not-a-font.ttf", "plain text, not a font");
    sources.Write("fonts/b.fonts",
                  "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf\n" + (sources / "fonts/not-a-font.ttf") +
                      "\n/nonexistent/font.ttf\n/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf\n");
    std::vector<tVXPackError> errors;
    EXPECT_FALSE(VXPackDataFolder(sources.Path(), out / "data", out.Path(), errors));
    ASSERT_EQ(errors.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(errors[i].file, "fonts/b.fonts");
        EXPECT_EQ(errors[i].line, i + 2) << errors[i].message;
    }
    EXPECT_FALSE(std::filesystem::exists(out / "data/Fonts")) << "nothing is packed from broken sources";
}

// A font path that names a folder or a device is reported at its line: reading a folder ended the
// packer on an uncaught error, naming no file, and a device such as /dev/zero would never end.
TEST(FontRecords, APathToAFolderOrADeviceIsReportedByLine) {
    rulestest::ScratchFolder sources, out;
    sources.Write("fonts/a.fonts", "/usr/share/fonts\n/dev/zero\n");
    std::vector<tVXPackError> errors;
    EXPECT_FALSE(VXPackDataFolder(sources.Path(), out / "data", out.Path(), errors));
    ASSERT_EQ(errors.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(errors[i].line, i + 1);
        EXPECT_NE(errors[i].message.find("cannot be read"), std::string::npos) << errors[i].message;
    }
}

} // namespace
