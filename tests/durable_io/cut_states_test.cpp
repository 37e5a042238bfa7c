// The cut states and the order check on calls made up by hand: a replacement in the safe order
// leaves the old file or the new one at every cut and only the new one after the last call; one
// that skips a sync can leave an empty file, or the old one after it returned, and is named for it.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "durable_io/cut_states.h"

namespace {

using durable::Call;
using durable::Op;

const std::string kFolder = "/saves";
const std::string kTarget = "/saves/city";
const std::string kTemporary = "/saves/.city.tmp";

Call Made(Op op, const std::string& path, bool folder = false) {
    Call call;
    call.op = op;
    call.path = path;
    call.folder = folder;
    call.inode = folder ? 1 : 2;
    return call;
}

Call Written(const std::string& data) {
    Call call = Made(Op::kWrite, kTemporary);
    call.data = data;
    return call;
}

Call Renamed() {
    Call call = Made(Op::kRename, kTemporary);
    call.to = kTarget;
    return call;
}

// What the target holds in each state a cut leaves ("-" for no file), those of a cut after the
// last call apart.
void Contents(const std::vector<Call>& calls, std::set<std::string>& during, std::set<std::string>& after) {
    for (const durable::CutState& state : durable::CutStates({{kTarget, "old"}}, calls)) {
        const auto text = durable::FileIn(state.files, kTarget);
        (state.after == calls.size() ? after : during).insert(text ? *text : "-");
    }
}

TEST(CutStates, OnlyTheSafeOrderLeavesTheOldFileOrTheNewAndTheNewOnceDone) {
    struct Case {
        const char* what;
        std::vector<Call> calls;
        std::set<std::string> during, after;
        bool faults;
    } cases[] = {
        {"synced, renamed, folder synced",
         {Made(Op::kCreate, kTemporary), Written("new!"), Made(Op::kSync, kTemporary), Renamed(),
          Made(Op::kSync, kFolder, true)},
         {"old", "new!"},
         {"new!"},
         false},
        {"renamed unsynced",
         {Made(Op::kCreate, kTemporary), Written("new!"), Renamed(), Made(Op::kSync, kFolder, true)},
         {"old", "new!", "", std::string("\0\0\0\0", 4)},
         {"new!", "", std::string("\0\0\0\0", 4)},
         true},
        {"folder never synced",
         {Made(Op::kCreate, kTemporary), Written("new!"), Made(Op::kSync, kTemporary), Renamed()},
         {"old"},
         {"old", "new!"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::set<std::string> during, after;
        Contents(c.calls, during, after);
        EXPECT_EQ(during, c.during);
        EXPECT_EQ(after, c.after);
        EXPECT_EQ(durable::OrderFaults(c.calls, kTarget).empty(), !c.faults)
            << durable::OrderFaults(c.calls, kTarget);
    }
}

} // namespace
