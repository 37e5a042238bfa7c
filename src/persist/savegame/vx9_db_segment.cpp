#include "persist/savegame/vx9_db_segment.h"

#include <algorithm>

#include "framework/core/qp_pointers.h"
#include "framework/messages/jn_message2_standard.h"
#include "framework/messages/kw_message2.h"
#include "persist/savegame/vx9_com_serializer.h"
#include "persist/savegame/vx9_db_segment_streams.h"

cVX9DBSegment::cVX9DBSegment() {
    mSerializer = new cVX9COMSerializer;
    mSerializer->AddRef();
    SetMessageServer(QP::spMS2);
}

cVX9DBSegment::~cVX9DBSegment() {
    Close();
    ReleaseParts();
}

void cVX9DBSegment::FinalRelease() {
    Close();
    cKWDBSegmentPackedFile::FinalRelease();
}

void cVX9DBSegment::ReleaseParts() {
    if (mSerializer) {
        mSerializer->Release();
        mSerializer = nullptr;
    }
    SetMessageServer(nullptr);
}

void cVX9DBSegment::SetMessageServer(cIKWMessageServer2* server) {
    if (server)
        server->AddRef();
    if (mMessageServer)
        mMessageServer->Release();
    mMessageServer = server;
}

bool cVX9DBSegment::QueryInterface(uint32 iid, void** out) {
    if (iid == kIVX9DBSegmentIID) {
        *out = static_cast<cIVX9DBSegment*>(this);
        AddRef();
        return true;
    }
    if (iid == kIKWPersistDBSegmentIID) {
        *out = static_cast<cIKWPersistDBSegment*>(this);
        AddRef();
        return true;
    }
    return cKWDBSegmentPackedFile::QueryInterface(iid, out);
}

bool cVX9DBSegment::OpenIStream(const cKWPersistResourceKey& key, cIVX9DBSegmentIStream** out) {
    if (!out)
        return false;
    *out = nullptr;
    auto* stream = new cVX9DBSegmentIStream;
    stream->AddRef();
    bool opened = false;
    try {
        opened = stream->Open(this, key);
    } catch (...) { // out of memory
        stream->Release();
        throw;
    }
    if (!opened) {
        stream->Release();
        return false;
    }
    *out = stream;
    return true;
}

bool cVX9DBSegment::CloseIStream(cIVX9DBSegmentIStream* stream) { return stream && stream->Close(); }

bool cVX9DBSegment::OpenOStream(const cKWPersistResourceKey& key, cIVX9DBSegmentOStream** out, bool fromStart) {
    if (!out)
        return false;
    *out = nullptr;
    auto* stream = new cVX9DBSegmentOStream;
    stream->AddRef();
    bool opened = false;
    try {
        opened = stream->Open(this, key, fromStart);
    } catch (...) { // out of memory
        stream->Release();
        throw;
    }
    if (!opened) {
        stream->Release();
        return false;
    }
    *out = stream;
    return true;
}

bool cVX9DBSegment::CloseOStream(cIVX9DBSegmentOStream* stream) { return stream && stream->Close(); }

bool cVX9DBSegment::LoadClassObjects() { return mSerializer && mSerializer->LoadClassObjects(); }

bool cVX9DBSegment::SaveClassObjects() { return mSerializer && mSerializer->SaveClassObjects(); }

void cVX9DBSegment::SetPercentageCompletion(float percentage) {
    const float p = std::clamp(percentage, 0.0f, 100.0f);
    const auto newWhole = static_cast<int32>(p);
    const auto oldWhole = static_cast<int32>(mPercentage);
    if (p > mPercentage)
        mPercentage = p;
    if ((newWhole / 2) * 2 > (oldWhole / 2) * 2 && mMessageServer) {
        auto* message = new cJNMessage2Standard;
        message->AddRef();
        message->SetType(kVX9MsgSaveLoadProgress);
        message->SetData1(static_cast<uint32>(mPercentage));
        mMessageServer->MessageSend(message);
        message->Release();
    }
}

bool cVX9DBSegment::Open(bool read, bool write) {
    mPercentage = 0.0f;
    if (!mSerializer || !cKWDBSegmentPackedFile::Open(read, write))
        return false;
    if (!mSerializer->Open(this, read ? kVX9SerializerLoad : kVX9SerializerSave)) {
        Close();
        return false;
    }
    return true;
}

bool cVX9DBSegment::Close() {
    if (!IsOpen())
        return true;
    const bool saved = !mSerializer || mSerializer->SaveClassObjects();
    const bool closed = !mSerializer || mSerializer->Close();
    const bool fileClosed = cKWDBSegmentPackedFile::Close();
    return saved && closed && fileClosed;
}

void cVX9DBSegment::Abandon() {
    ReleaseParts();
    cKWDBSegmentPackedFile::Abandon();
    cKWDBSegmentPackedFile::Shutdown();
}

bool cVX9DBSegment::Shutdown() {
    Close();
    ReleaseParts();
    return cKWDBSegmentPackedFile::Shutdown();
}
