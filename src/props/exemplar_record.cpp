#include "props/exemplar_record.h"

#include <cstring>
#include <vector>

#include "framework/core/qp_pointers.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "persist/records/kw_persist_db_serial_record.h"
#include "persist/resources/kw_persist_resource.h"
#include "props/exemplar_binary_form.h"
#include "props/exemplar_resource.h"
#include "props/exemplar_text_form.h"
#include "props/vx_res_exemplar_interfaces.h"

namespace {

// The keys of the records being read on this thread, outermost first. Factories read under their
// own lock, and a record's parents are read on the same thread, inside the child's read.
std::vector<cKWPersistResourceKey>& ReadingChain() {
    thread_local std::vector<cKWPersistResourceKey> chain;
    return chain;
}

bool MayFetch(const cKWPersistResourceKey& key) {
    // The chain holds the record asking and its ancestors read so far: a record may have
    // kMaxAncestry ancestors, as many as a chain made in memory.
    const auto& chain = ReadingChain();
    if (chain.size() > cVXExemplarResource::kMaxAncestry)
        return false;
    for (const cKWPersistResourceKey& k : chain)
        if (k == key)
            return false;
    return QP::spRM != nullptr;
}

} // namespace

cVXExemplarReadGuard::cVXExemplarReadGuard(const cKWPersistResourceKey& key) {
    ReadingChain().push_back(key);
}

cVXExemplarReadGuard::~cVXExemplarReadGuard() {
    ReadingChain().pop_back();
}

bool VXFetchParentCohort(const cKWPersistResourceKey& key, cIVXResExemplarCohort** out) {
    *out = nullptr;
    return MayFetch(key) &&
           QP::spRM->GetResource(key, kIVXResExemplarCohortIID, reinterpret_cast<void**>(out), 0, nullptr) &&
           *out;
}

bool VXFetchReferencedResource(const cKWPersistResourceKey& key, void** out) {
    *out = nullptr;
    return MayFetch(key) && QP::spRM->GetResource(key, kIKWPersistResourceIID, out, 0, nullptr) && *out;
}

bool VXReadExemplarRecord(cVXExemplarResource& resource, cIKWPersistDBSerialRecord& record) {
    char signature[8];
    if (!record.GetFieldVoid(signature, sizeof signature))
        return false;
    const char lead = resource.IsCohort() ? 'C' : 'E';
    if (signature[0] != lead || std::memcmp(signature + 1, "QZ", 2) != 0)
        return false;
    cVXExemplarReadGuard guard(resource.GetKey());
    if (signature[3] == 'B')
        return VXReadExemplarBinaryBody(resource, record);
    if (signature[3] == 'T') {
        char lineEnd[2];
        return record.GetFieldVoid(lineEnd, sizeof lineEnd) && VXReadExemplarTextBody(resource, record);
    }
    return false;
}

bool VXWriteExemplarBinary(cIVXResExemplar& exemplar, cIKWPersistDBSerialRecord& record) {
    auto* resource = dynamic_cast<cVXExemplarResource*>(exemplar.AsIVXPropertyHolder());
    return resource && VXWriteExemplarBinaryRecord(*resource, record);
}
