#include "persist/packed/multi_packed_file_segment.h"


#include <algorithm>
#include <filesystem>
#include <list>
#include <mutex>
#include <set>
#include <string>

#include "framework/object/game_class_ids.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "os/alerts.h"
#include "os/open_file_limit.h"
#include "persist/packed/packed_file_segment.h"
#include "persist/records/kw_persist_db_record.h"
#include "persist/resources/kw_persist_resource_key_list_impl.h"
#include "util/io/jn_directory.h"
#include "util/io/jn_path_utils.h"
#include "util/system/threads/jn_critical_section.h"

namespace {

constexpr const char* kDefaultFilter = "*.dat";

// A new packed file segment with one reference: through the object model when it runs, else built
// here. Null when the object model has no such class.
cIKWPersistDBSegment* MakeFileSegment() {
    if (cIKWCOM* com = KWCOM()) {
        cIKWPersistDBSegment* segment = nullptr;
        if (!com->GetClassObject(kKWDBSegmentPackedFileCLSID, kIKWPersistDBSegmentIID,
                                 reinterpret_cast<void**>(&segment)))
            return nullptr;
        return segment;
    }
    auto* segment = new cKWDBSegmentPackedFile();
    segment->AddRef();
    return segment;
}

// A new key list with one reference, made the same way.
cIKWPersistResourceKeyList* MakeKeyList() {
    if (cIKWCOM* com = KWCOM()) {
        cIKWPersistResourceKeyList* list = nullptr;
        if (!com->GetClassObject(kKWPersistResourceKeyListCLSID, kIKWPersistResourceKeyListIID,
                                 reinterpret_cast<void**>(&list)))
            return nullptr;
        return list;
    }
    auto* list = new cKWPersistResourceKeyList();
    list->AddRef();
    return list;
}

// Why a packed file segment refused to open. A file refused for want of a free descriptor (every
// file of the tree stays open, so a large plug-in folder reaches the limit) is not damaged, and its
// reason must not read as though it were.
cJNString OpenFailureReason(cIKWPersistDBSegment* segment, const cJNString& path) {
    return cJNString(PackedFileOpenFailureText(*segment, path).c_str());
}

std::vector<std::string> SortedNames(std::list<cJNString>& names) {
    std::vector<std::string> sorted;
    sorted.reserve(names.size());
    for (const cJNString& name : names)
        sorted.push_back(name.str());
    // Ascending byte order, whatever order the folder listing gave.
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

// The folders a tree walk has entered, by resolved path; the first is the tree's own.
struct tTreeWalk {
    std::string root; // resolved, ending in '/'
    std::set<std::string> visited;
};

void CollectFiles(const cJNString& folder, const cJNString& filter, uint32 depth, tTreeWalk& walk,
                  std::vector<cJNString>& out) {
    // Each folder once, by its resolved path: a link back to an ancestor (or a second way to the same
    // folder) is not followed again. Resolving costs a step for every folder of the path, so the
    // walk also ends at the depth the folder lister stops at.
    if (depth > cJNDirectory::kMaxTreeDepth)
        return;
    std::string systemPath;
    if (!JNPathToSystem(folder, systemPath))
        return;
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::canonical(systemPath, error);
    if (error)
        return;
    std::string key = resolved.string();
    if (key.empty() || key.back() != '/')
        key += '/';
    if (walk.root.empty()) {
        walk.root = key;
    } else if (key.compare(0, walk.root.size(), walk.root) != 0) {
        // A link inside the tree to a folder outside it (to "/", say, which would open every packed
        // file of the disk) is not followed.
        return;
    }
    if (!walk.visited.insert(key).second)
        return;

    cJNDirectory directory(folder);
    directory.SetNewDirectoryEntryFilter(filter, false);
    std::list<cJNString> files;
    directory.ReadDirectoryFileEntriesIntoStringList(files);
    for (const std::string& name : SortedNames(files)) {
        cJNString path(folder);
        path += name.c_str();
        out.push_back(std::move(path));
    }

    directory.SetNewDirectoryEntryFilter(cJNString("*"), false);
    std::list<cJNString> folders;
    directory.ReadDirectoryDirectoryEntriesIntoStringList(folders, 0);
    for (const std::string& name : SortedNames(folders)) {
        cJNString next(folder);
        next += name.c_str();
        next += "/";
        CollectFiles(next, filter, depth + 1, walk, out);
    }
}

} // namespace

cKWPersistDBSegmentMultiPackedFiles::cKWPersistDBSegmentMultiPackedFiles() : mFilter(kDefaultFilter) {}

cKWPersistDBSegmentMultiPackedFiles::~cKWPersistDBSegmentMultiPackedFiles() {
    CloseFiles();
}

void cKWPersistDBSegmentMultiPackedFiles::FinalRelease() {
    // The files are let go of even when the owner did not close the segment.
    Close();
    cKWPersistDBSegment::FinalRelease();
}

bool cKWPersistDBSegmentMultiPackedFiles::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWDBSegmentMultiPackedFilesIID) {
        *out = static_cast<cIKWDBSegmentMultiPackedFiles*>(this);
        AddRef();
        return true;
    }
    return cKWPersistDBSegment::QueryInterface(iid, out);
}

