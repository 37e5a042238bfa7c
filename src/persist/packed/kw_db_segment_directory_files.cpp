#include "persist/packed/kw_db_segment_directory_files.h"
#include "framework/core/kw_framework_interface.h"
#include "framework/messages/kw_string_registry.h"
#include "ground/auto_ref_count.h"

#include <algorithm>
#include <filesystem>
#include <list>
#include <new>
#include <system_error>

#include "framework/core/jn_service_accessors.h"
#include "persist/packed/kw_dbsdf_record.h"
#include "persist/resources/kw_file_name_key_fields.h"
#include "persist/resources/kw_persist_resource_key_filter.h"
#include "persist/resources/kw_persist_resource_key_list.h"
#include "util/data/jn_crc.h"
#include "util/io/jn_directory.h"
#include "util/io/jn_file.h"
#include "util/system/language/kw_language_manager.h"

namespace {

constexpr const char* kDataDirectoryToken = "%DataDirectory%";
constexpr const char* kLanguageToken = "%Language%";
constexpr const char* kFileNameAsInstanceId = ":filenameasinstanceid";

// Splits a file name at its last dot: the name before it and the extension after it.
void SplitFileName(const cJNString& fileName, cJNString& name, cJNString& extension) {
    const std::string& text = fileName.str();
    const std::size_t dot = text.rfind('.');
    if (dot == std::string::npos) {
        name = fileName;
        extension = "";
        return;
    }
    name = cJNString(text.substr(0, dot));
    extension = cJNString(text.substr(dot + 1));
}

cJNString Lowered(const cJNString& text) {
    cJNString copy(text);
    copy.MakeLower();
    return copy;
}

uint32 ParseHex(const std::string& text) {
    uint32 value = 0;
    for (const char c : text) {
        uint32 digit;
        if (c >= '0' && c <= '9')
            digit = uint32(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = uint32(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = uint32(c - 'A' + 10);
        else
            break;
        value = (value << 4) | digit;
    }
    return value;
}

std::string TrimBlanks(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    const std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

} // namespace

cKWDBSegmentDirectoryFiles::cKWDBSegmentDirectoryFiles() = default;

cKWDBSegmentDirectoryFiles::~cKWDBSegmentDirectoryFiles() {
    mCheckTimer.Stop();
    CloseOpenRecords();
}

bool cKWDBSegmentDirectoryFiles::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWPersistDBSegmentDirectoryFilesIID) {
        *out = static_cast<cIKWPersistDBSegmentDirectoryFiles*>(this);
        AddRef();
        return true;
    }
    return cKWPersistDBSegment::QueryInterface(iid, out);
}

void cKWDBSegmentDirectoryFiles::FinalRelease() {
    Shutdown();
    delete this;
}

bool cKWDBSegmentDirectoryFiles::Init() {
    mInitialised = true;
    return true;
}

bool cKWDBSegmentDirectoryFiles::Init(uint32 segmentId, const cIKWString* path, bool) {
    if (mInitialised)
        return false;
    mInitialised = true;
    mFolderMustExistForWriting = true;
    SetSegmentID(segmentId);
    std::string folder = path ? std::string(path->ToChar(), path->Strlen()) : std::string();

    bool ok = EnumerateRegistryAssociations();
    if (ok) {
        const std::size_t data = folder.find(kDataDirectoryToken);
        if (data != std::string::npos) {
            cJNString dataDirectory;
            JN::DDir(dataDirectory);
            folder = dataDirectory.str() +
                     folder.substr(data + std::char_traits<char>::length(kDataDirectoryToken));
        }
        const std::size_t language = folder.find(kLanguageToken);
        if (language != std::string::npos) {
            cIKWLanguageManager* manager = JN::LM();
            cJNString name;
            if (manager && manager->GetLanguageDirectoryName(name, 0))
                folder = folder.substr(0, language) + name.str() +
                         folder.substr(language + std::char_traits<char>::length(kLanguageToken));
            else
                ok = false;
        }
    }
    ok = ok && SetPath(cJNString(folder)) && Open(true, true);
    if (!ok)
        Shutdown();
    return ok;
}

bool cKWDBSegmentDirectoryFiles::Shutdown() {
    if (!mInitialised)
        return true;
    mInitialised = false;
    EndBackgroundThread();
    if (IsOpen())
        Close();
    cJNLock lock(CriticalSection());
    mNextInstance = 1;
    mPath.Resize(0);
    mGroupId = 0;
    mSegmentId = 0;
    mIdAtStartAllowed = true;
    mIdAtEndAllowed = false;
    mpDirectory.reset();
    mExtensionMap.EraseAll();
    CloseOpenRecords();
    mRecords.clear();
    return true;
}

bool cKWDBSegmentDirectoryFiles::GetPath(cIKWString& path) const {
    path.Copy(mPath);
    return true;
}

bool cKWDBSegmentDirectoryFiles::SetPath(const cIKWString& path) {
    if (IsOpen())
        return false;
    std::string text(path.ToChar(), path.Strlen());
    std::replace(text.begin(), text.end(), '\\', '/');
    if (text.empty() || text.back() != '/')
        text.push_back('/');
    mPath = cJNString(text);
    return true;
}

bool cKWDBSegmentDirectoryFiles::SetSegmentID(const uint32& id) {
    mSegmentId = id;
    if (mGroupId == 0)
        mGroupId = id;
    return true;
}

bool cKWDBSegmentDirectoryFiles::GetRESIDtoExtensionMap(cIKWPersistRESIDtoExtensionMap** out) {
    if (!out)
        return false;
    auto* map = new cKWRESIDtoExtensionMap();
    map->Copy(&mExtensionMap);
    map->AddRef();
    *out = map;
    return true;
}

bool cKWDBSegmentDirectoryFiles::AddExtensionAssociation(uint32 type, const cIKWString& extension) {
    return mExtensionMap.AddRESIDtoExtensionAssociation(type, extension);
}

void cKWDBSegmentDirectoryFiles::SetAllowedIDPositions(bool atStart, bool atEnd) {
    mIdAtStartAllowed = atStart;
    mIdAtEndAllowed = atEnd;
}

bool cKWDBSegmentDirectoryFiles::GetFileNameFromKey(const cKWPersistResourceKey& key, cIKWString& name) {
    cJNLock lock(CriticalSection());
    const auto it = mRecords.find(key);
    if (it == mRecords.end())
        return false;
    name.Copy(it->second.fileName);
    return true;
}

bool cKWDBSegmentDirectoryFiles::GetFilePathFromKey(const cKWPersistResourceKey& key, cIKWString& path) {
    cJNLock lock(CriticalSection());
    const auto it = mRecords.find(key);
    if (it == mRecords.end())
        return false;
    path.Copy(mPath + it->second.fileName);
    return true;
}

bool cKWDBSegmentDirectoryFiles::GetKeyFromFileName(const cIKWString& name, const cIKWString& extension,
                                                    cKWPersistResourceKey& key) {
    uint32 group = mGroupId;
    uint32 instance = 0;
    const cKWFileNameKeyFields fields =
        KWReadFileNameKeyFields(name.ToChar(), name.Strlen(), mIdAtStartAllowed, mIdAtEndAllowed);
    bool found = fields.found;
    if (found) {
        instance = fields.instance;
        if (fields.hasGroup)
            group = fields.group;
    } else if (mTextAsKeyAllowed) {
        instance = nJNHash::CRC24(name.ToChar(), false) | 0xFF000000u;
        found = true;
    }
    if (!found)
        return false;
    uint32 type = 0;
    if (!mExtensionMap.ExtensionToRESID(extension, type))
        return false;
    key = cKWPersistResourceKey(type, group, instance);
    return true;
}

bool cKWDBSegmentDirectoryFiles::IsFileNameValid(const cIKWString& fileName) {
    cJNString name;
    cJNString extension;
    SplitFileName(cJNString(fileName), name, extension);
    cKWPersistResourceKey scratch;
    return GetKeyFromFileName(name, extension, scratch);
}

bool cKWDBSegmentDirectoryFiles::GenerateNewKey(uint32 type, cKWPersistResourceKey& key) {
    if (!mInitialised)
        return false;
    cJNLock lock(CriticalSection());
    for (;;) {
        if (mNextInstance == 0xFFFFFFFFu)
            return false;
        const cKWPersistResourceKey candidate(type, mGroupId, mNextInstance++);
        if (mRecords.find(candidate) == mRecords.end()) {
            key = candidate;
            return true;
        }
    }
}

uint32 cKWDBSegmentDirectoryFiles::EnumerateRecordFiles(cIKWString** names, uint32 max) {
    cJNLock lock(CriticalSection());
    if (!names)
        return static_cast<uint32>(mRecords.size());
    uint32 copied = 0;
    for (const auto& [key, data] : mRecords) {
        if (copied >= max || !names[copied])
            break;
        names[copied]->Copy(data.fileName);
        ++copied;
    }
    return copied;
}

// ---- Registry associations -------------------------------------------------------------------

void cKWDBSegmentDirectoryFiles::CreateDBSegmentDirectoryFilesCallback(const cIKWString& key,
                                                                       const cIKWString& value,
                                                                       void* context) {
    auto* segment = static_cast<cKWDBSegmentDirectoryFiles*>(context);
    if (!segment || ParseHex(TrimBlanks(std::string(key.ToChar(), key.Strlen()))) != segment->mGroupId)
        return;
    std::string rest(value.ToChar(), value.Strlen());
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        std::string item = TrimBlanks(rest.substr(0, comma));
        rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
        if (item.empty())
            continue;
        std::transform(item.begin(), item.end(), item.begin(),
                       [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; });
        uint32 type = 0;
        std::string extension = item;
        const std::size_t colon = item.find(':');
        if (colon != std::string::npos) {
            type = ParseHex(item.substr(0, colon));
            extension = item.substr(colon + 1);
        }
        const std::size_t marker = extension.find(kFileNameAsInstanceId);
        if (marker != std::string::npos) {
            segment->mTextAsKeyAllowed = true;
            extension.resize(marker);
        }
        if (extension.empty())
            break;
        segment->mExtensionMap.AddRESIDtoExtensionAssociation(type, cJNString(extension));
    }
}

