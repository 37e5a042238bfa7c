// The region view's thumbnail of a city, as the city asks for it when it is saved: rendered from
// the city, or the default picture for the city's size, written as the records (0x8A2482B9,
// 0x4A2482BB, 0 and 2) and (0x2026960B, 0x4A2482BB, 1 and 3) of the saved city. The region view
// installs its writers here; until it does, both answer false and write nothing.
#pragma once

class cIKWPersistDBSegment;

struct VX9RegionViewThumbnailWriters {
    bool (*render)(cIKWPersistDBSegment* segment) = nullptr;
    bool (*writeDefault)(cIKWPersistDBSegment* segment) = nullptr;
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
