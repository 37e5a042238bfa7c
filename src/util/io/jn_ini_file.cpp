#include "util/io/jn_ini_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "os/alerts.h"
#include "os/file_status.h"
#include "os/remove_file.h"
#include "util/io/jn_file.h"
#include "util/io/jn_path_utils.h"
#include "util/system/threads/jn_thread.h"
#include "util/text/jn_hex_data.h"

namespace {

// The line end the system writes into text files.
constexpr const char* kTextFileNewLineString = "\n";
constexpr uint32 kLineReadSize = 40;
constexpr uint32 kOpenRetryMilliseconds = 250;
constexpr uint32 kOpenRetryCount = 12; // 12 waits of 250 ms: 3 seconds

void RealSleep(uint32 milliseconds) {
    cJNThread::SleepCurrentThread(milliseconds * 1000);
}

cJNIniFile::tSleepFunction gSleep = &RealSleep;

bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

void StripLeadingBlanks(std::string& s) {
    size_t i = 0;
    while (i < s.size() && IsBlank(s[i]))
        ++i;
    s.erase(0, i);
}

void StripTrailingBlanks(std::string& s) {
    size_t n = s.size();
    while (n > 0 && IsBlank(s[n - 1]))
        --n;
    s.resize(n);
}

// ASCII letters only, every other byte unchanged: text in another encoding than UTF-8 (old
// Latin-1 files) must still compare, not be cut short.
std::string Lower(const std::string& s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

cJNString LowerKey(const cJNString& s) {
    return cJNString(Lower(s.str()));
}

// A line stripped of its leading blanks that names a section: '[' and a first ']' at the third
// character or later.
bool ParseSectionHeader(const std::string& line, std::string& name) {
    if (line.empty() || line[0] != '[')
        return false;
    const size_t close = line.find(']');
    if (close == std::string::npos || close < 2)
        return false;
    name = line.substr(1, close - 1);
    return true;
}

void SplitEntry(const std::string& line, std::string& key, std::string& value) {
    const size_t equals = line.find('=');
    if (equals == std::string::npos) {
        key.clear();
        value = line;
        return;
    }
    key = line.substr(0, equals);
    StripTrailingBlanks(key);
    value = line.substr(equals + 1);
    StripLeadingBlanks(value);
    StripTrailingBlanks(value);
}

bool HoldsLineBreakOrZero(const std::string& s) {
    for (char c : s) {
        if (IsLineEnd(c) || c == '\0')
            return true;
    }
    return false;
}

// Texts that would be written as something else than the one header or entry line they are meant
// to be: another line, another section, a comment or another key.
bool IsWritable(const cJNString& section, const cJNString& key, const cJNString& value) {
    const std::string& s = section.str();
    const std::string& k = key.str();
    if (s.empty() || k.empty())
        return false;
    if (HoldsLineBreakOrZero(s) || HoldsLineBreakOrZero(k) || HoldsLineBreakOrZero(value.str()))
        return false;
    if (s.find(']') != std::string::npos)
        return false;
    if (k.find('=') != std::string::npos)
        return false;
    // Blanks around a key are dropped when it is read, so such a key could never be found again.
    std::string stripped = k;
    StripLeadingBlanks(stripped);
    StripTrailingBlanks(stripped);
    return !stripped.empty() && stripped == k && stripped[0] != '[' && stripped[0] != ';';
}

std::string HeaderLine(const cJNString& section) {
    return "[" + section.str() + "]" + kTextFileNewLineString;
}

std::string EntryLine(const cJNString& key, const cJNString& value) {
    return key.str() + " = " + value.str() + kTextFileNewLineString;
}

// Open failures that may pass when waited out. Everything else (a missing file, refused access, a
// folder in the file's place) fails the same way three seconds later.
bool MayPass(uint32 error) {
    switch (error) {
    case EMFILE:
    case ENFILE:
    case ENOMEM:
    case EBUSY:
    case EAGAIN:
    case EINTR:
    case ETXTBSY:
        return true;
    default:
        return false;
    }
}

// The file a link points to, so that replacing the file keeps the link.
cJNString ReplacementTarget(const cJNString& path) {
    std::string systemPath;
    platform::cFileStatus status;
    if (!JNPathToSystem(path, systemPath) || !platform::StatusOfLink(systemPath.c_str(), status) ||
        status.kind != platform::cFileStatus::kLink)
        return path;
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(systemPath.c_str(), nullptr), &std::free);
    return resolved ? cJNString(resolved.get()) : path;
}

} // namespace