bool cKWDBSegmentDirectoryFiles::EnumerateRegistryAssociations() {
    // Extension associations registered in the string registry under this segment's category.
    // Without a framework or a registry there are no entries, and the associations come from
    // AddExtensionAssociation alone.
    cIKWFrameWork* framework = JNGetFrameWork();
    if (!framework)
        return true;
    cJNAutoRefCount<cIKWRegistry> registry;
    if (!framework->GetSystemService(kKWRegistryServiceID, kIKWRegistryIID, registry.AsPPVoidParam()))
        return true;
    return registry->EnumCategory(kKWCATNAME_cKWPersistDBSegmentDirectoryFiles,
                                  &CreateDBSegmentDirectoryFilesCallback, this);
}

// ---- Opening and closing ---------------------------------------------------------------------

bool cKWDBSegmentDirectoryFiles::Open(bool read, bool write) {
    if (IsOpen())
        return true;
    cJNLock lock(CriticalSection());
    if (!mInitialised || mPath.empty() || (!read && !write))
        return false;
    if (write && mFolderMustExistForWriting && !cJNDirectory::DoesDirectoryExist(mPath))
        return false;
    mOpenMode = (read ? 1u : 0u) | (write ? 2u : 0u);
    if (!mpDirectory)
        mpDirectory = std::make_unique<cJNDirectory>(mPath);
    if (!EnumerateRegistryAssociations() || !BuildKeyList()) {
        mOpenMode = 0;
        mRecords.clear();
        return false;
    }
    if (mChangeDetection)
        StartBackgroundThread();
    return true;
}

