#include "util/io/jn_null_stream.h"

bool cJNNullIStream::Skip(uint32 count) {
    SetError();
    return false;
}

bool cJNNullIStream::GetVoid(void* data, uint32 count) {
    SetError();
    return false;
}
