// The faces of a saved city: the city segment, the typed record streams it hands out and the object
// serializer that writes and reads the city's objects by class id.
//
// A saved city is a packed database file. Components write their own records through the segment's
// output streams; any object reference written there registers the object with the serializer,
// which writes every registered object once into the record of its class when the save is
// committed. On load the serializer recreates each object through the object model by its class id
// and fills it from its class record, so that every reference read resolves to the same live object.
#pragma once

#include "persist/interfaces/kw_persist_resource_key.h"
#include "util/io/kw_stream.h"

class cIKWPersistDBSegment;
class cIKWPersistDBSerialRecord;
class cIVX9COMSerializer;
class cIVX9DBSegmentIStream;
class cIVX9DBSegmentOStream;

inline constexpr uint32 kIVX9DBSegmentIID = 0x499899DA;
inline constexpr uint32 kIVX9DBSegmentIStreamIID = 0x4999A8F5;
inline constexpr uint32 kIVX9DBSegmentOStreamIID = 0x6999A8FB;
inline constexpr uint32 kIVX9COMSerializerIID = 0x699899EA;

// Progress of the object pass, sent at every even whole percentage passed; data 1 is the percentage.
inline constexpr uint32 kVX9MsgSaveLoadProgress = 0xC9E30725;

class cIVX9DBSegment : public cIKWUnknown {
public:
    // The persist-segment face, without an added reference.
    virtual cIKWPersistDBSegment* AsIKWPersistDBSegment() = 0;
    // The owned serializer, without an added reference; null once the segment was shut down.
    virtual cIVX9COMSerializer* GetCOMSerializer() = 0;
    // On success *out is an open stream holding one reference for the caller; on failure null.
    virtual bool OpenIStream(const cKWPersistResourceKey& key, cIVX9DBSegmentIStream** out) = 0;
    virtual bool CloseIStream(cIVX9DBSegmentIStream* stream) = 0;
    virtual bool LoadClassObjects() = 0;
    // fromStart: write from offset 0, else append after the record's last byte.
    virtual bool OpenOStream(const cKWPersistResourceKey& key, cIVX9DBSegmentOStream** out, bool fromStart) = 0;
    // Commits the record to the file.
    virtual bool CloseOStream(cIVX9DBSegmentOStream* stream) = 0;
    virtual bool SaveClassObjects() = 0;
    virtual uint32 GetLastError() = 0;
    virtual float GetPercentageCompletion() = 0;
    virtual void SetPercentageCompletion(float percentage) = 0;

protected:
    ~cIVX9DBSegment() = default;
};

// Every typed value is a field of the serial record underneath. Once an operation fails the stream
// stays in error (GetError) and every later operation fails without touching the record, until the
// stream is opened again.
class cIVX9DBSegmentIStream : public cIKWIStream {
public:
    virtual bool Open(cIVX9DBSegment* segment, const cKWPersistResourceKey& key) = 0;
    virtual bool Close() = 0;
    virtual bool IsOpen() const = 0;
    // Without an added reference.
    virtual cIKWPersistDBSerialRecord* GetRecord() = 0;
    virtual cIVX9DBSegment* GetSegment() = 0;
    // Reads an object reference and resolves it through the segment's serializer. On success *out is
    // the object with one reference for the caller, or null for a null reference.
    virtual bool ReadKWSerializable(cIKWSerializable** out, bool loadNow) = 0;
    virtual bool ReadResKey(cKWPersistResourceKey& key) = 0;
    virtual bool ReadVariant(cIKWVariant& value) = 0;

protected:
    ~cIVX9DBSegmentIStream() = default;
};

class cIVX9DBSegmentOStream : public cIKWOStream {
public:
    virtual bool Open(cIVX9DBSegment* segment, const cKWPersistResourceKey& key, bool fromStart) = 0;
    virtual bool Close() = 0;
    virtual bool IsOpen() const = 0;
    virtual cIKWPersistDBSerialRecord* GetRecord() = 0;
    virtual cIVX9DBSegment* GetSegment() = 0;
    // Writes a reference to the object (null allowed) and registers it for the save.
    virtual bool WriteKWSerializable(cIKWSerializable* object) = 0;
    // Writes the reference of an object this save registered already, found by the address it was
    // registered under, without asking the object anything. False, with nothing written, when
    // the address is not registered or the stream cannot write references this way; `written`
    // then is untouched. Otherwise `written` tells whether the reference was written.
    virtual bool WriteKnownSerializable(const void* object, bool& written) = 0;
    virtual bool WriteResKey(const cKWPersistResourceKey& key) = 0;
    virtual bool WriteVariant(const cIKWVariant& value) = 0;

protected:
    ~cIVX9DBSegmentOStream() = default;
};

// Serializer modes.
inline constexpr int32 kVX9SerializerClosed = 0;
inline constexpr int32 kVX9SerializerLoad = 1;
inline constexpr int32 kVX9SerializerSave = 2;

class cIVX9COMSerializer : public cIKWUnknown {
public:
    virtual bool Open(cIVX9DBSegment* segment, int32 mode) = 0;
    // In save mode runs a save that has not completed and returns its result; then empties
    // everything (releasing every object the serializer holds).
    virtual bool Close() = 0;
    virtual int32 GetMode() = 0;
    virtual bool LoadClassObjects() = 0;
    virtual bool SaveClassObjects() = 0;
    virtual bool WriteKWSerializable(cIKWOStream& stream, cIKWSerializable* object) = 0;
    // As WriteKWSerializable for an object registered under `object` in this save: false, with
    // nothing written, when none is; else the reference is written and `written` tells success.
    virtual bool WriteKnownSerializable(cIKWOStream& stream, const void* object, bool& written) = 0;
    virtual bool ReadKWSerializable(cIKWIStream& stream, cIKWSerializable** out, bool loadNow) = 0;

protected:
    ~cIVX9COMSerializer() = default;
};
