#include "util/io/jn_directory.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "os/file_status.h"
#include "os/folder_reader.h"
#include "os/remove_file.h"
#include "util/io/jn_path_utils.h"

namespace {

platform::cFolderReader* Handle(const JNFileFindData* data) {
    return static_cast<platform::cFolderReader*>(data->handle);
}

bool IsDotName(const char* name) {
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

// Letter case is that of A-Z only, whatever the C library's locale (a Turkish one pairs I with
// dotless i), as the names of the game's files are English.
bool EqualsIgnoringCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (JNTolowerWImp(x) != JNTolowerWImp(y))
            return false;
    }
    return i == a.size() && b[i] == '\0';
}

std::string LowerCaseCopy(const char* text) {
    std::string lower(text);
    JNStrlwrAImp(lower.data());
    return lower;
}

cJNString WithTrailingSlash(const cJNString& path) {
    cJNString result(path);
    if (result.empty() || result.str().back() != '/')
        result += "/";
    return result;
}

} // namespace

JNFileFindData* JNFileFindFirst(const cJNString& pattern) {
    const std::string& text = pattern.str();
    const size_t slash = text.rfind('/');
    auto* data = new JNFileFindData;
    if (slash == std::string::npos) {
        data->directory = "./";
        data->pattern = pattern;
    } else {
        data->directory = cJNString(text.substr(0, slash + 1));
        data->pattern = cJNString(text.substr(slash + 1));
    }
    std::string folder;
    if (!JNPathToSystem(data->directory, folder)) {
        delete data;
        return nullptr;
    }
    auto* handle = new platform::cFolderReader;
    if (!handle->Open(folder.c_str())) {
        delete handle;
        delete data;
        return nullptr;
    }
    data->handle = handle;
    if (!JNFileFindNext(data)) {
        JNFileFindFinish(data);
        return nullptr;
    }
    return data;
}

bool JNFileFindNext(JNFileFindData* data) {
    if (!data || !data->handle)
        return false;
    platform::cFolderReader* handle = Handle(data);
    // Both sides lowered instead of FNM_CASEFOLD, which folds by the C library's locale.
    const std::string pattern = LowerCaseCopy(data->pattern.ToChar());
    for (;;) {
        errno = 0;
        const char* entry = handle->Next();
        if (!entry)
            return false;
        if (!platform::MatchesPattern(pattern.c_str(), LowerCaseCopy(entry).c_str()))
            continue;
        platform::cFileStatus status;
        if (!handle->EntryStatus(entry, status))
            continue; // a dangling link or an entry removed meanwhile: not a usable entry
        data->name = entry;
        data->isDirectory = status.IsFolder();
        return true;
    }
}

void JNFileFindFinish(JNFileFindData* data) {
    if (!data)
        return;
    delete Handle(data);
    delete data;
}

bool JNFindPathIgnoringCase(const cJNString& path, cJNString& found) {
    const std::string& text = path.str();
    const size_t slash = text.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : text.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? text : text.substr(slash + 1);
    if (name.empty() || name.find('\0') != std::string::npos || folder.find('\0') != std::string::npos)
        return false;
    platform::cFolderReader handle;
    if (!handle.Open(folder.empty() ? "." : folder.c_str()))
        return false;
    std::string best;
    bool haveBest = false;
    while (const char* entry = handle.Next()) {
        if (IsDotName(entry) || !EqualsIgnoringCase(name, entry))
            continue;
        if (name == entry) {
            best = entry;
            haveBest = true;
            break;
        }
        // Several names may differ only in case; the choice must not depend on the listing order.
        if (!haveBest || std::string(entry) < best) {
            best = entry;
            haveBest = true;
        }
    }
    handle.Close();
    if (!haveBest)
        return false;
    found = cJNString(folder + best);
    return true;
}

