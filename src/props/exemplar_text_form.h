// The text record form of exemplars and cohorts, readable and editable by hand:
//
//     EQZT1###                                   (CQZT1### for a cohort)
//     ParentCohort=Key:{0x<group>,0x<instance>,0x<type>}
//     PropCount=0x<number of own properties>
//     0x<id>:{"<readable name>"}=<Type>:<count>:{<elements>}
//
// Lines end with CR LF; the reader accepts LF alone and skips blank lines. A count of 0 is a scalar,
// any other count an array of that many elements; empty braces are an empty array. Every value type
// with a stored form has a text form that reads back to the same value: floats are written as the
// shortest text that reads back to the same bits, texts are quoted with backslash escapes (\\ \"
// and \xHH for control bytes; any other backslash reads as written, as in other tools' raw texts),
// resource-key properties are written as Key:0:{group,instance,type}, an empty value as Empty:0:{}
// and a raw byte block as Void:<count>:{bytes}. A value without a stored form (objects, pointers)
// makes the whole write fail.
#pragma once

#include "props/exemplar_record.h"

class cIKWPersistDBSerialRecord;
class cVXExemplarResource;

// Reads what follows the signature line.
bool VXReadExemplarTextBody(cVXExemplarResource& resource, cIKWPersistDBSerialRecord& record);
// The whole record. Nothing is written when a property has no text form. `names` may be null: every
// name is then "unknown".
bool VXWriteExemplarTextRecord(cVXExemplarResource& resource, cIKWPersistDBSerialRecord& record,
                               tVXPropertyNameLookup names, void* context);
