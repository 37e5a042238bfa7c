// The base of the system's exceptions: one virtual operation that gives the message text. The few
// components that throw (the resource command language) derive their exception from it, so a
// catcher that only reports can take any of them by this base.
#pragma once

class cIKWExceptionBase {
public:
    virtual const char* What() const = 0;

protected:
    cIKWExceptionBase() = default;
    cIKWExceptionBase(const cIKWExceptionBase&) = default;
    cIKWExceptionBase& operator=(const cIKWExceptionBase&) = default;
    ~cIKWExceptionBase() = default;
};
