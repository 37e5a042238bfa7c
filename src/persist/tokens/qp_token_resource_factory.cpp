#include "persist/tokens/qp_token_resource_factory.h"

#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "ground/auto_ref_count.h"
#include "persist/records/kw_persist_db_serial_record.h"
#include "persist/resources/kw_persist_resource.h"
#include "persist/tokens/qp_token_record.h"

bool cQPTokenResourceFactory::CreateInstance(uint32 type, uint32 iid, void** out) {
    cIKWCOM* com = KWCOM();
    return com != nullptr && out != nullptr && com->GetClassObject(type, iid, out);
}

uint32 cQPTokenResourceFactory::ReadCookie(cIKWPersistDBSerialRecord& record) {
    uint32 cookie = 0;
    return record.GetFieldUint32(cookie) ? cookie : 0;
}

bool cQPTokenResourceFactory::SerialRead(cIKWPersistResource& resource, cIKWPersistDBSerialRecord& record) {
    cJNAutoRefCount<cIKWPersistTokenResource> tokens;
    if (!resource.QueryInterface(kIKWPersistTokenResourceIID, tokens.AsPPVoidParam()))
        return false;
    const uint32 cookie = ReadCookie(record);
    if (cookie == 0)
        return true;
    cJNAutoRefCount<cQPTokenRecord> tokenRecord(new cQPTokenRecord);
    return tokenRecord->InitRead(record, cookie) && tokens->ReadFromTokenRecord(*tokenRecord);
}

bool cQPTokenResourceFactory::SerialWrite(cIKWPersistResource& resource, cIKWPersistDBSerialRecord& record) {
    cJNAutoRefCount<cIKWPersistTokenResource> tokens;
    if (!resource.QueryInterface(kIKWPersistTokenResourceIID, tokens.AsPPVoidParam()))
        return false;
    cJNAutoRefCount<cQPTokenRecord> tokenRecord(new cQPTokenRecord);
    const bool bound = tokens->UsesTextTokenFormat() ? tokenRecord->InitWriteText(record)
                                                     : tokenRecord->InitWriteBinary(record);
    bool ok = bound && tokens->WriteToTokenRecord(*tokenRecord);
    // The record is written as the token record shuts down, whatever the resource answered; the
    // result says whether both the filling and the write succeeded.
    const bool written = tokenRecord->Shutdown();
    return ok && written;
}