// Where an edit goes: the bytes [start, end) of the file are replaced by `text`.
struct cJNIniFile::sEditPlan {
    uint32 start = 0;
    uint32 end = 0;
    std::string text;
};

void cJNIniFile::SetOpenRetrySleep(tSleepFunction sleep) {
    gSleep = sleep ? sleep : &RealSleep;
}

cJNIniFile::cJNIniFile() : mpFile(new cJNFile) {
    mpFile->AddRef();
}

cJNIniFile::cJNIniFile(const cJNString& path) : mPath(path), mpFile(new cJNFile(path)) {
    mpFile->AddRef();
}

cJNIniFile::cJNIniFile(cIKWFile* file) : mpFile(file ? file : new cJNFile) {
    mpFile->AddRef();
}

cJNIniFile::~cJNIniFile() {
    if (mpFile->IsOpen())
        mpFile->Close();
    mpFile->Release();
}

bool cJNIniFile::SetPath(const cJNString& path) {
    if (mIndexLoaded)
        Close();
    mPath = path;
    mReportedLongLines.clear();
    return true;
}

bool cJNIniFile::SetFile(cIKWFile* file) {
    if (file == mpFile)
        return true;
    Close();
    if (!file)
        file = new cJNFile(mPath);
    file->AddRef();
    mpFile->Release();
    mpFile = file;
    mReportedLongLines.clear();
    return true;
}

bool cJNIniFile::Close() {
    if (mpFile->IsOpen())
        mpFile->Close();
    mSectionOffsets.clear();
    mIndexLoaded = false;
    return true;
}

bool cJNIniFile::SetLeaveFileOpenBetweenOperations(bool leaveOpen) {
    const bool changedToClose = mLeaveOpen && !leaveOpen;
    mLeaveOpen = leaveOpen;
    if (changedToClose)
        Close();
    return true;
}

bool cJNIniFile::EndOperation(bool result) {
    if (!mLeaveOpen)
        Close();
    return result;
}

bool cJNIniFile::Open(bool forWriting) {
    const int32 access = forWriting ? cIKWFile::kAccessReadWrite : cIKWFile::kAccessRead;
    const int32 creation = forWriting ? cIKWFile::kOpenAlways : cIKWFile::kOpenExisting;
    const int32 share = forWriting ? cIKWFile::kShareNone : cIKWFile::kShareRead;
    if (mpFile->IsOpen()) {
        int32 openAccess = 0;
        int32 openCreation = 0;
        int32 openShare = 0;
        if (mpFile->GetOpenModes(openAccess, openCreation, openShare) && openAccess == access)
            return true;
    }
    for (uint32 attempt = 0;; ++attempt) {
        if (mpFile->Open(access, creation, share)) {
            mOpenedForWriting = forWriting;
            // Lines are read a few bytes at a time: from a buffer of a block, not from the system.
            JNReadInLineReaderBlocks(*mpFile);
            return true;
        }
        if (!mpFile->Exists() || attempt >= kOpenRetryCount)
            return false;
        // Our own file objects say why they failed; another file object is waited for as long as
        // the retry allows.
        if (const auto* file = dynamic_cast<const cJNFile*>(mpFile); file && !MayPass(file->GetLastError()))
            return false;
        gSleep(kOpenRetryMilliseconds);
    }
}