bool cKWDBSegmentDirectoryFiles::Close() {
    if (!IsOpen())
        return true;
    cJNLock lock(CriticalSection());
    CloseOpenRecords();
    mOpenMode = 0;
    mExtensionMap.EraseAll();
    mRecords.clear();
    mpDirectory.reset();
    return true;
}

void cKWDBSegmentDirectoryFiles::CloseOpenRecords() {
    // Closing a record gives back its reference to this segment; keep the segment alive for the
    // loop (the destructor calls this with no records left open, so no count is touched then).
    for (auto& [key, data] : mRecords) {
        std::vector<cKWDBSDFRecord*> records;
        records.swap(data.openRecords);
        for (cKWDBSDFRecord* record : records) {
            record->CloseInternal();
            record->Release();
        }
    }
}

bool cKWDBSegmentDirectoryFiles::ListFolder(std::vector<cJNString>& names) const {
    if (!cJNDirectory::DoesDirectoryExist(mPath))
        return false;
    cJNDirectory lister(mPath);
    std::list<cJNString> listed;
    // An empty folder lists nothing, which is not a failure.
    lister.ReadDirectoryFileEntriesIntoStringList(listed);
    names.clear();
    for (cJNString& name : listed) {
        if (IsConfinedFileName(name))
            names.push_back(std::move(name));
    }
    // File systems list in no particular order; which of two files with one key wins must not
    // depend on it.
    std::sort(names.begin(), names.end(),
              [](const cJNString& a, const cJNString& b) { return a.str() < b.str(); });
    return true;
}

