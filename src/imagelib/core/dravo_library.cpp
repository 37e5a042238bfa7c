#include "imagelib/core/dravo_library.h"

#include <atomic>
#include <cstring>

#include "imagelib/core/dravo_frame.h"
#include "imagelib/core/dravo_host.h"
#include "imagelib/formats/dravo_bmp.h"
#include "imagelib/formats/dravo_gif.h"
#include "imagelib/formats/dravo_jpeg.h"
#include "imagelib/formats/dravo_png.h"
#include "imagelib/formats/dravo_tga.h"
#include "imagelib/shapes/dravo_fsh.h"

namespace {

// The NULL module: a description and failure for everything else.
const tDravoModuleFacts kNullFacts = {
    {'N', 'U', 'L', 'L'}, 0x00080000, 0, 100, {}, {}, "0", "Null", "Not", "Not Dravo", {0, 0, 0, 0}};

GMODULEDESC* NullAbout() {
    return DravoMakeModuleDesc(kNullFacts);
}
int32 NullIs(GSTREAM) {
    return 0;
}
int32 NullOpen(GINSTANCE**, GSTREAM, const char*, int32) {
    return 0;
}
GINFO* NullInfo(GINSTANCE*, int32) {
    return nullptr;
}
int32 NullRead(GINSTANCE*, GINFO*, void*, int32) {
    return 0;
}
int32 NullClose(GINSTANCE*) {
    return 0;
}
int32 NullWOpen(GINSTANCE**, GSTREAM, const char*, int32) {
    return 0;
}
int32 NullWrite(GINSTANCE*, const GINFO*, const void*, int32) {
    return 0;
}
int32 NullWClose(GINSTANCE*) {
    return 0;
}

constexpr GMODULE kEndOfTable = {};

#define DRAVO_NULL_ROWS_8 &kDravoNullModule, &kDravoNullModule, &kDravoNullModule, &kDravoNullModule, \
    &kDravoNullModule, &kDravoNullModule, &kDravoNullModule, &kDravoNullModule
const GMODULE* const gfunctions[kDravoTableRows] = {
    &kDravoNullModule, &kDravoFSHModule, &kDravoJPEGModule, &kDravoPNGModule, &kDravoBMPModule,
    &kDravoTGAModule,  &kDravoGIFModule,
    // rows 7 to 47: spare
    DRAVO_NULL_ROWS_8, DRAVO_NULL_ROWS_8, DRAVO_NULL_ROWS_8, DRAVO_NULL_ROWS_8, DRAVO_NULL_ROWS_8,
    &kDravoNullModule,
    &kEndOfTable};
#undef DRAVO_NULL_ROWS_8

std::atomic<int32> currentdravo{0};

const GMODULE& Current() {
    return *gfunctions[currentdravo.load(std::memory_order_relaxed)];
}

char FoldCase(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool EqualIgnoringCase(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (FoldCase(*a) != FoldCase(*b))
            return false;
    return *a == *b;
}

// A fixed text field copied with truncation; the field keeps a terminating NUL when there is room.
template <size_t N> void CopyField(char (&field)[N], const char* text) {
    if (text == nullptr)
        return;
    size_t n = std::strlen(text);
    if (n > N)
        n = N;
    std::memcpy(field, text, n);
}

// Checks a frame description and rows before they go to a module's read or write.
bool RowsAreSound(const GINFO* info, const void* pixels, int32 rowBytes) {
    if (info == nullptr || pixels == nullptr)
        return DravoFail("image library", "no frame description or no pixels") != 0;
    if (info->bitsPerPixel != 8 && info->bitsPerPixel != 32)
        return DravoFail("image library", "frames are exchanged at 8 or 32 bits per pixel, not",
                         info->bitsPerPixel) != 0;
    if (!DravoCheckFrameSize("image library", info->width, info->height))
        return false;
    if (int64(rowBytes) < DravoRowBytes(*info))
        return DravoFail("image library", "rows are shorter than the frame's width", rowBytes) != 0;
    return true;
}

} // namespace

const GMODULE kDravoNullModule = {&NullAbout, &NullIs,  &NullOpen,  &NullInfo,  &NullRead,
                                  &NullClose, &NullWOpen, &NullWrite, &NullWClose};

GMODULEDESC* DravoMakeModuleDesc(const tDravoModuleFacts& facts) {
    auto* desc = static_cast<GMODULEDESC*>(galloc(sizeof(GMODULEDESC)));
    if (desc == nullptr)
        return nullptr;
    std::memset(desc, 0, sizeof(GMODULEDESC));
    std::memcpy(desc->code, facts.code, 4);
    desc->size = kDravoModuleDescSize;
    desc->version = kDravoVersion;
    desc->flags = facts.flags;
    desc->moduleCount = facts.moduleCount;
    desc->defaultQuality = facts.defaultQuality;
    for (int i = 0; i < 8; ++i) {
        if (facts.typeCodes[i] != nullptr)
            std::memcpy(desc->typeCodes[i], facts.typeCodes[i], 4);
        CopyField(desc->extensions[i], facts.extensions[i]);
    }
    CopyField(desc->author, "Veldrane image library");
    CopyField(desc->moduleVersion, facts.moduleVersion);
    CopyField(desc->shortName, facts.shortName);
    CopyField(desc->name, facts.name);
    CopyField(desc->longName, facts.longName);
    std::memcpy(desc->channelDepths, facts.channelDepths, 4);
    return desc;
}

int32 DRAVO_modulecount() {
    int32 count = 0;
    while (count < kDravoTableRows && gfunctions[count]->about != nullptr)
        ++count;
    return count;
}

void DRAVO_setmodule(int32 index) {
    currentdravo.store(index >= 0 && index < DRAVO_modulecount() ? index : 0, std::memory_order_relaxed);
}

int32 DRAVO_getmodule() {
    return currentdravo.load(std::memory_order_relaxed);
}

GMODULEDESC* DRAVO_about() {
    DravoClearError();
    return Current().about();
}

int32 DRAVO_is(GSTREAM stream) {
    DravoClearError();
    return Current().is(stream);
}

int32 DRAVO_open(GINSTANCE** instance, GSTREAM stream, const char* name, int32 flag) {
    DravoClearError();
    if (instance == nullptr)
        return 0;
    *instance = nullptr;
    return Current().open(instance, stream, name, flag);
}

GINFO* DRAVO_info(GINSTANCE* instance, int32 frame) {
    DravoClearError();
    if (instance == nullptr)
        return nullptr;
    return Current().info(instance, frame);
}

int32 DRAVO_read(GINSTANCE* instance, GINFO* info, void* pixels, int32 rowBytes) {
    DravoClearError();
    if (instance == nullptr || !RowsAreSound(info, pixels, rowBytes))
        return 0;
    return Current().read(instance, info, pixels, rowBytes) != 0 ? 1 : 0;
}

int32 DRAVO_close(GINSTANCE* instance) {
    if (instance == nullptr)
        return 0;
    return Current().close(instance) != 0 ? 1 : 0;
}

int32 DRAVO_wopen(GINSTANCE** instance, GSTREAM stream, const char* name, int32 frames) {
    DravoClearError();
    if (instance == nullptr)
        return 0;
    *instance = nullptr;
    return Current().wopen(instance, stream, name, frames);
}

int32 DRAVO_write(GINSTANCE* instance, const GINFO* info, const void* pixels, int32 rowBytes) {
    DravoClearError();
    if (instance == nullptr || !RowsAreSound(info, pixels, rowBytes))
        return 0;
    return Current().write(instance, info, pixels, rowBytes) != 0 ? 1 : 0;
}

int32 DRAVO_wclose(GINSTANCE* instance) {
    if (instance == nullptr)
        return 0;
    return Current().wclose(instance) != 0 ? 1 : 0;
}

int32 DRAVO_findbyextension(const char* text, int32* slot) {
    if (text == nullptr) {
        DRAVO_setmodule(0);
        return 0;
    }
    if (*text == '-' || *text == '+' || *text == '.')
        ++text;
    if (static_cast<unsigned char>(*text) <= 32) {
        DRAVO_setmodule(0);
        return 0;
    }
    char key[1024];
    key[0] = '.';
    int32 length = 1;
    for (; length < 1023 && static_cast<unsigned char>(*text) > 32 && *text != '?'; ++text)
        key[length++] = *text;
    key[length] = '\0';

    const int32 count = DRAVO_modulecount();
    int32 best = 0;
    int32 bestRow = 0;
    int32 bestSlot = 0;
    for (int32 s = 0; s < 8 && best <= 3; ++s) {
        for (int32 r = 1; r < count && best <= 3; ++r) {
            DRAVO_setmodule(r);
            GMODULEDESC* desc = gfunctions[r]->about();
            if (desc == nullptr)
                continue;
            char extension[9] = {};
            std::memcpy(extension, desc->extensions[s], 8);
            if (extension[0] != '\0' && EqualIgnoringCase(key, extension)) {
                const int32 score = 1 + (s == 0 ? 1 : 0) + ((desc->flags & kDravoFlagPreferred) != 0 ? 2 : 0);
                if (score > best) {
                    best = score;
                    bestRow = r;
                    bestSlot = s;
                }
            }
            gfree(desc);
        }
    }
    DRAVO_setmodule(bestRow);
    if (slot != nullptr && bestRow != 0)
        *slot = bestSlot;
    return bestRow;
}

int32 DRAVO_gopenstream(const char* name, GSTREAM stream) {
    if (name == nullptr)
        name = "";
    const char* dot = std::strrchr(name, '.');
    const int32 count = DRAVO_modulecount();
    int32 best = 0;
    int32 bestRow = 0;
    for (int32 i = 0; i < count && best <= 99; ++i) {
        DRAVO_setmodule(i);
        GMODULEDESC* desc = gfunctions[i]->about();
        if (desc == nullptr)
            continue;
        int32 score = 0;
        if ((desc->flags & kDravoFlagRecognises) != 0) {
            score = stream != nullptr ? gfunctions[i]->is(stream) : 0;
            if (score > 10) {
                bool listed = false;
                for (int32 s = 0; s < 8 && dot != nullptr; ++s) {
                    char extension[9] = {};
                    std::memcpy(extension, desc->extensions[s], 8);
                    if (extension[0] != '\0' && EqualIgnoringCase(dot, extension))
                        listed = true;
                }
                if (!listed)
                    score -= 10;
            }
        } else {
            char field[33] = {};
            std::memcpy(field, desc->shortName, 8);
            if (EqualIgnoringCase(name, field))
                score = 50;
            std::memset(field, 0, sizeof field);
            std::memcpy(field, desc->name, 16);
            if (EqualIgnoringCase(name, field))
                score = 80;
            std::memset(field, 0, sizeof field);
            std::memcpy(field, desc->longName, 32);
            if (EqualIgnoringCase(name, field))
                score = 95;
            if (score == 0 && dot != nullptr) {
                std::memset(field, 0, sizeof field);
                std::memcpy(field, desc->shortName, 8);
                if (EqualIgnoringCase(dot + 1, field))
                    score = 45;
            }
        }
        if (score > best) {
            best = score;
            bestRow = i;
        }
        gfree(desc);
    }
    DRAVO_setmodule(best > 0 ? bestRow : 0);
    return DRAVO_getmodule() != 0 ? 1 : 0;
}

GSTREAM DRAVO_gopenfile(const char* name, char* nameOut) {
    if (name == nullptr)
        return nullptr;
    char working[1024];
    const size_t length = std::strlen(name);
    if (length >= sizeof working)
        return nullptr;
    std::memcpy(working, name, length + 1);
    GSTREAM stream = gopen(working);
    if (stream == nullptr && nameOut != nullptr) {
        const int32 count = DRAVO_modulecount();
        for (int32 r = 0; r < count && stream == nullptr; ++r) {
            GMODULEDESC* desc = gfunctions[r]->about();
            if (desc == nullptr)
                continue;
            if ((desc->flags & kDravoFlagRecognises) != 0) {
                for (int32 s = 0; s < 8 && stream == nullptr; ++s) {
                    char extension[9] = {};
                    std::memcpy(extension, desc->extensions[s], 8);
                    const size_t extra = std::strlen(extension);
                    if (extra == 0 || length + extra >= sizeof working)
                        continue;
                    std::memcpy(working + length, extension, extra + 1);
                    GSTREAM candidate = gopen(working);
                    if (candidate != nullptr && gfunctions[r]->is(candidate) > 0)
                        stream = candidate;
                    else if (candidate != nullptr)
                        gclose(candidate);
                }
            }
            gfree(desc);
        }
        if (stream == nullptr)
            return nullptr;
    }
    if (stream == nullptr)
        return nullptr;
    if (DRAVO_gopenstream(working, stream) == 0) {
        gclose(stream);
        return nullptr;
    }
    if (nameOut != nullptr)
        std::memcpy(nameOut, working, std::strlen(working) + 1);
    return stream;
}

GIMAGE* DRAVO_loadfile(const char* name, int32 frame) {
    const int32 entry = DRAVO_getmodule();
    GIMAGE* image = nullptr;
    GSTREAM stream = DRAVO_gopenfile(name, nullptr);
    if (stream != nullptr) {
        GINSTANCE* instance = nullptr;
        if (DRAVO_open(&instance, stream, name, 0) > 0) {
            GINFO* info = DRAVO_info(instance, frame);
            if (info != nullptr) {
                const int64 rowBytes = DravoRowBytes(*info);
                void* pixels = galloc(rowBytes * info->height);
                image = pixels != nullptr ? static_cast<GIMAGE*>(galloc(sizeof(GIMAGE))) : nullptr;
                if (image != nullptr && DRAVO_read(instance, info, pixels, int32(rowBytes)) != 0) {
                    *image = GIMAGE{info, pixels, int32(rowBytes)};
                } else {
                    gfree(image);
                    gfree(pixels);
                    gfree(info);
                    image = nullptr;
                }
            }
            DRAVO_close(instance);
        }
        gclose(stream);
    }
    DRAVO_setmodule(entry);
    return image;
}

void DRAVO_freeimage(GIMAGE* image) {
    if (image == nullptr)
        return;
    if (reinterpret_cast<uint8*>(image->info) != reinterpret_cast<uint8*>(image) + sizeof(GIMAGE)) {
        gfree(image->pixels);
        gfree(image->info);
    }
    gfree(image);
}