bool cJNIniFile::GetFileLine(cJNString& line) {
    std::string text;
    uint32 position = mpFile->Position();
    bool readSomething = false;
    mLastLineCut = false;
    const uint32 lineNumber = mNextLine;
    const uint32 lineStart = position;
    if (position == kJNInvalidSize) {
        line.FromChar("");
        return false;
    }
    // Bytes past the longest line are read over, not kept: the line ends where it ends all the same.
    const auto keep = [&](const char* bytes, uint32 count) {
        const size_t room = kMaxLineLength - std::min<size_t>(text.size(), kMaxLineLength);
        if (count > room)
            mLastLineCut = true;
        text.append(bytes, std::min<size_t>(count, room));
    };
    // The length is asked of the system only where the reading reaches the length last known, not
    // for every line; a file cut short meanwhile shows as a read that gets nothing. A device that
    // has no length (one that gives bytes without end) reads as empty.
    for (;;) {
        if (position >= mKnownLength) {
            const uint32 length = mpFile->Length();
            mKnownLength = length == kJNInvalidSize ? 0 : length;
            if (position >= mKnownLength)
                break;
        }
        char buffer[kLineReadSize];
        uint32 count = std::min(kLineReadSize, mKnownLength - position);
        if (!mpFile->ReadWithCount(buffer, count) || count == 0)
            break;
        readSomething = true;
        uint32 i = 0;
        while (i < count && !IsLineEnd(buffer[i]))
            ++i;
        if (i == count) {
            keep(buffer, count);
            position += count;
            continue;
        }
        keep(buffer, i);
        // Step over the whole run of line ends, blank lines included, counting the lines they end
        // (a carriage return and a line feed after it end one).
        mpFile->SeekToPosition(position + i);
        bool afterReturn = false;
        for (;;) {
            char c = 0;
            uint32 one = 1;
            if (!mpFile->ReadWithCount(&c, one) || one == 0)
                break;
            if (!IsLineEnd(c)) {
                mpFile->SeekToRelativePosition(-1);
                break;
            }
            if (c == '\r' || !afterReturn)
                ++mNextLine;
            afterReturn = c == '\r';
        }
        break;
    }
    if (mLastLineCut)
        ReportLongLine(lineStart, lineNumber);
    line.FromChar(text.data(), static_cast<uint32>(text.size()));
    return readSomething;
}

void cJNIniFile::ReportLongLine(uint32 offset, uint32 lineNumber) {
    // Once for each line, however often the reading passes it.
    if (!mReportedLongLines.insert(offset).second)
        return;
    const cIKWString& path = mPath.empty() ? mpFile->GetPath() : static_cast<const cIKWString&>(mPath);
    MacDebug::MessageToConsole("%s:%u: the line is longer than the %u bytes an ini file's line may hold; it is "
                               "passed over.",
                               platform::ConsoleName(std::string_view(path.Data(), path.Strlen())).c_str(),
                               lineNumber, kMaxLineLength);
}

bool cJNIniFile::LoadSectionNames(bool forWriting) {
    mSectionOffsets.clear();
    if (!mpFile->IsOpen()) {
        if (!mPath.empty())
            mpFile->SetPath(mPath);
        if (!Open(forWriting))
            return false;
    }
    if (mpFile->SeekToBegin() == kJNInvalidSize)
        return false;
    // An editor's UTF-8 byte-order mark is no part of the first line: the first section starts
    // after it.
    uint32 lineStart = 0;
    char mark[3] = {};
    const uint32 length = mpFile->Length();
    if (length != kJNInvalidSize && length >= 3 && mpFile->Read(mark, 3) &&
        std::memcmp(mark, "\xEF\xBB\xBF", 3) == 0)
        lineStart = 3;
    if (mpFile->SeekToPosition(lineStart) != lineStart)
        return false;
    mSectionLines.clear();
    mNextLine = 1;
    cJNString line;
    for (uint32 lineNumber = mNextLine; GetFileLine(line); lineNumber = mNextLine) {
        std::string text = line.str();
        StripLeadingBlanks(text);
        std::string name;
        if (!mLastLineCut && ParseSectionHeader(text, name)) {
            const cJNString lower(Lower(name));
            mSectionOffsets.emplace(lower, lineStart);
            mSectionLines.emplace(lower, lineNumber);
            mSectionNames.emplace(lower, cJNString(name));
        }
        lineStart = mpFile->Position();
    }
    mIndexLoaded = true;
    return true;
}

