// The region view's thumbnail of a city, as the city asks for it when it is saved: rendered from
// the city, or the default picture for the city's size, written as the records (0x8A2482B9,
// 0x4A2482BB, 0 and 2) and (0x2026960B, 0x4A2482BB, 1 and 3) of the saved city; and read back from
// a saved city's file for the progress screen. The region view installs its writers and its reader
// here; until it does, they answer false, write nothing and read nothing.
#pragma once

class cIKWBuffer;
class cIKWPersistDBSegment;

struct VX9RegionViewThumbnailWriters {
    bool (*render)(cIKWPersistDBSegment* segment) = nullptr;
    bool (*writeDefault)(cIKWPersistDBSegment* segment) = nullptr;
    // Reads the thumbnails of the saved city at `path` (each out pointer may be null and is skipped;
    // each buffer comes with one reference for the caller).
    bool (*read)(const char* path, cIKWBuffer** picture, cIKWBuffer** alpha, cIKWBuffer** picture2,
                 cIKWBuffer** alpha2) = nullptr;
};

inline VX9RegionViewThumbnailWriters& VX9GetRegionViewThumbnailWriters() {
    static VX9RegionViewThumbnailWriters writers;
    return writers;
}

// Renders the city's thumbnail and writes its records into the segment; false when it could not.
inline bool VX9WriteCityRegionViewThumbnail(cIKWPersistDBSegment* segment) {
    auto* render = VX9GetRegionViewThumbnailWriters().render;
    return render && render(segment);
}

// Writes the default thumbnail for the city's size; false when it could not.
inline bool VX9WriteDefaultCityRegionViewThumbnail(cIKWPersistDBSegment* segment) {
    auto* write = VX9GetRegionViewThumbnailWriters().writeDefault;
    return write && write(segment);
}

// The region-view thumbnails of the city saved at `path`; false (nothing given) when they cannot be
// read.
inline bool VX9ReadCityRegionViewThumbnails(const char* path, cIKWBuffer** picture, cIKWBuffer** alpha,
                                            cIKWBuffer** picture2, cIKWBuffer** alpha2) {
    auto* read = VX9GetRegionViewThumbnailWriters().read;
    return read && read(path, picture, alpha, picture2, alpha2);
}