cJNDirectory::cJNDirectory(const cJNString& path, bool readNow, bool includeParent, bool includeCurrent)
    : mPath(path.empty() ? cJNString("/") : WithTrailingSlash(path)), mIncludeParent(includeParent),
      mIncludeCurrent(includeCurrent) {
    if (readNow)
        ReadDirectoryEntries();
}

cJNDirectoryEntry* cJNDirectory::GetNthEntry(uint32 n) {
    return n < mEntryCount ? &mEntries[n] : nullptr;
}

bool cJNDirectory::ReadDirectoryEntries() {
    mEntries.clear();
    mEntryCount = 0;
    JNFileFindData* search = JNFileFindFirst(mPath + mFilter);
    if (!search)
        return false;
    bool sawCurrent = false;
    bool sawParent = false;
    do {
        const char* name = search->name.ToChar();
        if (search->isDirectory) {
            if (std::strcmp(name, ".") == 0) {
                sawCurrent = true;
                if (!mIncludeCurrent)
                    continue;
            } else if (std::strcmp(name, "..") == 0) {
                sawParent = true;
                if (!mIncludeParent)
                    continue;
            }
            mEntries.emplace_back(this, search->name, cJNDirectoryEntry::kTypeDirectory);
        } else {
            mEntries.emplace_back(this, search->name, cJNDirectoryEntry::kTypeFile);
        }
    } while (JNFileFindNext(search));
    JNFileFindFinish(search);

    const bool allNames = mFilter.str() == SZ_DEFAULT_FILTER;
    if (mIncludeParent && !sawParent && allNames && !DoesDirectoryListContainEntry(SZ_PARENT_DIR_NAME))
        mEntries.emplace(mEntries.begin(), this, SZ_PARENT_DIR_NAME, cJNDirectoryEntry::kTypeDirectory);
    if (mIncludeCurrent && !sawCurrent && allNames && !DoesDirectoryListContainEntry(SZ_CURRENT_DIR_NAME))
        mEntries.emplace(mEntries.begin(), this, SZ_CURRENT_DIR_NAME, cJNDirectoryEntry::kTypeDirectory);
    mEntryCount = static_cast<uint32>(mEntries.size());
    return true;
}

bool cJNDirectory::ChangeDirectory(const cJNString& path, bool reread) {
    mPath = WithTrailingSlash(path);
    if (reread)
        ReadDirectoryEntries();
    return true;
}

void cJNDirectory::SetNewDirectoryEntryFilter(const cJNString& filter, bool reread) {
    mFilter = filter.empty() ? cJNString(SZ_DEFAULT_FILTER) : filter;
    if (reread)
        ReadDirectoryEntries();
}

bool cJNDirectory::ReadDirectorySpecificEntriesIntoStringList(std::list<cJNString>& out, uint32 flags) {
    JNFileFindData* search = JNFileFindFirst(mPath + mFilter);
    if (!search)
        return false;
    const bool directories = (flags & kIncludeDirectories) != 0;
    bool addedCurrent = false;
    bool addedParent = false;
    do {
        const char* name = search->name.ToChar();
        if (!search->isDirectory) {
            if (flags & kIncludeFiles)
                out.push_back(search->name);
        } else if (std::strcmp(name, ".") == 0) {
            if (directories && (flags & kIncludeCurrent)) {
                out.push_back(search->name);
                addedCurrent = true;
            }
        } else if (std::strcmp(name, "..") == 0) {
            if (directories && (flags & kIncludeParent)) {
                out.push_back(search->name);
                addedParent = true;
            }
        } else if (directories) {
            out.push_back(search->name);
        }
    } while (JNFileFindNext(search));
    JNFileFindFinish(search);

    const bool allNames = mFilter.str() == SZ_DEFAULT_FILTER;
    if ((flags & kIncludeParent) && !addedParent && allNames)
        out.push_front(cJNString(SZ_PARENT_DIR_NAME));
    if ((flags & kIncludeCurrent) && !addedCurrent && allNames)
        out.push_front(cJNString(SZ_CURRENT_DIR_NAME));
    return true;
}

