// The factory functions through which the object model makes this subsystem's creatable classes.
// Each returns a new object whose reference count is still 0.
#pragma once

class cIKWUnknown;

cIKWUnknown* CreateKWPersistResourceManager();
cIKWUnknown* CreateKWPersistResourceKeyList();
cIKWUnknown* CreateJNStringResourceFactory();
cIKWUnknown* CreateKWDBSegmentPackedFile();
cIKWUnknown* CreateKWDBSegmentDirectoryFiles();
cIKWUnknown* CreateKWPersistDBSegmentMultiPackedFiles();
// An adapter holding no record yet; SetDBSerialRecord gives it one.
cIKWUnknown* CreateKWDBSerialRecordAsIKWFile();
cIKWUnknown* CreateVXResKeyTable();