bool cKWDBSegmentDirectoryFiles::IsConfinedFileName(const cJNString& fileName) const {
    const std::string& name = fileName.str();
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\\') != std::string::npos || name.find('\0') != std::string::npos)
        return false;
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path file = fs::path(mPath.str()) / name;
    const fs::file_status status = fs::symlink_status(file, error);
    if (error || !fs::exists(status))
        return !error || error == std::errc::no_such_file_or_directory;
    // An existing entry (possibly a link) must resolve to a file directly inside the folder.
    const fs::path folder = fs::canonical(fs::path(mPath.str()), error);
    if (error)
        return false;
    const fs::path resolved = fs::canonical(file, error);
    if (error)
        return false;
    return resolved.parent_path() == folder;
}

bool cKWDBSegmentDirectoryFiles::BuildKeyList() {
    std::vector<cJNString> names;
    if (!ListFolder(names))
        return false;
    for (const cJNString& fileName : names) {
        cJNString name;
        cJNString extension;
        SplitFileName(fileName, name, extension);
        cKWPersistResourceKey key;
        if (GetKeyFromFileName(name, extension, key) && mRecords.find(key) == mRecords.end())
            mRecords[key].fileName = fileName;
    }
    return true;
}

// ---- Key lists ---------------------------------------------------------------------------------

uint32 cKWDBSegmentDirectoryFiles::GetRecordCount(cIKWPersistResourceKeyFilter* filter) {
    return GetResourceKeyList(nullptr, filter);
}

uint32 cKWDBSegmentDirectoryFiles::GetResourceKeyList(cIKWPersistResourceKeyList* list,
                                                      cIKWPersistResourceKeyFilter* filter) {
    cJNLock lock(CriticalSection());
    uint32 accepted = 0;
    for (const auto& [key, data] : mRecords) {
        if (filter && !filter->IsKeyIncluded(key))
            continue;
        ++accepted;
        if (list)
            list->Insert(key);
    }
    return accepted;
}

// ---- Names from keys -----------------------------------------------------------------------------

