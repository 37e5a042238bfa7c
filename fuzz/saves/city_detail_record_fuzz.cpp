// Arbitrary bytes as the city detail manager's stored record. A record that reads must write back
// the eight bytes it was read from; one that does not read leaves the setting unset.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ground/auto_ref_count.h"
#include "render/detail/vx9_city_detail_manager.h"
#include "util/io/jn_mem_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cJNAutoRefCount<cVX9CityDetailManager> manager(new cVX9CityDetailManager);
    cJNMemIStream in(data, static_cast<uint32>(size));
    if (!manager->Read(in)) {
        if (manager->GetDetailSetting() != kVX9DetailSettingUnset)
            std::abort();
        return 0;
    }
    cJNMemOStream out;
    if (!manager->Write(out) || out.GetSize() != 8 || size < 8 || std::memcmp(out.GetData(), data, 8) != 0)
        std::abort();
    return 0;
}
