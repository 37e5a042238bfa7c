// A window that keeps every message it receives as text, data words included, so that a test can
// state the exact commands a control reported ("3 287259f6 7 1": kind, code, id, value) and the keys
// it handed on. It answers true to everything.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "ui/base/win/kw_win.h"

namespace ctltest {

class CommandLog : public cKWWin {
public:
    bool DoMessage(cKWMessage& m) override {
        if (m.type == nKWWinMsg::kCommand || m.type == nKWWinMsg::kKeyDown || m.type == nKWWinMsg::kKeyUp ||
            m.type == nKWWinMsg::kMouseDownL || m.type > 0xffff) {
            char line[96];
            std::snprintf(line, sizeof line, "%x %x %x %x", m.type, uint32(m.data1), uint32(m.data2),
                          uint32(m.data3));
            seen.push_back(line);
            return true;
        }
        return cKWWin::DoMessage(m);
    }
    // The commands with `code`, as their value words.
    std::vector<uint32> Values(uint32 code) const {
        std::vector<uint32> values;
        for (const std::string& s : seen) {
            uint32 kind = 0, c = 0, id = 0, value = 0;
            if (std::sscanf(s.c_str(), "%x %x %x %x", &kind, &c, &id, &value) == 4 &&
                kind == nKWWinMsg::kCommand && c == code)
                values.push_back(value);
        }
        return values;
    }
    std::vector<std::string> seen;
};

} // namespace ctltest
