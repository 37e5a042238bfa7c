#pragma once
// Runs a block under another C library locale (every category) and puts the previous one back.
// The game never sets its locale, but a library it loads or a script the player starts may; the
// number text of data files and the letter case of names must not change then.
//
//     ScopedLocale german("de_DE.UTF-8");
//     if (!german.Active())
//         GTEST_SKIP() << german.Missing();
#include <clocale>
#include <string>

class ScopedLocale {
public:
    explicit ScopedLocale(const char* name) : mName(name) {
        const char* previous = std::setlocale(LC_ALL, nullptr);
        mPrevious = previous ? previous : "C";
        mActive = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~ScopedLocale() { std::setlocale(LC_ALL, mPrevious.c_str()); }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

    bool Active() const { return mActive; }
    std::string Missing() const { return "the locale " + mName + " is not installed (localedef makes it)"; }

private:
    std::string mName;
    std::string mPrevious;
    bool mActive = false;
};
