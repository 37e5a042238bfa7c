// Arbitrary bytes as a token record, in both forms: the bytes as they are (their first word chooses
// the form), and the bytes after the text cookie and after the binary cookie. Nothing may crash,
// read outside the record, loop without end or allocate from an unchecked count.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "ground/auto_ref_count.h"
#include "persist/ram_record.h"
#include "persist/tokens/qp_token_record.h"

namespace {

void ReadAs(const std::vector<uint8>& bytes) {
    cJNAutoRefCount<cRamRecord> record(new cRamRecord(bytes));
    cJNAutoRefCount<cQPTokenRecord> tokens(new cQPTokenRecord);
    const bool ok = tokens->InitRead(*record);
    // A failed read leaves the token record empty; a good one holds at most one token per 8 bytes.
    if (!ok && tokens->TokenCount() != 0)
        std::abort();
    if (ok && tokens->TokenCount() > bytes.size() / 8 + 1)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8> bytes(data, data + size);
    ReadAs(bytes);
    for (const char* cookie : {"1TKT", "1BKT"}) {
        std::vector<uint8> withCookie(cookie, cookie + 4);
        withCookie.insert(withCookie.end(), data, data + size);
        ReadAs(withCookie);
    }
    return 0;
}
