#include "framework/core/kw_allocator_service_stl_allocator.h"
#include "framework/core/kw_framework_interface.h"
#include "ground/auto_ref_count.h"

std::atomic<cIKWAllocatorService*> cKWAllocatorServiceLookup::sService{nullptr};

cIKWAllocatorService* cKWAllocatorServiceLookup::Get() {
    cIKWAllocatorService* service = sService.load();
    if (service)
        return service;
    cIKWFrameWork* fw = JNGetFramework();
    if (fw == nullptr)
        return nullptr;
    cJNAutoRefCount<cIKWAllocatorService> found;
    if (!fw->GetSystemService(kKWAllocatorServiceID, kIKWAllocatorServiceIID, found.AsPPVoidParam()))
        return nullptr;
    service = found.get();
    sService.store(service);
    // `found` drops the query's reference: the framework's registration keeps the service alive.
    return service;
}

void cKWAllocatorServiceLookup::Forget(cIKWAllocatorService* service) {
    cIKWAllocatorService* expected = service;
    sService.compare_exchange_strong(expected, nullptr);
}
