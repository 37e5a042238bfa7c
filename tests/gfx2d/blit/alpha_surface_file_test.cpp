// Alpha maps and masks from 8-bit bitmap files: the rows turned right way up, padding skipped,
// bytes scaled to levels, and damaged files refused.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "gfx2d/blit/alpha_surface_file.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "ground/auto_ref_count.h"
#include "ground/types.h"
#include "pipe_reader_wait.h"

using namespace gfx2d;

namespace {

// An 8-bit bitmap file of the given rows (top row first), with its declared width and height.
std::vector<uint8> BitmapFile(const std::vector<std::vector<uint8>>& rows, int32 width, int32 height) {
    const uint32 w = uint32(rows[0].size()), stride = (w + 3) & ~3u;
    std::vector<uint8> f(1078, 0);
    f[0] = 'B', f[1] = 'M';
    store_le32(&f[14], 40);
    store_le32(&f[18], uint32(width));
    store_le32(&f[22], uint32(height));
    f[28] = 8;
    for (size_t r = rows.size(); r-- > 0;) {
        std::vector<uint8> row = rows[r];
        row.resize(stride, 0xEE);
        f.insert(f.end(), row.begin(), row.end());
    }
    return f;
}

std::string WriteFile(const std::string& name, const std::vector<uint8>& bytes) {
    const char* tmp = std::getenv("VELDRANE_TEST_TMP");
    const std::string path = std::string(tmp ? tmp : ".") + "/" + name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

// Holds a buffer that came with one reference for its caller.
cJNAutoRefCount<cIKWBuffer> Adopt(cIKWBuffer* made) {
    cJNAutoRefCount<cIKWBuffer> held(made);
    if (made)
        made->Release();
    return held;
}

TEST(AlphaSurfaceFile, RowsComeRightWayUpAndScaledToLevels) {
    const std::string path = WriteFile("alpha_3x2.bmp", BitmapFile({{1, 2, 3}, {255, 7, 128}}, 3, 2));
    auto alpha = Adopt(AlphaSurfaceFromFile(path.c_str(), 32));
    ASSERT_NE(alpha.get(), nullptr);
    EXPECT_EQ(alpha->Width(), 3u);
    EXPECT_EQ(alpha->Height(), 2u);
    EXPECT_EQ(alpha->GetColorType().type, cKWBufferColorType::kColorType8Bit);
    EXPECT_EQ(alpha->GetPixel(0, 1), 31u); // 255 / 8
    EXPECT_EQ(alpha->GetPixel(1, 1), 0u);  // 7 / 8
    EXPECT_EQ(alpha->GetPixel(2, 1), 16u);
    EXPECT_EQ(alpha->GetPixel(0, 0), 0u);
    auto mask = Adopt(MaskSurfaceFromFile(path.c_str()));
    ASSERT_NE(mask.get(), nullptr);
    EXPECT_EQ(mask->GetPixel(2, 0), 3u);
    EXPECT_EQ(mask->GetPixel(0, 1), 255u);
}

TEST(AlphaSurfaceFile, DamagedFilesAreRefused) {
    const std::vector<uint8> good = BitmapFile({{1, 2, 3}, {4, 5, 6}}, 3, 2);
    struct Case {
        const char* what;
        std::vector<uint8> bytes;
    };
    std::vector<uint8> truncated = good;
    truncated.resize(truncated.size() - 1);
    const Case cases[] = {{"rows cut short", truncated},
                          {"header only", std::vector<uint8>(good.begin(), good.begin() + 60)},
                          {"zero width", BitmapFile({{1}}, 0, 1)},
                          {"negative height", BitmapFile({{1}}, 1, -1)},
                          {"too wide", BitmapFile({{1}}, 20000, 1)},
                          {"more rows than bytes", BitmapFile({{1, 2, 3}}, 3, 100000)}};
    for (const Case& c : cases) {
        cEightBitBitmap bitmap;
        std::string error;
        EXPECT_FALSE(ParseEightBitBitmap(c.bytes.data(), c.bytes.size(), bitmap, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        const std::string path = WriteFile("damaged.bmp", c.bytes);
        EXPECT_EQ(MaskSurfaceFromFile(path.c_str()), nullptr) << c.what;
    }
    const std::string path = WriteFile("good.bmp", good);
    EXPECT_EQ(AlphaSurfaceFromFile(path.c_str(), 0), nullptr);
    EXPECT_EQ(AlphaSurfaceFromFile(path.c_str(), 257), nullptr);
    EXPECT_EQ(MaskSurfaceFromFile("/nonexistent/folder/none.bmp"), nullptr);
}

// A plug-in folder's file in a bitmap's place that is a named pipe is refused at once (a blocking
// open would hold the game until some writer came), and so is a device.
TEST(AlphaSurfaceFile, APipeOrADeviceIsRefusedAtOnce) {
    const std::string pipe = WriteFile("pipe.bmp", {});
    ::unlink(pipe.c_str());
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    cIKWBuffer* alpha = nullptr;
    cIKWBuffer* mask = nullptr;
    EXPECT_FALSE(ReaderWaitedOnPipe(pipe, [&] { alpha = AlphaSurfaceFromFile(pipe.c_str(), 32); }));
    EXPECT_FALSE(ReaderWaitedOnPipe(pipe, [&] { mask = MaskSurfaceFromFile(pipe.c_str()); }));
    ::unlink(pipe.c_str());
    EXPECT_EQ(Adopt(alpha).get(), nullptr);
    EXPECT_EQ(Adopt(mask).get(), nullptr);
    EXPECT_EQ(MaskSurfaceFromFile("/dev/zero"), nullptr);
}

} // namespace