bool cJNDirectory::ReadDirectoryFileEntriesIntoStringList(std::list<cJNString>& out) {
    return ReadDirectorySpecificEntriesIntoStringList(out, kIncludeFiles);
}

bool cJNDirectory::ReadDirectoryDirectoryEntriesIntoStringList(std::list<cJNString>& out, uint32 flags) {
    return ReadDirectorySpecificEntriesIntoStringList(out, (flags & (kIncludeCurrent | kIncludeParent)) |
                                                               kIncludeDirectories);
}

struct cJNDirectory::FolderId {
    uint64 device;
    uint64 inode;
    bool operator<(const FolderId& other) const {
        return device != other.device ? device < other.device : inode < other.inode;
    }
};

struct cJNDirectory::TreeWalk {
    std::set<FolderId> visited; // the folders entered, looked up by their device and inode
    std::string root;                        // the tree's own folder, resolved, ending in '/'
    std::list<cJNString>* outside = nullptr; // links left out for leading outside the tree
    std::list<cJNString>* tooDeep = nullptr; // folders left out below kMaxTreeDepth
    uint32 depth = 0;                        // of the folder being listed, below the tree's own
};

namespace {

// The folder with every link and ".." resolved, ending in '/'; empty when it cannot be resolved.
std::string ResolvedFolder(const std::string& systemPath) {
    char* resolved = ::realpath(systemPath.empty() ? "/" : systemPath.c_str(), nullptr);
    if (!resolved)
        return {};
    std::string text(resolved);
    std::free(resolved);
    if (text.empty() || text.back() != '/')
        text += '/';
    return text;
}

// Whether the entry itself (not what it leads to) is a symbolic link; a trailing '/' is ignored.
bool IsLink(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    platform::cFileStatus status;
    return platform::StatusOfLink(path.c_str(), status) && status.kind == platform::cFileStatus::kLink;
}

} // namespace

bool cJNDirectory::ReadDirectoryFileEntriesIntoStringListRecursive(const cJNString& path,
                                                                   std::list<cJNString>& out,
                                                                   bool includeTopLevel,
                                                                   std::list<cJNString>* outside,
                                                                   std::list<cJNString>* tooDeep) {
    TreeWalk walk;
    std::string systemPath;
    if (JNPathToSystem(path, systemPath))
        walk.root = ResolvedFolder(systemPath);
    walk.outside = outside;
    walk.tooDeep = tooDeep;
    CollectRecursive(path, out, includeTopLevel, walk);
    return true;
}

bool cJNDirectory::CollectRecursive(const cJNString& path, std::list<cJNString>& out, bool includeFiles,
                                    TreeWalk& walk) {
    // Each folder is entered once: a link back to an ancestor (or any folder reached twice) would
    // otherwise recurse without end.
    std::string systemPath;
    platform::cFileStatus status;
    if (!JNPathToSystem(path, systemPath) ||
        !platform::StatusOfPath(systemPath.empty() ? "/" : systemPath.c_str(), status))
        return false;
    const FolderId id{status.device, status.inode};
    if (walk.visited.count(id) != 0)
        return false;
    // A link inside the tree to a folder outside it would take the walk anywhere (a link to "/" lists
    // the whole disk): such a folder is not entered. Only a link can lead out, as every folder the
    // walk entered lies inside the tree.
    if (!walk.visited.empty() && IsLink(systemPath)) {
        const std::string resolved = ResolvedFolder(systemPath);
        if (walk.root.empty() || resolved.compare(0, walk.root.size(), walk.root) != 0) {
            if (walk.outside)
                walk.outside->push_back(path);
            return false;
        }
    }
    walk.visited.insert(id);

    // Names in byte order, files and folders alike: a folder's listing order is the file system's
    // (a hash on most), and a caller that lets a later file win must get the same files in the same
    // order on every machine.
    ChangeDirectory(path, true);
    if (includeFiles) {
        std::list<cJNString> names;
        ReadDirectoryFileEntriesIntoStringList(names);
        AlphabetizeEntryList(names);
        const bool needsSlash = path.empty() || path.str().back() != '/';
        for (const cJNString& name : names) {
            cJNString full(path);
            if (needsSlash)
                full += "/";
            full += name;
            out.push_back(std::move(full));
        }
    }

    const cJNString savedFilter(mFilter);
    mFilter = SZ_DEFAULT_FILTER;
    std::list<cJNString> folders;
    ReadDirectoryDirectoryEntriesIntoStringList(folders, 0);
    mFilter = savedFilter;
    AlphabetizeEntryList(folders);

    for (const cJNString& folder : folders) {
        cJNString next(path);
        if (!next.empty() && next.str().back() != '/')
            next += "/";
        next += folder;
        next += "/";
        if (walk.depth == kMaxTreeDepth) {
            if (walk.tooDeep)
                walk.tooDeep->push_back(next);
            continue;
        }
        ++walk.depth;
        CollectRecursive(next, out, true, walk);
        --walk.depth;
    }
    return true;
}

