// Writes a packed file holding the given records through the packed file segment, making its
// folder first. The records map keys to their bytes, given as text or as a byte vector.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "persist/packed/packed_file_segment.h"

template <typename tRecords> void WritePackedRecords(const std::string& path, const tRecords& records) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    auto* segment = new cKWDBSegmentPackedFile();
    segment->AddRef();
    const cJNString name(path.c_str());
    ASSERT_TRUE(segment->Init(1, &name, false));
    ASSERT_TRUE(segment->Open(true, true)) << path;
    for (const auto& [key, bytes] : records)
        ASSERT_TRUE(segment->WriteRecord(key, bytes.data(), uint32(bytes.size())));
    ASSERT_TRUE(segment->Close());
    segment->Shutdown();
    segment->Release();
}

inline void WritePacked(const std::string& path,
                        const std::map<cKWPersistResourceKey, std::string>& records) {
    WritePackedRecords(path, records);
}

inline void WritePacked(const std::string& path,
                        const std::map<cKWPersistResourceKey, std::vector<uint8>>& records) {
    WritePackedRecords(path, records);
}
