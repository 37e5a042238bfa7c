// The binary record form of exemplars and cohorts: signature "EQZB1###" or "CQZB1###", the parent's
// key (type, group, instance; zeros for none), the number of own properties, then per own property
// in ascending id order its id, a kind byte (1: resource-key property followed by its key, 0: value
// property followed by the record's variant field).
#pragma once

class cIKWPersistDBSerialRecord;
class cVXExemplarResource;

// Reads what follows the eight signature bytes. Counts are checked against what the record holds
// before anything is reserved.
bool VXReadExemplarBinaryBody(cVXExemplarResource& resource, cIKWPersistDBSerialRecord& record);
// The whole record, signature included. Stops at the first field that cannot be written (a value
// without a stored form) and returns false.
bool VXWriteExemplarBinaryRecord(cVXExemplarResource& resource, cIKWPersistDBSerialRecord& record);