bool cKWPersistDBSegmentMultiPackedFiles::Init() {
    mInitialised = true;
    return true;
}

bool cKWPersistDBSegmentMultiPackedFiles::Init(uint32 segmentId, const cIKWString* path, bool) {
    if (!path)
        return false;
    SetSegmentID(segmentId);
    if (!SetPath(*path))
        return false;
    return Init();
}

bool cKWPersistDBSegmentMultiPackedFiles::Shutdown() {
    if (mOpen)
        Close();
    mInitialised = false;
    return true;
}

bool cKWPersistDBSegmentMultiPackedFiles::GetPath(cIKWString& path) const {
    path.Copy(mFolderPath);
    return true;
}

bool cKWPersistDBSegmentMultiPackedFiles::SetPath(const cIKWString& path) {
    cJNLock lock(CriticalSection());
    if (mOpen)
        return false;
    mFolderPath.Copy(path);
    return true;
}

bool cKWPersistDBSegmentMultiPackedFiles::SetPathFilter(const cIKWString& filter) {
    cJNLock lock(CriticalSection());
    mFilter.Copy(filter);
    return true;
}

void cKWPersistDBSegmentMultiPackedFiles::ListPackedFiles(const cJNString& folder, const cJNString& filter,
                                                          std::vector<cJNString>& out) {
    cJNString start(folder);
    if (start.empty() || start.str().back() != '/')
        start += "/";
    tTreeWalk walk;
    CollectFiles(start, filter, 0, walk, out);
}

bool cKWPersistDBSegmentMultiPackedFiles::Open(bool read, bool write) {
    cJNLock lock(CriticalSection());
    // Opening twice would take every file a second time.
    if (mOpen || !read || write || mFolderPath.empty())
        return false;
    mFailures.clear();

    cIKWPersistResourceKeyList* keys = MakeKeyList();
    if (!keys)
        return false;

    // Every file stays open: let the process hold as many descriptors as it may, also when no
    // start-up code has raised the limit yet.
    static std::once_flag raised;
    std::call_once(raised, [] { platform::RaiseOpenFileLimit(); });

    std::vector<cJNString> paths;
    ListPackedFiles(mFolderPath, mFilter, paths);

    bool ok = true;
    for (const cJNString& path : paths) {
        cIKWPersistDBSegment* file = MakeFileSegment();
        if (!file) {
            ok = false;
            break;
        }
        file->SetPath(path);
        file->SetSegmentID(mSegmentID);
        if (file->Init() && file->Open(true, false)) {
            file->AddRef();
            mFileSegments.push_back(file);
            keys->EraseAll();
            file->GetResourceKeyList(keys, nullptr);
            // A later file replaces the mapping of an earlier one.
            const uint32 count = keys->Size();
            for (uint32 i = 0; i < count; ++i)
                AddedResource(keys->GetKey(i), file);
        } else {
            FileFailure failure{path, OpenFailureReason(file, path)};
            MacDebug::MessageToConsole("Packed file \"%s\" was not opened: %s",
                                       platform::ConsoleName(failure.path.ToChar()).c_str(),
                                       failure.reason.ToChar());
            mFailures.push_back(std::move(failure));
            file->Shutdown();
        }
        file->Release();
    }
    keys->Release();

    if (!ok || mFileSegments.empty()) {
        CloseFiles();
        return false;
    }
    mOpen = true;
    return true;
}

void cKWPersistDBSegmentMultiPackedFiles::CloseFiles() {
    for (cIKWPersistDBSegment* file : mFileSegments) {
        file->Close();
        file->Shutdown();
        file->Release();
    }
    mFileSegments.clear();
    mKeyMap.clear();
}

bool cKWPersistDBSegmentMultiPackedFiles::Close() {
    cJNLock lock(CriticalSection());
    CloseFiles();
    mOpen = false;
    return true;
}

uint32 cKWPersistDBSegmentMultiPackedFiles::GetRecordCount(cIKWPersistResourceKeyFilter*) {
    cJNLock lock(CriticalSection());
    return static_cast<uint32>(mKeyMap.size());
}

uint32 cKWPersistDBSegmentMultiPackedFiles::GetResourceKeyList(cIKWPersistResourceKeyList* list,
                                                               cIKWPersistResourceKeyFilter* filter) {
    cJNLock lock(CriticalSection());
    uint32 count = 0;
    for (cIKWPersistDBSegment* file : mFileSegments)
        count += file->GetResourceKeyList(list, filter);
    return count;
}