bool cKWDBSegmentDirectoryFiles::getFileNameFromKey(const cKWPersistResourceKey& key, cJNString& name,
                                                    cJNString& extension) {
    if (!mExtensionMap.RESIDToExtension(key.mType, extension))
        return false;
    if (key.mGroup == mGroupId)
        name.Sprintf("%8.8x", key.mInstance);
    else
        name.Sprintf("%8.8x%8.8x", key.mInstance, key.mGroup);
    return true;
}

bool cKWDBSegmentDirectoryFiles::createFileNameFromKey(const cKWPersistResourceKey& key,
                                                       cJNString& fileName) {
    cJNString name;
    cJNString extension;
    if (!getFileNameFromKey(key, name, extension))
        return false;
    fileName = name + "." + extension;
    return true;
}

// ---- Records ---------------------------------------------------------------------------------------

bool cKWDBSegmentDirectoryFiles::OpenRecordInternal(const cKWPersistResourceKey& key,
                                                    cIKWPersistDBRecord** out, uint32 flags) {
    if (!mInitialised || flags == 0 || !out)
        return false;
    auto entry = mRecords.find(key);
    const bool known = entry != mRecords.end();
    if (known && !entry->second.openRecords.empty()) {
        if (flags != cIKWPersistDBSDFRecord::kFlagsRead)
            return false;
        if (entry->second.openRecords.front()->GetFlags() != cIKWPersistDBSDFRecord::kFlagsRead)
            return false;
    }
    cJNString fileName;
    if (flags == cIKWPersistDBSDFRecord::kFlagsCreate) {
        if (!createFileNameFromKey(key, fileName))
            return false;
    } else {
        if (!known)
            return false;
        fileName = entry->second.fileName;
    }
    if (!IsConfinedFileName(fileName))
        return false;

    // Out of memory the record goes with the new file it made before std::bad_alloc comes out, and
    // so does an entry made for it.
    if (!known)
        entry = mRecords.emplace(key, RecordData{fileName, {}}).first;
    cKWDBSDFRecord* record = nullptr;
    try {
        entry->second.openRecords.reserve(entry->second.openRecords.size() + 1);
        record = new cKWDBSDFRecord(this);
        record->AddRef();
        if (!record->Init(key, mPath + fileName, static_cast<cIKWPersistDBSDFRecord::dbsdfFlags>(flags))) {
            record->Release();
            if (!known)
                mRecords.erase(entry);
            return false;
        }
    } catch (const std::bad_alloc&) {
        if (record != nullptr) {
            record->AbortInternal();
            record->Release();
        }
        if (!known)
            mRecords.erase(entry);
        throw;
    }
    entry->second.openRecords.push_back(record); // room made above; the list keeps the reference

    if (record->QueryInterface(kIKWPersistDBRecordIID, reinterpret_cast<void**>(out)))
        return true;
    entry->second.openRecords.pop_back();
    record->AbortInternal();
    record->Release();
    ForgetIfGone(entry);
    return false;
}

bool cKWDBSegmentDirectoryFiles::DoOpenRecord(const cKWPersistResourceKey& key, cIKWPersistDBRecord** out,
                                              uint32 mode) {
    uint32 flags = 0;
    if (mode & kKWPersistOpenModeWrite)
        flags = cIKWPersistDBSDFRecord::kFlagsWrite;
    else if (mode & kKWPersistOpenModeRead)
        flags = cIKWPersistDBSDFRecord::kFlagsRead;
    return OpenRecordInternal(key, out, flags);
}

bool cKWDBSegmentDirectoryFiles::DoOpenRecordForWrite(const cKWPersistResourceKey& key,
                                                      cIKWPersistDBRecord** out) {
    return OpenRecordInternal(key, out, cIKWPersistDBSDFRecord::kFlagsWrite);
}

bool cKWDBSegmentDirectoryFiles::DoCreateNewRecord(const cKWPersistResourceKey& key,
                                                   cIKWPersistDBRecord** out) {
    return OpenRecordInternal(key, out, cIKWPersistDBSDFRecord::kFlagsCreate);
}