bool cJNIniFile::EnsureIndex() {
    return mIndexLoaded || LoadSectionNames(false);
}

bool cJNIniFile::SeekToSection(const cJNString& lowerSection) {
    const auto found = mSectionOffsets.find(lowerSection);
    if (found == mSectionOffsets.end())
        return false;
    // The file may have been shortened behind our back.
    const uint32 length = mpFile->Length();
    if (length == kJNInvalidSize || found->second >= length)
        return false;
    if (mpFile->SeekToPosition(found->second) != found->second)
        return false;
    const auto number = mSectionLines.find(lowerSection);
    mNextLine = number != mSectionLines.end() ? number->second : 0;
    cJNString header;
    return GetFileLine(header);
}

bool cJNIniFile::NextSectionEntry(std::string& key, std::string& value) {
    cJNString line;
    while (GetFileLine(line)) {
        std::string text = line.str();
        StripLeadingBlanks(text);
        if (!text.empty() && text[0] == '[')
            return false;
        // A line too long to take (said on the console) is no entry.
        if (text.empty() || text[0] == ';' || mLastLineCut)
            continue;
        SplitEntry(text, key, value);
        return true;
    }
    return false;
}

bool cJNIniFile::ReadEntry(const cJNString& section, const cJNString& key, cJNString& value) {
    if (!EnsureIndex())
        return EndOperation(false);
    if (!SeekToSection(LowerKey(section)))
        return EndOperation(false);
    const std::string wanted = Lower(key.str());
    std::string entryKey;
    std::string entryValue;
    while (NextSectionEntry(entryKey, entryValue)) {
        if (Lower(entryKey) == wanted) {
            value.FromChar(entryValue.data(), static_cast<uint32>(entryValue.size()));
            return EndOperation(true);
        }
    }
    return EndOperation(false);
}

bool cJNIniFile::ReadNumber(const cJNString& section, const cJNString& key, int32& number) {
    cJNString value;
    if (!ReadEntry(section, key, value))
        return false;
    const std::string& text = value.str();
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int64 magnitude = 0;
    size_t digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > int64(INT32_MAX) + 1)
            return false; // too large for 32 bits
    }
    if (digits == 0)
        return false;
    const int64 result = negative ? -magnitude : magnitude;
    if (result > INT32_MAX)
        return false;
    number = static_cast<int32>(result);
    return true;
}

uint32 cJNIniFile::ReadBinaryEntry(const cJNString& section, const cJNString& key, unsigned char** data) {
    cJNString value;
    if (!data || !ReadEntry(section, key, value))
        return 0;
    const uint32 length = value.Strlen();
    if (length == 0 || length % 2 != 0) {
        *data = nullptr;
        return 0;
    }
    auto bytes = std::make_unique<unsigned char[]>(length / 2);
    if (!ConvertASCIIArrayToBinaryData(value.Data(), length, bytes.get())) {
        *data = nullptr;
        return 0;
    }
    *data = bytes.release();
    return length / 2;
}

uint32 cJNIniFile::ReadBinaryEntry(const cJNString& section, const cJNString& key, unsigned char* buffer,
                                   uint32 size) {
    cJNString value;
    if (!buffer || !ReadEntry(section, key, value))
        return 0;
    const uint64 wanted = uint64(size) * 2;
    const uint32 digits = static_cast<uint32>(std::min<uint64>(value.Strlen(), wanted));
    if (digits % 2 != 0)
        return 0;
    if (!ConvertASCIIArrayToBinaryData(value.Data(), digits, buffer))
        return 0;
    return digits / 2;
}

