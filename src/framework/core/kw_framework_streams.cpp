// The framework's standard streams: null streams until someone installs real ones.
#include "framework/core/kw_framework.h"
#include "util/io/jn_null_stream.h"

namespace {

constexpr int32 kStdOutIndex = 0;
constexpr int32 kStdErrIndex = 1;
constexpr int32 kStdInIndex = 2;

} // namespace

cIKWOStream* cKWFramework::StdOut() {
    cJNLock lock(mCS);
    if (!mpStdOut[kStdOutIndex]) {
        mpStdOut[kStdOutIndex] = new cJNNullOStream;
        mpStdOut[kStdOutIndex]->AddRef();
    }
    return mpStdOut[kStdOutIndex];
}

cIKWOStream* cKWFramework::StdErr() {
    cJNLock lock(mCS);
    if (!mpStdOut[kStdErrIndex]) {
        mpStdOut[kStdErrIndex] = new cJNNullOStream;
        mpStdOut[kStdErrIndex]->AddRef();
    }
    return mpStdOut[kStdErrIndex];
}

cIKWIStream* cKWFramework::StdIn() {
    cJNLock lock(mCS);
    if (!mpStdIn) {
        mpStdIn = new cJNNullIStream;
        mpStdIn->AddRef();
    }
    return mpStdIn;
}

bool cKWFramework::GetStream(int32 index, uint32 iid, void** out) {
    if (!out)
        return false;
    switch (index) {
    case kStdOutIndex:
        return StdOut()->QueryInterface(iid, out);
    case kStdErrIndex:
        return StdErr()->QueryInterface(iid, out);
    case kStdInIndex:
        return StdIn()->QueryInterface(iid, out);
    default:
        return false;
    }
}

bool cKWFramework::SetStream(int32 index, cIKWUnknown* obj) {
    if (index < kStdOutIndex || index > kStdInIndex)
        return false;
    // Ask for the new face before taking the lock, and release the old stream after it.
    void* face = nullptr;
    if (obj && !obj->QueryInterface(index == kStdInIndex ? kIKWIStreamIID : kIKWOStreamIID, &face))
        face = nullptr;
    cIKWUnknown* old = nullptr;
    {
        cJNLock lock(mCS);
        if (index == kStdInIndex) {
            old = mpStdIn;
            mpStdIn = static_cast<cIKWIStream*>(face);
        } else {
            old = mpStdOut[index];
            mpStdOut[index] = static_cast<cIKWOStream*>(face);
        }
    }
    if (old)
        old->Release();
    return true;
}

void cKWFramework::ReleaseStandardStreams() {
    for (cIKWOStream*& stream : mpStdOut) {
        if (stream)
            stream->Release();
        stream = nullptr;
    }
    if (mpStdIn)
        mpStdIn->Release();
    mpStdIn = nullptr;
}