bool cKWDBSegmentDirectoryFiles::FinishRecord(cIKWPersistDBRecord* record, bool abort) {
    if (!record)
        return false;
    const auto entry = mRecords.find(record->GetKey());
    if (entry == mRecords.end())
        return false;
    auto& open = entry->second.openRecords;
    const auto it = std::find_if(open.begin(), open.end(),
                                 [record](cKWDBSDFRecord* r) { return r->AsIKWPersistDBRecord() == record; });
    if (it == open.end())
        return false;
    cKWDBSDFRecord* folderRecord = *it;
    open.erase(it);
    // Hold the segment across the record's release of its own reference.
    AddRef();
    const bool ok = abort ? folderRecord->AbortInternal() : folderRecord->CloseInternal();
    folderRecord->Release();
    ForgetIfGone(entry);
    Release();
    return ok;
}

void cKWDBSegmentDirectoryFiles::ForgetIfGone(std::map<cKWPersistResourceKey, RecordData>::iterator entry) {
    // Out of memory for the look the entry stays: a record whose file is gone then fails to open,
    // where one forgotten whose file is there would be lost from view.
    try {
        if (entry->second.openRecords.empty() && !cJNFile::FileExists(mPath + entry->second.fileName))
            mRecords.erase(entry);
    } catch (const std::bad_alloc&) {
    }
}

bool cKWDBSegmentDirectoryFiles::DoCloseRecord(cIKWPersistDBRecord* record) {
    return FinishRecord(record, false);
}

bool cKWDBSegmentDirectoryFiles::DoAbortRecord(cIKWPersistDBRecord* record) {
    return FinishRecord(record, true);
}

bool cKWDBSegmentDirectoryFiles::DoTestForRecord(const cKWPersistResourceKey& key) {
    return mRecords.find(key) != mRecords.end();
}

uint32 cKWDBSegmentDirectoryFiles::DoGetRecordSize(const cKWPersistResourceKey& key) {
    if (!mInitialised)
        return kJNInvalidSize;
    const auto entry = mRecords.find(key);
    if (entry == mRecords.end())
        return kJNInvalidSize;
    const auto& open = entry->second.openRecords;
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        if ((*it)->IsWriter())
            return (*it)->GetSize();
    }
    if (!IsConfinedFileName(entry->second.fileName))
        return kJNInvalidSize;
    return cJNFile::GetLength(mPath + entry->second.fileName);
}

uint32 cKWDBSegmentDirectoryFiles::DoReadRecord(const cKWPersistResourceKey& key, void* buffer,
                                                uint32& size) {
    const uint32 wanted = size;
    size = 0;
    if (!mInitialised)
        return kJNInvalidSize;
    const auto entry = mRecords.find(key);
    if (entry == mRecords.end())
        return kJNInvalidSize;
    const auto& open = entry->second.openRecords;
    if (open.size() == 1 && open.front()->IsWriter())
        return kJNInvalidSize;
    if (!IsConfinedFileName(entry->second.fileName))
        return kJNInvalidSize;
    cJNFile file(mPath + entry->second.fileName);
    if (!file.Open(cIKWFile::kAccessRead, cIKWFile::kOpenExisting, cIKWFile::kShareRead))
        return kJNInvalidSize;
    const uint32 length = file.Length();
    if (length == kJNInvalidSize)
        return kJNInvalidSize;
    if (!buffer)
        return length;
    uint32 count = std::min(length, wanted);
    if (!file.ReadWithCount(buffer, count))
        return kJNInvalidSize;
    size = count;
    return count;
}

bool cKWDBSegmentDirectoryFiles::DoWriteRecord(const cKWPersistResourceKey&, const void*, uint32) {
    return false;
}

