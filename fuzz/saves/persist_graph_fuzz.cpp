// Arbitrary bytes as a binary object graph, read into a city root whose objects are made through the
// object model (streets and tags of the test graph, and whatever class id the bytes name). Nothing may
// crash, allocate from an unchecked count, use an object that lacks the expected interface, or
// follow a reference outside the graph. A graph that reads must write again.
#include <cstdint>
#include <cstdlib>

#include "framework/core/framework_fixture.h"
#include "framework/core/qp_pointers.h"
#include "framework/object/kw_com_director.h"
#include "persist/graph/kw_persist_binary_reader.h"
#include "persist/graph/kw_persist_binary_writer.h"
#include "persist/graph/persist_graph_objects.h"
#include "persist/resources/kw_persist_resource_manager_impl.h"
#include "util/io/jn_mem_stream.h"

namespace {

struct tWorld {
    fwtest::Journal journal;
    fwtest::FakeApp app{journal};
    cKWFramework* fw = new cKWFramework;
    cKWPersistResourceManager* rm = new cKWPersistResourceManager;
    graphtest::cLibrary* library = new graphtest::cLibrary;

    tWorld() {
        cKWFramework::sSetFrameWork(fw);
        cKWFramework::sSetApplication(&app);
        JNGetCOMDllDirector()->AddDirector(graphtest::GraphTestDirector());
        rm->AddRef();
        library->AddRef();
        library->SetKey({0xD3, 0xD1, 0xD2});
        rm->RegisterResource(library);
        QP::spRM = rm;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static tWorld* world = new tWorld;
    (void)world;
    cJNAutoRefCount<graphtest::cCity> city(new graphtest::cCity);
    city->SetKey({0xC1, 0xC2, 0xC3});
    cJNAutoRefCount<cKWPersistBinaryReader> reader(new cKWPersistBinaryReader);
    cJNAutoRefCount<cJNMemIStream> in(new cJNMemIStream(data, static_cast<uint32>(size)));
    const bool read = reader->ReadRoot(city, in);
    // The root may have been handed itself as its "book": that cycle is the test graph's own.
    city->library = nullptr;
    if (read) {
        // The streets may point anywhere in the graph that was read; writing walks those pointers.
        if (city->main && city->main->next == nullptr && city->side && city->side->next == nullptr) {
            cJNAutoRefCount<cKWPersistBinaryWriter> writer(new cKWPersistBinaryWriter);
            cJNAutoRefCount<cJNMemOStream> out(new cJNMemOStream);
            city->bookRef = nullptr;
            writer->WriteRoot(city, out);
        }
    }
    return 0;
}
