// cJNStringResourceFactory: the resource factory of text strings (type 0x2026960B). Their record
// holds exactly one string field: a u32 header (low 24 bits the length, high byte 0x00 for 8-bit
// text, 0x10 for UTF-16) and the text without a terminator, little-endian.
#pragma once

#include "persist/resources/kw_persist_resource_factory_base.h"

// The factory's class id in the resource manager's director.
inline constexpr uint32 kJNStringResourceFactoryClassID = 0x00436EB4;

class cJNStringResourceFactory : public cKWPersistResourceFactory {
public:
    using cKWPersistResourceFactory::CreateInstance;

    // For the string type, a new empty string resource as the asked interface; false for any other
    // type, making nothing.
    bool CreateInstance(uint32 type, uint32 iid, void** out) override;
    // False unless the resource is of the string type and answers the string interface. The text is
    // read whole or not at all: a field whose stored length runs past the record, exceeds the
    // longest allowed string or does not convert fails, and the resource keeps its previous text.
    bool SerialRead(cIKWPersistResource& resource, cIKWPersistDBSerialRecord& record) override;
    // The same checks, then writes the text as one string field.
    bool SerialWrite(cIKWPersistResource& resource, cIKWPersistDBSerialRecord& record) override;
};