bool cKWDBSegmentDirectoryFiles::DoDeleteRecord(const cKWPersistResourceKey& key) {
    if (!mInitialised)
        return false;
    const auto entry = mRecords.find(key);
    if (entry == mRecords.end() || !entry->second.openRecords.empty())
        return false;
    const cJNString path = mPath + entry->second.fileName;
    if (!IsConfinedFileName(entry->second.fileName))
        return false;
    // The record goes only when its file does.
    if (!cJNFile::Remove(path) && cJNFile::FileExists(path))
        return false;
    mRecords.erase(entry);
    return true;
}

// ---- Change detection ------------------------------------------------------------------------------

bool cKWDBSegmentDirectoryFiles::SetFileChangeDetection(bool on, uint32 seconds) {
    if (on != mChangeDetection) {
        if (!on)
            EndBackgroundThread();
    }
    mChangeDetection = on;
    mCheckPeriod = std::max(seconds, kMinimumCheckPeriodSeconds);
    if (on && mInitialised)
        StartBackgroundThread();
    return true;
}

void cKWDBSegmentDirectoryFiles::StartBackgroundThread() {
    if (mCheckTimer.IsRunning())
        return;
    const int32 period = static_cast<int32>(std::min<uint32>(mCheckPeriod, 0x3FFFFFFFu / 1000u));
    const int32 seconds = mRandom.RandomSint32RangeUniform(period, 2 * period);
    mCheckTimer.SetCallbackFunction(&StaticBackgroundThreadFunction, static_cast<void*>(this));
    mCheckTimer.StartOneShot(static_cast<uint32>(seconds) * 1000u, nullptr);
}

void cKWDBSegmentDirectoryFiles::EndBackgroundThread() {
    mCheckTimer.Stop();
}

void cKWDBSegmentDirectoryFiles::StaticBackgroundThreadFunction(void* context) {
    static_cast<cKWDBSegmentDirectoryFiles*>(context)->DoFileChangeCheck();
}

bool cKWDBSegmentDirectoryFiles::AddFile(const cJNString& name, bool add) {
    if (!add) {
        const cJNString lowered = Lowered(name);
        for (auto it = mRecords.begin(); it != mRecords.end(); ++it) {
            if (it->second.openRecords.empty() && Lowered(it->second.fileName).str() == lowered.str()) {
                mRecords.erase(it);
                return true;
            }
        }
        return false;
    }
    cJNString base;
    cJNString extension;
    SplitFileName(name, base, extension);
    cKWPersistResourceKey key;
    if (!GetKeyFromFileName(base, extension, key) || mRecords.find(key) != mRecords.end())
        return false;
    mRecords[key].fileName = name;
    return true;
}

bool cKWDBSegmentDirectoryFiles::DoFileChangeCheck() {
    if (!mInitialised)
        return false;
    bool changed = false;
    std::vector<cJNString> listed;
    cJNLock lock(CriticalSection());
    if (IsOpen() && ListFolder(listed)) {
        // Valid names only, compared without regard to letter case; files keep their own names.
        std::vector<std::pair<std::string, cJNString>> files;
        for (cJNString& name : listed) {
            if (IsFileNameValid(name))
                files.emplace_back(Lowered(name).str(), std::move(name));
        }
        std::vector<std::string> known;
        for (const auto& [key, data] : mRecords)
            known.push_back(Lowered(data.fileName).str());

        std::vector<bool> fileMatched(files.size(), false);
        std::vector<std::string> gone;
        for (const std::string& name : known) {
            bool matched = false;
            for (std::size_t i = 0; i < files.size(); ++i) {
                if (!fileMatched[i] && files[i].first == name) {
                    fileMatched[i] = matched = true;
                    break;
                }
            }
            if (!matched)
                gone.push_back(name);
        }
        for (const std::string& name : gone)
            changed = AddFile(cJNString(name), false) || changed;
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (!fileMatched[i])
                changed = AddFile(files[i].second, true) || changed;
        }
    }
    if (mChangeDetection)
        StartBackgroundThread();
    return changed;
}
