#include "persist/stream_variants.h"

#include <atomic>

#include "util/io/kw_stream.h"

namespace {

std::atomic<const tVX9StreamVariantOps*> gOps{nullptr};

template <typename tStream> bool IsSavedCityStream(tStream& stream, uint32 iid) {
    void* face = nullptr;
    if (!stream.QueryInterface(iid, &face))
        return false;
    // Every face of an object begins with its cIKWUnknown part.
    static_cast<cIKWUnknown*>(face)->Release();
    return true;
}

} // namespace

void VX9SetStreamVariantOps(const tVX9StreamVariantOps* ops) {
    gOps.store(ops);
}

bool VX9StreamCarriesVariants(cIKWOStream& stream) {
    const tVX9StreamVariantOps* ops = gOps.load();
    return ops && ops->writeVariant && IsSavedCityStream(stream, kIVX9DBSegmentOStreamIID);
}

bool VX9StreamCarriesVariants(cIKWIStream& stream) {
    const tVX9StreamVariantOps* ops = gOps.load();
    return ops && ops->readVariant && IsSavedCityStream(stream, kIVX9DBSegmentIStreamIID);
}

bool VX9WriteStreamVariant(cIKWOStream& stream, const cIKWVariant& value) {
    return VX9StreamCarriesVariants(stream) && gOps.load()->writeVariant(stream, value);
}

bool VX9ReadStreamVariant(cIKWIStream& stream, cIKWVariant& value) {
    return VX9StreamCarriesVariants(stream) && gOps.load()->readVariant(stream, value);
}

cIKWPersistDBSegment* VX9StreamSegment(cIKWOStream& stream) {
    const tVX9StreamVariantOps* ops = gOps.load();
    if (!ops || !ops->segmentOf || !IsSavedCityStream(stream, kIVX9DBSegmentOStreamIID))
        return nullptr;
    return ops->segmentOf(stream);
}
