#include "imagelib/shapes/dravo_fsh.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "imagelib/core/dravo_frame.h"
#include "imagelib/core/dravo_host.h"
#include "imagelib/core/dravo_library.h"
#include "imagelib/shapes/shape_pixel_decode.h"
#include "imagelib/shapes/shape_reader.h"
#include "imagelib/shapes/shape_writer.h"

namespace dravo_fsh {

constexpr char kModule[] = "FSH";

GMODULEDESC* About() {
    char version[8];
    std::snprintf(version, sizeof version, "%.2f", 3.53);
    const tDravoModuleFacts facts = {{'S', 'H', 'P', 'I'}, 0xFFED0020, 504, 75, {".fsh"}, {".fsh"}, version,
                                     "FSH", "FSH", "PC Shape File", {0, 0, 0, 0}};
    return DravoMakeModuleDesc(facts);
}

int32 Is(GSTREAM stream) {
    uint8 head[16];
    if (!gseek(stream, 0) || !greadall(stream, head, 16))
        return 0;
    if (std::memcmp(head, "SHPI", 4) == 0)
        return 100;
    if (std::memcmp(head, "FNTF", 4) == 0)
        return 98;
    return 0;
}

ShapeList* List(GINSTANCE* instance) {
    return instance != nullptr ? static_cast<ShapeList*>(instance->moduleData) : nullptr;
}

int32 Open(GINSTANCE** instance, GSTREAM stream, const char*, int32) {
    try {
        // Held until the instance has it: a read that runs out of memory throws past it.
        auto list = std::make_unique<ShapeList>();
        if (!SHPRReadFile(stream, *list))
            return 0;
        GINSTANCE* made = DravoNewInstance(kDravoCodeFSH, stream, int32(list->size()), 0);
        if (made == nullptr)
            return 0;
        made->moduleData = list.release();
        *instance = made;
        return made->frames;
    } catch (const std::bad_alloc&) {
        return DravoFail(kModule, "out of memory reading the shapes");
    }
}

GINFO* Info(GINSTANCE* instance, int32 frame) {
    ShapeList* list = List(instance);
    if (list == nullptr)
        return nullptr;
    if (frame < 0 || frame >= int32(list->size())) {
        DravoFail(kModule, "no such frame", frame);
        return nullptr;
    }
    try {
        FSHINFO* made = SHPRMakeInfo(*list, frame);
        return made != nullptr ? &made->base : nullptr;
    } catch (const std::bad_alloc&) {
        DravoFail(kModule, "out of memory describing a frame");
        return nullptr;
    }
}

int32 Read(GINSTANCE* instance, GINFO* info, void* pixels, int32 rowBytes) {
    ShapeList* list = List(instance);
    if (list == nullptr || info == nullptr)
        return 0;
    const int32 frame = info->frame;
    if (frame < 0 || frame >= int32(list->size()))
        return DravoFail(kModule, "no such frame", frame);
    const GShapeInfo& e = (*list)[size_t(frame)];
    if (e.BitmapSize() < 16)
        return DravoFail(kModule, "the frame has no bitmap", frame);
    const int32 width = int32(ggeti(e.Bitmap() + 4, 2)), height = int32(ggeti(e.Bitmap() + 6, 2));
    const bool indexes = info->bitsPerPixel == 8;
    if (!DravoFrameMatches(kModule, info, width, height, info->bitsPerPixel))
        return 0;
    try {
        return SHPRReadPixels(e.Bitmap(), e.BitmapSize(), e.packing, pixels, rowBytes, indexes) ? 1 : 0;
    } catch (const std::bad_alloc&) {
        return DravoFail(kModule, "out of memory decoding a frame");
    }
}

int32 Close(GINSTANCE* instance) {
    if (instance == nullptr)
        return 1;
    delete List(instance);
    gfree(instance);
    return 1;
}

struct tWriteState {
    ShapeList list;
    int32 announced = 0;
    int32 written = 0;
};

int32 WOpen(GINSTANCE** instance, GSTREAM stream, const char*, int32 frames) {
    if (frames < 0)
        return DravoFail(kModule, "a negative number of frames", frames);
    try {
        auto* state = new tWriteState;
        state->announced = frames;
        state->list.resize(size_t(frames));
        GINSTANCE* made = DravoNewWriteInstance(stream, 0);
        if (made == nullptr) {
            delete state;
            return 0;
        }
        std::memcpy(made->code, kDravoCodeFSH, 4);
        made->size = kDravoInstanceRecordSize;
        made->frames = frames;
        made->moduleData = state;
        *instance = made;
        return 1;
    } catch (const std::bad_alloc&) {
        return DravoFail(kModule, "out of memory opening a shape file for writing");
    }
}

int32 Write(GINSTANCE* instance, const GINFO* info, const void* pixels, int32 rowBytes) {
    auto* state = instance != nullptr ? static_cast<tWriteState*>(instance->moduleData) : nullptr;
    if (state == nullptr)
        return 0;
    if (state->written >= state->announced)
        return DravoFail(kModule, "more frames than were announced", state->written);
    try {
        const int32 index = state->written++;
        return SHPWSetFrame(state->list, info, pixels, rowBytes, index) ? 1 : 0;
    } catch (const std::bad_alloc&) {
        return DravoFail(kModule, "out of memory packing a frame");
    }
}

int32 WClose(GINSTANCE* instance) {
    if (instance == nullptr)
        return 0;
    auto* state = static_cast<tWriteState*>(instance->moduleData);
    int32 result = 0;
    try {
        if (state != nullptr) {
            state->list.resize(size_t(state->written));
            result = SHPWWriteFile(instance->stream, state->list) ? 1 : 0;
        }
    } catch (const std::bad_alloc&) {
        result = DravoFail(kModule, "out of memory writing the shapes");
    }
    delete state;
    gfree(instance);
    return result;
}

} // namespace dravo_fsh

const GMODULE kDravoFSHModule = {&dravo_fsh::About, &dravo_fsh::Is,   &dravo_fsh::Open,
                                 &dravo_fsh::Info,  &dravo_fsh::Read, &dravo_fsh::Close,
                                 &dravo_fsh::WOpen, &dravo_fsh::Write, &dravo_fsh::WClose};

GMODULEDESC* FSH_about() { return kDravoFSHModule.about(); }
int32 FSH_is(GSTREAM stream) { return kDravoFSHModule.is(stream); }
int32 FSH_open(GINSTANCE** instance, GSTREAM stream, const char* name, int32 flag) {
    return kDravoFSHModule.open(instance, stream, name, flag);
}
GINFO* FSH_info(GINSTANCE* instance, int32 frame) { return kDravoFSHModule.info(instance, frame); }
int32 FSH_read(GINSTANCE* instance, GINFO* info, void* pixels, int32 rowBytes) {
    return kDravoFSHModule.read(instance, info, pixels, rowBytes);
}
int32 FSH_close(GINSTANCE* instance) { return kDravoFSHModule.close(instance); }
int32 FSH_wopen(GINSTANCE** instance, GSTREAM stream, const char* name, int32 frames) {
    return kDravoFSHModule.wopen(instance, stream, name, frames);
}
int32 FSH_write(GINSTANCE* instance, const GINFO* info, const void* pixels, int32 rowBytes) {
    return kDravoFSHModule.write(instance, info, pixels, rowBytes);
}
int32 FSH_wclose(GINSTANCE* instance) { return kDravoFSHModule.wclose(instance); }