bool cJNIniFile::ReadWholeFile(std::string& out) {
    const uint32 length = mpFile->Length();
    if (length == kJNInvalidSize || mpFile->SeekToBegin() != 0)
        return false;
    out.assign(length, '\0');
    return length == 0 || mpFile->Read(out.data(), length);
}

bool cJNIniFile::FindEditPlace(const cJNString& lowerSection, const cJNString& lowerKey, sEditPlan& plan) {
    const uint32 length = mpFile->Length();
    if (length == kJNInvalidSize)
        return false;
    // Whether the file's last byte ends a line.
    auto endsWithLineEnd = [&](bool& result) {
        result = false;
        if (length == 0)
            return true;
        char last = 0;
        if (mpFile->SeekToPosition(length - 1) != length - 1 || !mpFile->Read(&last, 1))
            return false;
        result = IsLineEnd(last);
        return true;
    };
    bool lineEnded = false;
    if (mSectionOffsets.find(lowerSection) == mSectionOffsets.end()) {
        // A new section at the end, after one blank line.
        if (!endsWithLineEnd(lineEnded))
            return false;
        plan.start = plan.end = length;
        plan.text =
            lineEnded ? kTextFileNewLineString : std::string(kTextFileNewLineString) + kTextFileNewLineString;
        return true;
    }
    if (!SeekToSection(lowerSection))
        return false;
    uint32 place = mpFile->Position();
    cJNString line;
    for (;;) {
        if (!GetFileLine(line)) {
            // The last section: the entry goes at the end of the file, on a line of its own.
            if (!endsWithLineEnd(lineEnded))
                return false;
            plan.start = plan.end = length;
            plan.text = lineEnded ? "" : kTextFileNewLineString;
            return true;
        }
        const uint32 after = mpFile->Position();
        std::string text = line.str();
        StripLeadingBlanks(text);
        if (text.empty() || text[0] == ';') {
            place = after;
            continue;
        }
        if (text[0] == '[') {
            // Directly before the next section's header.
            plan.start = plan.end = place;
            return true;
        }
        // A line too long to read stays as it is.
        if (mLastLineCut) {
            place = after;
            continue;
        }
        std::string key;
        std::string value;
        SplitEntry(text, key, value);
        if (Lower(key) == lowerKey.str()) {
            // Replaces the line, with the blank lines after it.
            plan.start = place;
            plan.end = after;
            return true;
        }
        place = after;
    }
}

bool cJNIniFile::ReplaceFile(const cJNString& target, const std::string& content) {
    if (content.size() >= kJNInvalidSize)
        return false;
    cJNString temporary;
    if (!cJNFile::MakeReplacementFile(target, temporary))
        return false;
    bool ok = false;
    // Out of memory the new file goes before std::bad_alloc comes out; the file is as it was.
    try {
        cJNFile out(temporary);
        ok = out.Open(cIKWFile::kAccessWrite, cIKWFile::kTruncateExisting, cIKWFile::kShareNone) &&
             out.Write(content.data(), static_cast<uint32>(content.size()));
        if (out.IsOpen())
            ok = out.Close() && ok;
        // The new file keeps the old one's group and permissions.
        std::string systemTarget;
        std::string systemTemporary;
        if (ok && JNPathToSystem(target, systemTarget) && JNPathToSystem(temporary, systemTemporary)) {
            const sJNKeptAccess kept = JNKeepGroupAndPermissions(systemTarget, systemTemporary);
            ok = !kept.found || kept.permissions;
        }
    } catch (const std::bad_alloc&) {
        platform::RemoveFile(temporary.ToChar());
        throw;
    }
    if (!ok) {
        platform::RemoveFile(temporary.ToChar());
        return false;
    }
    if (!cJNFile::CommitReplacementFile(temporary, target))
        return false;
    // An ini file is edited again and again: what edits cut short left beside it goes.
    cJNFile::RemoveReplacementLeftovers(target);
    return true;
}

