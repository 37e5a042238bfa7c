#include "props/rules/file_parser.h"

#include <algorithm>
#include <filesystem>

#include "framework/core/kw_persist_directory_watcher.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "framework/object/ref_slot.h"
#include "props/rules/argument_splitting.h"
#include "props/rules/command_parser_interface.h"
#include "props/rules/parse_error.h"
#include "util/io/jn_path_utils.h"
#include "util/io/jn_text_file.h"

namespace nVXRes {

namespace {

// The display name of a file: its path after the last separator.
cJNString DisplayName(const cJNString& path) {
    const std::string& s = path.str();
    size_t at = s.find_last_of(kSeparators);
    return at == std::string::npos ? path : cJNString(s.substr(at + 1));
}

// Pops the chain entry that DoParseFile pushed, however it ends.
struct tChainEntry {
    std::vector<std::string>& chain;
    tChainEntry(std::vector<std::string>& c, std::string path) : chain(c) { chain.push_back(std::move(path)); }
    ~tChainEntry() { chain.pop_back(); }
};

} // namespace

cFileParser::cFileParser() = default;

cFileParser::~cFileParser() {
    Shutdown();
    if (mParser != nullptr) {
        mParser->Shutdown();
        mParser->Release();
        mParser = nullptr;
    }
}

bool cFileParser::QueryInterface(uint32 iid, void** out) {
    if (out == nullptr)
        return false;
    if (iid == kIFileParserIID) {
        *out = static_cast<cIFileParser*>(this);
        AddRef();
        return true;
    }
    return cJNUnknown::QueryInterface(iid, out);
}

bool cFileParser::Shutdown() {
    for (auto& [directory, watcher] : mWatchers) {
        watcher->Shutdown();
        watcher->Release();
    }
    mWatchers.clear();
    return true;
}

void cFileParser::SetParser(cICommandParser* parser) {
    if (mParser != nullptr)
        mParser->Shutdown();
    if (parser != mParser)
        JNHoldInSlot(mParser, parser);
    if (mParser != nullptr)
        mParser->Init();
}

void cFileParser::AddInputFilePath(const char* path, uint16 flags) {
    cInputFileSpec spec;
    spec.path = path;
    spec.directory = DirectoryOf(spec.path);
    spec.required = (flags & kInputFileRequired) != 0;
    if ((flags & kInputFileWatched) != 0)
        WatchDirectory(spec.directory);
    mInputFiles.push_back(std::move(spec));
    mModified = true;
}

void cFileParser::WatchDirectory(const cJNString& directory) {
    if (mWatchers.count(directory) != 0)
        return;
    cIKWCOM* com = KWCOM();
    void* made = nullptr;
    if (com == nullptr ||
        !com->GetClassObject(kKWPersistDirectoryWatcherCLSID, kIKWPersistDirectoryWatcherIID, &made))
        return; // no watcher on this platform: the folder is simply not watched
    auto* watcher = static_cast<cIKWPersistDirectoryWatcher*>(made);
    watcher->Init();
    watcher->SetMessageTarget(this);
    watcher->WatchDirectory(directory, 24, 1);
    watcher->Start();
    mWatchers[directory] = watcher;
}

bool cFileParser::DoMessage(cIKWMessage2* message) {
    if (message == nullptr || message->GetType() != kKWPersistDirectoryChangedMessage)
        return false;
    mModified = true;
    return true;
}

const char* cFileParser::InputFilePath(int i) const {
    if (i < 0 || i >= NumInputFiles())
        return nullptr;
    return mInputFiles[static_cast<size_t>(i)].path.ToChar();
}

void cFileParser::AddIncludeRoot(const char* directory) {
    // Asked for, the confinement holds even when no root can be resolved: includes are then
    // refused, not taken from anywhere.
    mIncludesConfined = true;
    std::error_code ec;
    std::filesystem::path root = std::filesystem::weakly_canonical(directory, ec);
    if (ec)
        return;
    std::string text = root.string();
    if (text.empty() || text.back() != '/')
        text += '/';
    mIncludeRoots.push_back(std::move(text));
}

bool cFileParser::InsideIncludeRoots(const std::string& canonicalPath) const {
    if (!mIncludesConfined)
        return true;
    return std::any_of(mIncludeRoots.begin(), mIncludeRoots.end(),
                       [&](const std::string& root) { return canonicalPath.starts_with(root); });
}

cJNString cFileParser::DirectoryOf(const cJNString& path) {
    const std::string& s = path.str();
    size_t at = s.find_last_of(kSeparators);
    return at == std::string::npos ? cJNString("./") : cJNString(s.substr(0, at + 1));
}

bool cFileParser::IsRelativePath(const cJNString& path) {
    const char* s = path.ToChar();
    if (s[0] == '/' || s[0] == '\\')
        return false;
    return !(IsAsciiLetter(s[0]) && s[1] == ':');
}

bool cFileParser::ParseFiles() { return ParseFiles(0, NumInputFiles()); }

bool cFileParser::ParseFiles(int first, int count) {
    if (mParser == nullptr || !mParser->ReadyToParse()) {
        mErrorText = "Not ready to parse";
        return false;
    }
    if (first < 0 || count < 0 || count > NumInputFiles() - first) {
        mErrorText.Sprintf("Input files %d to %d are not in the list of %d", first, first + count - 1,
                           NumInputFiles());
        return false;
    }
    mModified = false;
    mIncludedFiles = 0;
    mIncludedLines = 0;
    mParser->ParseBegin();
    uint32 total = 0;
    bool failed = false;
    for (int i = first; i < first + count; ++i) {
        const cInputFileSpec& spec = mInputFiles[static_cast<size_t>(i)];
        try {
            std::vector<std::string> chain;
            total += DoParseFile(spec.path, spec.directory, chain);
        } catch (const cParseError& error) {
            if (spec.required) {
                mErrorText = error.Message();
                failed = true;
            } else if (error.Code() != kParseErrorOpenFile && !failed) {
                // Once the run has failed, its text says why: an optional file's error does not
                // take the place of the required file's.
                mErrorText = error.Message();
            }
        }
    }
    if (!failed) {
        try {
            mParser->ParseEndSuccess();
            mErrorText.Sprintf("Successfully parsed %u lines", total);
        } catch (const cParseError& error) {
            mErrorText = error.Message();
            failed = true;
        }
    }
    mParser->ParseEnd();
    return !failed;
}

uint32 cFileParser::DoParseFile(const cJNString& path, const cJNString& directory,
                                std::vector<std::string>& chain) {
    cJNString systemPath(path);
    JNAdjustPathSeparators(systemPath);
    cJNTextFile file(systemPath);
    // Only regular files: a device or a pipe could block or never end.
    std::error_code ec;
    if (!file.Open(cIKWFile::kAccessRead, cIKWFile::kOpenExisting, cIKWFile::kShareRead) ||
        !std::filesystem::is_regular_file(file.GetPathCStr(), ec))
        throw cParseError(kParseErrorOpenFile, "Couldn't open file '%s'\n", path.ToChar());
    std::string canonical = std::filesystem::canonical(file.GetPathCStr(), ec).string();
    if (ec)
        canonical = file.GetPathCStr();
    if (!chain.empty() && !InsideIncludeRoots(canonical))
        throw cParseError(kParseErrorOpenFile, "Couldn't open file '%s' (outside the allowed folders)\n",
                          path.ToChar());
    if (std::find(chain.begin(), chain.end(), canonical) != chain.end())
        throw cParseError("File '%s' is already being parsed", path.ToChar());
    tChainEntry entry(chain, canonical);

    cJNString displayName = DisplayName(systemPath);
    uint32 lines = 0;
    uint32 lineNumber = 0;
    bool inComment = false;
    cJNString line;
    std::vector<cJNString> args;
    const bool included = chain.size() > 1;
    while (file.ReadLine(line)) {
        ++lineNumber;
        ++lines;
        // Raised outside the line's own handling, so that a line-error handler cannot let the
        // run go on through the rest of the repeated files.
        if (included && ++mIncludedLines > kMaxIncludedLinesPerRun)
            throw cParseError("More than %u lines read from included files in one run at %s:%u",
                              kMaxIncludedLinesPerRun, displayName.ToChar(), lineNumber);
        // What was read of a line refused before the parser saw it; the parser was given the line
        // once `reached` is set.
        std::string refused;
        bool reached = false;
        try {
            if (file.LastLineWasCut()) {
                // The reader hands a line this long out in pieces; run as lines, a piece would
                // store a value cut short and the next would run as a command of its own.
                const uint32 limit = file.MaxLineLength();
                // A line in a block comment, or one that opens one, is dropped as a whole and
                // opens nothing. Its comment marks count wherever they lie, in every chunk the
                // reader hands out (a mark may be split between two), as on a line short enough to
                // take.
                std::string first = line.str();
                bool opens = false;       // a begin mark on the line
                bool closesFirst = false; // an end mark before the first begin mark
                std::string carried;      // the last byte of the previous chunk
                const auto scan = [&](const std::string& chunk) {
                    if (opens)
                        return;
                    const std::string text = carried + chunk;
                    const size_t begin = text.find(kBeginCommentToken);
                    const size_t end = text.find(kEndCommentToken);
                    if (end != std::string::npos && (begin == std::string::npos || end < begin))
                        closesFirst = true;
                    opens = begin != std::string::npos;
                    carried = text.empty() ? std::string() : text.substr(text.size() - 1);
                };
                scan(first);
                while (file.LastLineWasCut() && file.ReadLine(line))
                    scan(line.str());
                if (!inComment && !opens)
                    refused = std::move(first);
                if (opens)
                    inComment = !closesFirst;
                else if (inComment && closesFirst)
                    inComment = false;
                throw cParseError("Line longer than %u bytes", limit);
            }
            std::string text = line.str();
            size_t begin = text.find(kBeginCommentToken);
            if (begin != std::string::npos) {
                text.resize(begin);
                inComment = true;
            }
            if (inComment) {
                size_t end = text.find(kEndCommentToken);
                if (end == std::string::npos)
                    continue;
                inComment = false;
                text.erase(0, end + 2);
            }
            cJNString rest(text);
            // A line that does not split is no include: the parser meets the same error, and sees
            // the line it came from.
            try {
                SplitIntoArguments(&args, rest);
            } catch (const cParseError&) {
                args.clear();
            }
            if (!args.empty() && (args[0].IsEqual(kIncludeFileToken, kJNStringNPos, true) ||
                                  args[0].IsEqual(kSilentIncludeFileToken, kJNStringNPos, true))) {
                refused = rest.str();
                Include(args, directory, chain, lines);
                continue;
            }
            reached = true;
            mParser->ParseCommand(rest.ToChar());
        } catch (const cParseError& error) {
            cParseError located(error.Code(), "%s at %s:%u", error.What(), displayName.ToChar(), lineNumber);
            if (!mLineErrorHandler)
                throw located;
            mLineErrorHandler(located.What(), reached ? nullptr : refused.c_str());
        }
    }
    file.Close();
    return lines;
}

void cFileParser::Include(const std::vector<cJNString>& args, const cJNString& directory,
                          std::vector<std::string>& chain, uint32& lines) {
    if (args.size() != 2)
        throw cParseError("\"%s\" takes a single argument", args[0].ToChar());
    if (chain.size() >= kMaxIncludeDepth)
        throw cParseError("Includes nested deeper than %u files", kMaxIncludeDepth);
    if (mIncludedFiles >= kMaxIncludedFilesPerRun)
        throw cParseError("More than %u files included in one run", kMaxIncludedFilesPerRun);
    ++mIncludedFiles;
    if (mIncludedLines >= kMaxIncludedLinesPerRun)
        throw cParseError("More than %u lines read from included files in one run", kMaxIncludedLinesPerRun);
    bool silent = args[0].IsEqual(kSilentIncludeFileToken, kJNStringNPos, true);
    cJNString name(args[1]);
    JNAdjustPathSeparators(name);
    cJNString path;
    if (IsRelativePath(name)) {
        path = directory;
        path.Append(name);
    } else {
        path = name;
    }
    try {
        lines += DoParseFile(path, DirectoryOf(path), chain);
    } catch (const cParseError& error) {
        if (error.Code() != kParseErrorOpenFile)
            throw;
        if (silent)
            return;
        throw cParseError(kParseErrorIncludeFile, "%s", error.What());
    }
}

} // namespace nVXRes

cIKWUnknown* KWCOM_nVXRes_CreatecFileParser() {
    return static_cast<nVXRes::cIFileParser*>(new nVXRes::cFileParser);
}

uint32 KWCOM_nVXRes_cFileParserCLSID() { return nVXRes::kFileParserCLSID; }