bool cJNDirectory::DoesDirectoryListContainEntry(const cJNString& name) const {
    for (const cJNDirectoryEntry& entry : mEntries)
        if (entry.Name() == name)
            return true;
    return false;
}

bool cJNDirectory::DoesDirectoryExist(const cJNString& path) {
    return DoesAnyEntryExistThatMatchesPattern(WithTrailingSlash(path) + cJNString("*"));
}

bool cJNDirectory::DoesAnyEntryExistThatMatchesPattern(const cJNString& pattern) {
    JNFileFindData* search = JNFileFindFirst(pattern);
    if (!search)
        return false;
    JNFileFindFinish(search);
    return true;
}

bool cJNDirectory::CreateDirectoryA(const cJNString& path) {
    if (path.empty())
        return false;
    const std::string text = WithTrailingSlash(path).str();
    if (text.find('\0') != std::string::npos)
        return false;

    size_t start = 0;
    // A network share ("\\server\share\") is taken over as it stands.
    if (text.size() > 2 && text[0] == '\\' && text[1] == '\\' && text[2] != '\\') {
        const size_t third = text.find('\\', 2);
        start = third == std::string::npos ? text.size() : third + 1;
    }

    std::vector<std::string> created;
    for (size_t i = start; i < text.size(); ++i) {
        if (text[i] != '/')
            continue;
        const std::string prefix = text.substr(0, i + 1);
        if (platform::IsFolderAtPath(prefix.c_str()))
            continue;
        // Not writable by others whatever the umask lets through: the game makes its plug-in
        // folders with this, and loads code from them.
        if (platform::MakeFolder(prefix.c_str(), 0755)) {
            created.push_back(prefix);
            continue;
        }
        // Another process may have made it in the meantime.
        if (errno == EEXIST && platform::IsFolderAtPath(prefix.c_str()))
            continue;
        const int error = errno;
        for (auto it = created.rbegin(); it != created.rend(); ++it)
            platform::RemoveEmptyFolder(it->c_str());
        errno = error;
        return false;
    }
    return true;
}

bool cJNDirectory::RemoveDirectoryA(const cJNString& path, bool /*recursive*/) {
    std::string systemPath;
    return JNPathToSystem(path, systemPath) && platform::RemoveEmptyFolder(systemPath.c_str());
}

bool cJNDirectory::SplitDirectoryPath(const cJNString& path, cJNString& last, cJNString& parent) {
    cJNString parts[2];
    int count = 2;
    if (!SplitDirectory(path, parts, count))
        return false;
    last = parts[0];
    parent = count > 1 ? parts[1] : cJNString();
    return true;
}

void cJNDirectory::AlphabetizeEntryList(std::list<cJNString>& list) {
    list.sort([](const cJNString& a, const cJNString& b) { return a.str() < b.str(); });
}
