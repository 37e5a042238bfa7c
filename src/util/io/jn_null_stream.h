// The null streams, the framework's default standard streams: the output stream swallows every
// write and succeeds; the input stream yields nothing, fails every read and stays in error.
#pragma once

#include "util/io/jn_istream.h"
#include "util/io/jn_ostream.h"

class cJNNullOStream : public cJNOStream {
public:
    cJNNullOStream() : cJNOStream(false) {}

    bool Flush() override { return true; }
    bool SetVoid(const void* data, uint32 count) override { return true; }
    bool GetError() const override { return false; }
};

class cJNNullIStream : public cJNIStream {
public:
    cJNNullIStream() : cJNIStream(false) {}

    // Both fail without touching the caller's memory and leave the stream in error.
    bool Skip(uint32 count) override;
    bool GetVoid(void* data, uint32 count) override;
    uint32 GetAvailable() const override { return 0; }
};
