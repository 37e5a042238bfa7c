// One packed file of the built data folder, opened for reading and registered with a resource
// manager for as long as it lives: the tests that read back what the packer made go through it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "ground/auto_ref_count.h"
#include "persist/packed/packed_file_segment.h"
#include "persist/resources/kw_persist_resource_manager_impl.h"
#include "util/text/jn_string.h"

class cBuiltDataFile {
public:
    cBuiltDataFile() = default;
    cBuiltDataFile(const cBuiltDataFile&) = delete;
    cBuiltDataFile& operator=(const cBuiltDataFile&) = delete;
    // Unregisters the file and closes it.
    ~cBuiltDataFile() {
        if (mManager)
            mManager->UnregisterDBSegment(*mSegment);
        if (mSegment)
            mSegment->Close();
    }

    // Opens `file` of the data folder and registers it with `manager`; a fatal test failure names the
    // path when it does not open.
    void Open(cKWPersistResourceManager& manager, const char* file) {
        mSegment = new cKWDBSegmentPackedFile;
        const std::string path = std::string(VELDRANE_DATA_FOLDER) + "/" + file;
        const cJNString name(path.c_str());
        ASSERT_TRUE(mSegment->Init(1, &name, false)) << path;
        ASSERT_TRUE(mSegment->Open(true, false)) << path;
        ASSERT_TRUE(manager.RegisterDBSegment(*mSegment));
        mManager = &manager;
    }

private:
    cJNAutoRefCount<cKWDBSegmentPackedFile> mSegment;
    cKWPersistResourceManager* mManager = nullptr;
};
