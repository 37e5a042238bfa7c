#include "util/system/time/kw_date.h"

#include "util/text/jn_string.h"

bool cKWDate::QueryInterface(uint32 iid, void** out) {
    if (iid != kIKWDateIID && iid != kIKWUnknownIID)
        return false;
    *out = static_cast<cIKWDate*>(this);
    AddRef();
    return true;
}

uint32 cKWDate::Release() {
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cKWDate::Clone(cIKWDate** out) const {
    if (out == nullptr)
        return false;
    auto* copy = new cKWDate(mDayNumber);
    copy->AddRef();
    *out = copy;
    return true;
}

bool cKWDate::Between(const cIKWDate& a, const cIKWDate& b) const {
    uint32 low = a.DayNumber();
    uint32 high = b.DayNumber();
    if (low > high) {
        const uint32 t = low;
        low = high;
        high = t;
    }
    return low <= mDayNumber && mDayNumber <= high;
}

int32 cKWDate::CompareTo(const cIKWDate& other) const {
    const uint32 n = other.DayNumber();
    if (mDayNumber < n)
        return -1;
    return mDayNumber > n ? 1 : 0;
}

void cKWDate::MaxDate(const cIKWDate& other, cIKWDate& out) const {
    out.Set(other.DayNumber() > mDayNumber ? other.DayNumber() : mDayNumber);
}

void cKWDate::MinDate(const cIKWDate& other, cIKWDate& out) const {
    out.Set(other.DayNumber() < mDayNumber ? other.DayNumber() : mDayNumber);
}

void cKWDate::Previous(uint32 weekday, cIKWDate& out) const {
    out.Set(cJNDate::Previous(weekday).DayNumber());
}

void cKWDate::DateString(cIKWString& out, uint32 languageId) const {
    cJNString text;
    cJNDate::DateString(text, languageId);
    out.Copy(text);
}