bool cJNIniFile::WriteEntry(const cJNString& section, const cJNString& key, const cJNString& value) {
    if (!IsWritable(section, key, value))
        return EndOperation(false);
    if (!mPath.empty())
        mpFile->SetPath(mPath);
    // Start from what is on the disk now: the file is replaced, never edited in place, so a file
    // object still open would read the old file.
    Close();
    const std::string entry = EntryLine(key, value);

    if (!Open(false)) {
        if (mpFile->Exists() || mpFile->GetPath().Strlen() == 0)
            return EndOperation(false);
        // A new file holds the header and the entry.
        const bool written =
            ReplaceFile(ReplacementTarget(cJNString(mpFile->GetPath())), HeaderLine(section) + entry);
        if (written)
            mSectionNames.emplace(LowerKey(section), section);
        return EndOperation(written);
    }
    // A case-insensitive open may have found the file under another name: edit that one.
    const cJNString target = ReplacementTarget(cJNString(mpFile->GetPath()));
    if (!cJNFile::IsFileWritable(target) || !LoadSectionNames(false))
        return EndOperation(false);

    sEditPlan plan;
    const cJNString lowerSection = LowerKey(section);
    const bool newSection = mSectionOffsets.find(lowerSection) == mSectionOffsets.end();
    if (!FindEditPlace(lowerSection, LowerKey(key), plan))
        return EndOperation(false);
    plan.text += newSection ? HeaderLine(section) + entry : entry;

    std::string content;
    if (!ReadWholeFile(content) || plan.end > content.size())
        return EndOperation(false);
    content.replace(plan.start, plan.end - plan.start, plan.text);
    // The file object reads the replaced file afresh from the next operation on.
    Close();
    const bool written = ReplaceFile(target, content);
    if (written && newSection)
        mSectionNames.emplace(lowerSection, section);
    return EndOperation(written);
}

bool cJNIniFile::WriteNumber(const cJNString& section, const cJNString& key, int32 number) {
    if (section.empty() || key.empty())
        return false;
    cJNString text;
    text.Sprintf("%d", number);
    return WriteEntry(section, key, text);
}

bool cJNIniFile::WriteBinaryEntry(const cJNString& section, const cJNString& key, const unsigned char* data,
                                  uint32 count) {
    if (section.empty() || key.empty() || (!data && count > 0) || count > (kJNInvalidSize - 1) / 2)
        return false;
    std::vector<char> digits(size_t(count) * 2 + 1);
    ConvertBinaryDataToASCIIArray(data, count, digits.data());
    return WriteEntry(section, key, cJNString(digits.data(), count * 2));
}

bool cJNIniFile::EnumEntries(const cJNString& section, tEnumCallback callback, void* context) {
    if (!EnsureIndex() || !SeekToSection(LowerKey(section)))
        return EndOperation(false);
    std::vector<std::pair<cJNString, cJNString>> entries;
    std::string key;
    std::string value;
    while (NextSectionEntry(key, value)) {
        if (!key.empty() && !value.empty())
            entries.emplace_back(cJNString(key), cJNString(value));
    }
    // The callback may use this ini again: the section is read completely first.
    EndOperation(true);
    if (callback) {
        for (const auto& [key, value] : entries)
            callback(key, value, context);
    }
    return true;
}

bool cJNIniFile::EnumSections(tEnumCallback callback, void* context) {
    if (!EnsureIndex())
        return EndOperation(false);
    std::vector<cJNString> names;
    for (const auto& [lower, offset] : mSectionOffsets) {
        const auto named = mSectionNames.find(lower);
        names.push_back(named != mSectionNames.end() ? named->second : lower);
    }
    EndOperation(true);
    if (callback) {
        const cJNString empty;
        for (const auto& name : names)
            callback(name, empty, context);
    }
    return true;
}

bool cJNIniFile::SectionExists(const cIKWString& name) {
    if (!EnsureIndex())
        return EndOperation(false);
    const bool found = mSectionOffsets.count(LowerKey(cJNString(name))) != 0;
    return EndOperation(found);
}
