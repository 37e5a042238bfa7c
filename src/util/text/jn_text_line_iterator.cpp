#include "util/text/jn_text_line_iterator.h"

bool cJNTextLineIterator::GetNextLine(cIKWString& line) {
    const uint32 length = mText.Strlen();
    if (mPosition >= length)
        return false;
    const char* data = mText.Data();
    uint32 end = mPosition;
    while (end < length && data[end] != '\r' && data[end] != '\n')
        ++end;
    if (end < length) {
        const char first = data[end++];
        if (end < length && (data[end] == '\r' || data[end] == '\n') && data[end] != first)
            ++end;
    }
    line.FromChar(data + mPosition, end - mPosition);
    mPosition = end;
    return true;
}
