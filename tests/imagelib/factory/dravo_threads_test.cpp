// Readers and writers on several threads at once, each through its own module: every call into the
// library selects its module under the one lock, so interleaved frames of different formats come
// out as they would one at a time.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "imagelib/dravo_test_support.h"
#include "imagelib/factory/kw_dravo_reader.h"
#include "imagelib/factory/kw_dravo_writer.h"

namespace dravothreads {

using dravotest::Frame;

TEST(DravoThreadsTest, ReadersAndWritersOfDifferentFormatsInterleaveTheirFrames) {
    struct Job {
        int32 format;
        Frame frame;
        std::vector<uint8> file; // written alone, before the threads start
        Frame decoded;           // its frame decoded alone
    };
    Frame packed = dravotest::Pattern8(23, 11, 50);
    packed.info.packing = 1;
    Frame fsh = dravotest::Pattern32(20, 12, true);
    fsh.info.packing = 3; // DXT: the principal-axis encoder
    Frame yuv = dravotest::Pattern32(33, 17, false);
    yuv.info.packing = 4; // the YUV intra-frame coder
    std::vector<Job> jobs;
    jobs.push_back({kDravoFormatPNG, dravotest::Pattern32(31, 9, true), {}, {}});
    jobs.push_back({kDravoFormatBMP, packed, {}, {}});
    jobs.push_back({kDravoFormatTGA, dravotest::Pattern32(17, 13, true), {}, {}});
    jobs.push_back({kDravoFormatGIF, dravotest::Pattern8(19, 7, 60), {}, {}});
    jobs.push_back({kDravoFormatJPEG, dravotest::Pattern32(24, 16, false), {}, {}});
    jobs.push_back({kDravoFormatFSH, fsh, {}, {}});
    jobs.push_back({kDravoFormatFSH, yuv, {}, {}});
    for (Job& j : jobs) {
        std::string why;
        j.file = dravotest::Encode(j.format, j.frame, &why);
        ASSERT_FALSE(j.file.empty()) << j.format << ": " << why;
        ASSERT_TRUE(dravotest::Decode(j.format, j.file, j.decoded, &why)) << j.format << ": " << why;
    }
    std::atomic<int32> failures{0};
    std::vector<std::thread> threads;
    for (const Job& job : jobs)
        threads.emplace_back([&job, &failures] {
            for (int round = 0; round < 25; ++round) {
                cMemoryFile out({}, cIKWFile::kAccessWrite);
                auto* writer = new cKWDravoWriter;
                writer->AddRef();
                GINFO info = job.frame.info;
                const bool wrote = writer->SetOutput(&out) && writer->BeginWrite(uint32(job.format), 1) &&
                                   writer->PutFramePixels(&info, const_cast<uint8*>(job.frame.pixels.data()),
                                                          uint32(job.frame.rowBytes)) &&
                                   writer->EndWrite();
                writer->Release();
                if (!wrote || out.Bytes() != job.file)
                    ++failures;
                cMemoryFile in(job.file, cIKWFile::kAccessRead);
                auto* reader = new cKWDravoReader;
                reader->AddRef();
                uint32 frames = 0;
                bool read = reader->SetInput(&in) && reader->BeginRead(uint32(job.format), frames) && frames == 1;
                cKWDravoInfo* frame = read ? reader->GetFrameInfo(0) : nullptr;
                std::vector<uint8> pixels(job.decoded.pixels.size());
                read = frame != nullptr &&
                       reader->GetFramePixels(frame, pixels.data(), uint32(job.decoded.rowBytes)) &&
                       pixels == job.decoded.pixels;
                if (frame != nullptr)
                    reader->FreeGInfo(frame);
                reader->EndRead();
                reader->Release();
                if (!read)
                    ++failures;
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
}

} // namespace dravothreads
