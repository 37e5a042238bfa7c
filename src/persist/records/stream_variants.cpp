#include "persist/records/stream_variants.h"

#include <atomic>

#include "persist/savegame/vx9_db_segment_interfaces.h"
#include "util/io/kw_stream.h"

namespace {

// The stream's saved-city face with a reference for the caller, or null.
template <typename tFace, typename tStream> tFace* SavedCityFace(tStream& stream, uint32 iid) {
    void* face = nullptr;
    if (!stream.QueryInterface(iid, &face))
        return nullptr;
    return static_cast<tFace*>(face);
}

bool SavedCityWrite(cIKWOStream& stream, const cIKWVariant& value) {
    cIVX9DBSegmentOStream* out = SavedCityFace<cIVX9DBSegmentOStream>(stream, kIVX9DBSegmentOStreamIID);
    if (!out)
        return false;
    const bool ok = out->WriteVariant(value);
    out->Release();
    return ok;
}

bool SavedCityRead(cIKWIStream& stream, cIKWVariant& value) {
    cIVX9DBSegmentIStream* in = SavedCityFace<cIVX9DBSegmentIStream>(stream, kIVX9DBSegmentIStreamIID);
    if (!in)
        return false;
    const bool ok = in->ReadVariant(value);
    in->Release();
    return ok;
}

cIKWPersistDBSegment* SavedCitySegment(cIKWOStream& stream) {
    cIVX9DBSegmentOStream* out = SavedCityFace<cIVX9DBSegmentOStream>(stream, kIVX9DBSegmentOStreamIID);
    if (!out)
        return nullptr;
    cIVX9DBSegment* segment = out->GetSegment();
    out->Release();
    return segment ? segment->AsIKWPersistDBSegment() : nullptr;
}

constexpr tVX9StreamVariantOps kSavedCityOps{&SavedCityWrite, &SavedCityRead, &SavedCitySegment};
std::atomic<const tVX9StreamVariantOps*> gOps{&kSavedCityOps};

template <typename tStream> bool IsSavedCityStream(tStream& stream, uint32 iid) {
    cIKWUnknown* face = SavedCityFace<cIKWUnknown>(stream, iid);
    if (!face)
        return false;
    face->Release();
    return true;
}

} // namespace

void VX9SetStreamVariantOps(const tVX9StreamVariantOps* ops) {
    gOps.store(ops ? ops : &kSavedCityOps);
}

bool VX9StreamCarriesVariants(cIKWOStream& stream) {
    return IsSavedCityStream(stream, kIVX9DBSegmentOStreamIID);
}

bool VX9StreamCarriesVariants(cIKWIStream& stream) {
    return IsSavedCityStream(stream, kIVX9DBSegmentIStreamIID);
}

bool VX9WriteStreamVariant(cIKWOStream& stream, const cIKWVariant& value) {
    const tVX9StreamVariantOps* ops = gOps.load();
    return VX9StreamCarriesVariants(stream) && ops->writeVariant && ops->writeVariant(stream, value);
}

bool VX9ReadStreamVariant(cIKWIStream& stream, cIKWVariant& value) {
    const tVX9StreamVariantOps* ops = gOps.load();
    return VX9StreamCarriesVariants(stream) && ops->readVariant && ops->readVariant(stream, value);
}

cIKWPersistDBSegment* VX9StreamSegment(cIKWOStream& stream) {
    const tVX9StreamVariantOps* ops = gOps.load();
    return ops->segmentOf && IsSavedCityStream(stream, kIVX9DBSegmentOStreamIID) ? ops->segmentOf(stream)
                                                                                 : nullptr;
}