uint32 cKWPersistDBSegmentMultiPackedFiles::ConsolidateDatabaseRecords(cIKWPersistDBSegment* target,
                                                                       cIKWPersistResourceKeyFilter* filter) {
    cJNLock lock(CriticalSection());
    if (!target)
        return 0;
    uint32 count = 0;
    for (cIKWPersistDBSegment* file : mFileSegments) {
        cIKWDBSegmentPackedFile* packed = nullptr;
        if (!file->QueryInterface(kIKWDBSegmentPackedFileIID, reinterpret_cast<void**>(&packed)))
            continue;
        const uint32 copied = packed->CopyDatabaseRecords(target, filter, false, true);
        if (copied != kJNInvalidSize)
            count += copied;
        packed->Release();
    }
    return count;
}

uint32 cKWPersistDBSegmentMultiPackedFiles::ConsolidateDatabaseRecords(const cIKWString& path,
                                                                       cIKWPersistResourceKeyFilter* filter) {
    cIKWPersistDBSegment* target = MakeFileSegment();
    if (!target)
        return kJNInvalidSize;
    uint32 result = kJNInvalidSize;
    if (target->Init() && target->SetPath(path) && target->Open(true, true)) {
        result = ConsolidateDatabaseRecords(target, filter);
        // The records are only safe once the file is flushed and closed.
        if (!target->Close())
            result = kJNInvalidSize;
    }
    target->Shutdown();
    target->Release();
    return result;
}

bool cKWPersistDBSegmentMultiPackedFiles::FindDBSegment(const cKWPersistResourceKey& key,
                                                        cIKWPersistDBSegment** out) {
    cJNLock lock(CriticalSection());
    cIKWPersistDBSegment* segment = Lookup(key);
    if (!segment || !out)
        return false;
    segment->AddRef();
    *out = segment;
    return true;
}

uint32 cKWPersistDBSegmentMultiPackedFiles::GetSegmentCount() {
    return static_cast<uint32>(mFileSegments.size());
}

cIKWPersistDBSegment* cKWPersistDBSegmentMultiPackedFiles::GetSegmentByIndex(uint32 index) {
    return index < mFileSegments.size() ? mFileSegments[index] : nullptr;
}

bool cKWPersistDBSegmentMultiPackedFiles::AddedResource(const cKWPersistResourceKey& key,
                                                        cIKWPersistDBSegment* segment) {
    if (segment)
        mKeyMap[key] = segment;
    return true;
}

bool cKWPersistDBSegmentMultiPackedFiles::RemovedResource(const cKWPersistResourceKey& key,
                                                          cIKWPersistDBSegment*) {
    mKeyMap.erase(key);
    return true;
}

cIKWPersistDBSegment* cKWPersistDBSegmentMultiPackedFiles::Lookup(const cKWPersistResourceKey& key) const {
    if (!mOpen)
        return nullptr;
    const auto it = mKeyMap.find(key);
    return it == mKeyMap.end() ? nullptr : it->second;
}

bool cKWPersistDBSegmentMultiPackedFiles::DoTestForRecord(const cKWPersistResourceKey& key) {
    cIKWPersistDBSegment* segment = Lookup(key);
    return segment && segment->TestForRecord(key);
}

uint32 cKWPersistDBSegmentMultiPackedFiles::DoGetRecordSize(const cKWPersistResourceKey& key) {
    cIKWPersistDBSegment* segment = Lookup(key);
    return segment ? segment->GetRecordSize(key) : kJNInvalidSize;
}

bool cKWPersistDBSegmentMultiPackedFiles::DoOpenRecord(const cKWPersistResourceKey& key,
                                                       cIKWPersistDBRecord** out, uint32 mode) {
    // Read only: a mode with the write bit would open the file for writing.
    if (mode & kKWPersistOpenModeWrite)
        return false;
    cIKWPersistDBSegment* segment = Lookup(key);
    return segment && segment->OpenRecord(key, out, mode);
}

bool cKWPersistDBSegmentMultiPackedFiles::DoCreateNewRecord(const cKWPersistResourceKey&,
                                                            cIKWPersistDBRecord**) {
    return false;
}

bool cKWPersistDBSegmentMultiPackedFiles::DoCloseRecord(cIKWPersistDBRecord* record) {
    if (!record)
        return false;
    cIKWPersistDBSegment* segment = Lookup(record->GetKey());
    return segment && segment->CloseRecord(record);
}

bool cKWPersistDBSegmentMultiPackedFiles::DoAbortRecord(cIKWPersistDBRecord* record) {
    if (!record)
        return false;
    cIKWPersistDBSegment* segment = Lookup(record->GetKey());
    return segment && segment->AbortRecord(record);
}

bool cKWPersistDBSegmentMultiPackedFiles::DoDeleteRecord(const cKWPersistResourceKey&) {
    return false;
}

uint32 cKWPersistDBSegmentMultiPackedFiles::DoReadRecord(const cKWPersistResourceKey& key, void* buffer,
                                                         uint32& size) {
    cIKWPersistDBSegment* segment = Lookup(key);
    return segment ? segment->ReadRecord(key, buffer, size) : kJNInvalidSize;
}

bool cKWPersistDBSegmentMultiPackedFiles::DoWriteRecord(const cKWPersistResourceKey&, const void*, uint32) {
    return false;
}
