#include "ui/fonts/freetype_glue.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include FT_MODULE_H

#include "os/file_status.h"
#include "ui/fonts/font_record_format.h"
#include "util/io/jn_regular_file.h"
#include "util/text/jn_string.h"

namespace nKWFontGlue {

class cLibrary {
public:
    cLibrary() {
        mMemory.user = nullptr;
        mMemory.alloc = [](FT_Memory, long size) -> void* { return std::malloc(size_t(size)); };
        mMemory.free = [](FT_Memory, void* block) { std::free(block); };
        mMemory.realloc = [](FT_Memory, long, long newSize, void* block) -> void* {
            return std::realloc(block, size_t(newSize));
        };
        if (FT_New_Library(&mMemory, &mHandle) != 0) {
            mHandle = nullptr;
            return;
        }
        FT_Add_Default_Modules(mHandle);
    }
    ~cLibrary() {
        if (mHandle)
            FT_Done_Library(mHandle);
    }
    cLibrary(const cLibrary&) = delete;
    cLibrary& operator=(const cLibrary&) = delete;

    FT_Library handle() const { return mHandle; }

private:
    FT_MemoryRec_ mMemory{};
    FT_Library mHandle = nullptr;
};

namespace {

// Faces open now, for the checks that an operation repeated for hours leaves none behind.
uint32 gOpenFaces = 0;

// One open stream: FreeType's record first (the close function gets its address back), then
// where the bytes come from. FreeType closes an external stream exactly once, also when the face
// fails to open, and touches it no more afterwards; the close function frees the whole holder.
struct tStreamHolder {
    FT_StreamRec stream{};
    std::FILE* file = nullptr;
    const uint8* memory = nullptr;
    uint64 headerSize = 0; // bytes of the source before the font file itself
    uint64 size = 0;       // bytes of the font file
};

unsigned long ReadStream(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count) {
    auto* holder = reinterpret_cast<tStreamHolder*>(stream);
    // A count of 0 is a seek: FreeType wants 0 for success and anything else for failure.
    if (count == 0)
        return offset > holder->size ? 1 : 0;
    if (offset >= holder->size)
        return 0;
    const uint64 available = holder->size - offset;
    const size_t wanted = size_t(count < available ? count : available);
    if (holder->memory) {
        std::memcpy(buffer, holder->memory + holder->headerSize + offset, wanted);
        return wanted;
    }
    if (fseeko(holder->file, off_t(holder->headerSize + offset), SEEK_SET) != 0)
        return 0;
    return std::fread(buffer, 1, wanted, holder->file);
}

void CloseStream(FT_Stream stream) {
    auto* holder = reinterpret_cast<tStreamHolder*>(stream);
    if (holder->file)
        std::fclose(holder->file);
    delete holder;
}

// Where the font file lies in a source of `total` bytes whose first min(total, 9) bytes are at
// `head`; a FreeType error for a damaged record.
FT_Error Describe(tStreamHolder& holder, const uint8* head, uint64 total) {
    uint32 body = 0;
    switch (nKWFontRecord::ReadHeader(head, total, body)) {
    case nKWFontRecord::eHeader::kPlain:
        holder.headerSize = 0;
        holder.size = total;
        return 0;
    case nKWFontRecord::eHeader::kRecord:
        holder.headerSize = nKWFontRecord::kHeaderSize;
        holder.size = body;
        return 0;
    case nKWFontRecord::eHeader::kBadForm:
        return kErrorUnknownFileFormat;
    case nKWFontRecord::eHeader::kBadLength:
        break;
    }
    return kErrorInvalidFileFormat;
}

// Hands the stream to FreeType, which owns it from then on.
FT_Error OpenStream(tStreamHolder* holder, FT_Long index, FT_Face& face, std::shared_ptr<cLibrary>& held) {
    held = Library();
    if (!held) {
        CloseStream(&holder->stream);
        return kErrorCannotOpenResource;
    }
    holder->stream.size = static_cast<unsigned long>(holder->size);
    holder->stream.pos = 0;
    holder->stream.base = nullptr;
    holder->stream.descriptor.pointer = holder;
    holder->stream.read = &ReadStream;
    holder->stream.close = &CloseStream;
    FT_Open_Args args{};
    args.flags = FT_OPEN_STREAM;
    args.stream = &holder->stream;
    face = nullptr;
    const FT_Error error = FT_Open_Face(held->handle(), &args, index, &face);
    if (error != 0) {
        face = nullptr;
        held.reset();
    } else {
        ++gOpenFaces;
    }
    return error;
}

} // namespace

std::shared_ptr<cLibrary> Library() {
    static const std::shared_ptr<cLibrary> library = [] {
        auto made = std::make_shared<cLibrary>();
        return made->handle() ? made : std::shared_ptr<cLibrary>();
    }();
    return library;
}

FT_Library Handle(const cLibrary& library) {
    return library.handle();
}

uint32 OpenFaceCount() {
    return gOpenFaces;
}

void cFace::Close() {
    if (mFace) {
        FT_Done_Face(mFace);
        --gOpenFaces;
    }
    mFace = nullptr;
    mLibrary.reset();
}

FT_Error OpenFace(const char* path, FT_Long index, cFace& face) {
    face.Close();
    if (path == nullptr)
        return kErrorInvalidStreamHandle;
    // Only a regular file, and without waiting: a named pipe of that name would hold the start.
    std::FILE* file = JNOpenRegularFileToRead(path);
    if (file == nullptr)
        return kErrorCannotOpenResource;
    platform::cFileStatus info;
    if (!platform::StatusOfDescriptor(fileno(file), info) || !info.IsRegular()) {
        std::fclose(file);
        return kErrorCannotOpenResource;
    }
    uint8 head[nKWFontRecord::kHeaderSize] = {};
    const size_t got = std::fread(head, 1, sizeof head, file);
    auto* holder = new tStreamHolder;
    holder->file = file;
    const uint64 total = info.size;
    if (const FT_Error bad = Describe(*holder, head, got == sizeof head ? total : got)) {
        CloseStream(&holder->stream);
        return bad;
    }
    return OpenStream(holder, index, face.mFace, face.mLibrary);
}

FT_Error OpenFaceFromMemory(const uint8* bytes, uint64 size, FT_Long index, cFace& face) {
    face.Close();
    if (bytes == nullptr && size != 0)
        return kErrorInvalidStreamHandle;
    auto* holder = new tStreamHolder;
    holder->memory = bytes;
    if (const FT_Error bad = Describe(*holder, bytes, size)) {
        CloseStream(&holder->stream);
        return bad;
    }
    return OpenStream(holder, index, face.mFace, face.mLibrary);
}

void AttachMetricsFile(FT_Face face, const char* path) {
    if (face == nullptr || path == nullptr)
        return;
    const std::string text(path);
    const size_t dot = text.rfind('.');
    if (dot == std::string::npos || text.find('/', dot) != std::string::npos)
        return;
    std::string extension = text.substr(dot);
    for (char& c : extension)
        c = char(JNTolowerWImp(static_cast<unsigned char>(c)));
    if (extension != ".pfb" && extension != ".pfa")
        return;
    auto exists = [](const std::string& p) { return platform::IsRegularFileAtPath(p.c_str()); };
    const std::string afm = text.substr(0, dot) + ".afm";
    if (!exists(afm))
        return;
    if (FT_Attach_File(face, afm.c_str()) == 0)
        return;
    const std::string pfm = text.substr(0, dot) + ".pfm";
    if (exists(pfm))
        FT_Attach_File(face, pfm.c_str());
}

int32 FaceStyleFlags(FT_Face face) {
    if (face == nullptr)
        return 0;
    int32 style = 0;
    if (face->style_flags & FT_STYLE_FLAG_BOLD)
        style |= 0x1;
    if (face->style_flags & FT_STYLE_FLAG_ITALIC)
        style |= 0x2;
    if (face->style_name) {
        std::string name(face->style_name);
        for (char& c : name)
            c = char(JNTolowerWImp(static_cast<unsigned char>(c)));
        if (name.find("bold") != std::string::npos)
            style |= 0x1;
        if (name.find("italic") != std::string::npos)
            style |= 0x2;
    }
    return style;
}

} // namespace nKWFontGlue
