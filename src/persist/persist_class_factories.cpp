#include "persist/persist_class_factories.h"

#include "persist/jn_string_resource_factory.h"
#include "persist/kw_db_segment_directory_files.h"
#include "persist/kw_persist_resource_key_list_impl.h"
#include "persist/kw_persist_resource_manager_impl.h"
#include "persist/multi_packed_file_segment.h"
#include "persist/packed_file_segment.h"
#include "persist/record_as_file.h"
#include "persist/vx_res_key_table.h"

cIKWUnknown* CreateKWPersistResourceManager() {
    return static_cast<cIKWPersistResourceManager*>(new cKWPersistResourceManager);
}

cIKWUnknown* CreateKWPersistResourceKeyList() {
    return static_cast<cIKWPersistResourceKeyList*>(new cKWPersistResourceKeyList);
}

cIKWUnknown* CreateJNStringResourceFactory() {
    return static_cast<cIKWPersistResourceFactory*>(new cJNStringResourceFactory);
}

cIKWUnknown* CreateKWDBSegmentPackedFile() {
    return static_cast<cIKWPersistDBSegment*>(new cKWDBSegmentPackedFile);
}

cIKWUnknown* CreateKWDBSegmentDirectoryFiles() {
    return static_cast<cIKWPersistDBSegment*>(new cKWDBSegmentDirectoryFiles);
}

cIKWUnknown* CreateKWPersistDBSegmentMultiPackedFiles() {
    return static_cast<cIKWPersistDBSegment*>(new cKWPersistDBSegmentMultiPackedFiles);
}

cIKWUnknown* CreateKWDBSerialRecordAsIKWFile() {
    return static_cast<cIKWDBSerialRecordAsIKWFile*>(new cKWDBSerialRecordAsIKWFile);
}

cIKWUnknown* CreateVXResKeyTable() {
    return static_cast<cIVXResKeyTable*>(cVXResKeyTable::Create());
}
