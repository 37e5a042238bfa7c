#include "persist/vx9_register_persist_classes.h"

#include "framework/object/game_class_ids.h"
#include "framework/object/game_directors.h"
#include "persist/graph/kw_persist_ascii_writer.h"
#include "persist/graph/kw_persist_binary_reader.h"
#include "persist/graph/kw_persist_binary_writer.h"
#include "persist/graph/kw_persist_surveyor_writer.h"
#include "persist/resources/jn_string_resource_factory.h"
#include "persist/resources/kw_persist_binary_resource_factory.h"
#include "persist/packed/kw_db_segment_directory_files.h"
#include "persist/resources/kw_persist_resource_key_list_impl.h"
#include "persist/resources/kw_persist_resource_manager_impl.h"
#include "persist/packed/multi_packed_file_segment.h"
#include "persist/packed/packed_file_segment.h"
#include "persist/records/record_as_file.h"
#include "persist/tokens/qp_token_resource_factory.h"
#include "persist/resources/vx_res_key_table.h"

namespace {

// The object model's factory for a class: a new object, its reference count still 0, seen through
// its main interface (the classes derive from cIKWUnknown more than once).
template <typename tFace, typename tClass> cIKWUnknown* Make() {
    return static_cast<tFace*>(new tClass);
}

} // namespace

bool VX9RegisterPersistClasses() {
    cJNCOMDllDirector* resMan = GetKWResManCOMDirector();
    const struct {
        cJNCOMDllDirector* director;
        uint32 clsid;
        cJNCOMDllDirector::tPlainFactory make;
    } classes[] = {
        {resMan, kKWPersistResourceManagerCLSID,
         &Make<cIKWPersistResourceManager, cKWPersistResourceManager>},
        {resMan, kKWPersistResourceKeyListCLSID,
         &Make<cIKWPersistResourceKeyList, cKWPersistResourceKeyList>},
        {resMan, kJNStringResourceFactoryCLSID, &Make<cIKWPersistResourceFactory, cJNStringResourceFactory>},
        {resMan, kKWPersistBinaryResourceFactoryCLSID,
         &Make<cIKWPersistResourceFactory, cKWPersistBinaryResourceFactory>},
        {resMan, kQPTokenResourceFactoryCLSID, &Make<cIKWPersistResourceFactory, cQPTokenResourceFactory>},
        {resMan, kKWPersistSurveyorWriterCLSID, &Make<cIKWPersistSurveyorWriter, cKWPersistSurveyorWriter>},
        {resMan, kKWPersistBinaryWriterCLSID, &Make<cIKWPersistWriter, cKWPersistBinaryWriter>},
        {resMan, kKWPersistBinaryReaderCLSID, &Make<cIKWPersistReader, cKWPersistBinaryReader>},
        {resMan, kKWPersistASCIIWriterCLSID, &Make<cIKWPersistWriter, cKWPersistASCIIWriter>},
        {resMan, kKWDBSegmentPackedFileCLSID, &Make<cIKWPersistDBSegment, cKWDBSegmentPackedFile>},
        {resMan, kKWDBSegmentDirectoryFilesCLSID, &Make<cIKWPersistDBSegment, cKWDBSegmentDirectoryFiles>},
        {resMan, kKWPersistDBSegmentMultiPackedFilesCLSID,
         &Make<cIKWPersistDBSegment, cKWPersistDBSegmentMultiPackedFiles>},
        // The adapter is made holding no record; SetDBSerialRecord gives it one.
        {resMan, kKWDBSerialRecordAsIKWFileCLSID,
         &Make<cIKWDBSerialRecordAsIKWFile, cKWDBSerialRecordAsIKWFile>},
        {GetVX9ResourceLibCOMDirector(), kVXResKeyTableCLSID, &Make<cIVXResKeyTable, cVXResKeyTable>},
    };
    bool all = true;
    for (const auto& c : classes)
        all &= c.director->ReplaceCls(c.clsid, c.make);
    return all;
}
