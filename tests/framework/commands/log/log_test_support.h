// A stream that records what a log writes to it, and a framework holding a log service for one
// test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/commands/log/kw_log_back_ends.h"
#include "framework/commands/log/kw_log_service.h"
#include "framework/core/kw_framework.h"
#include "util/io/jn_ostream.h"
#include "util/text/jn_cmd_line.h"

namespace logtest {

// Keeps every string written as one piece, and counts flushes.
class RecordingStream : public cJNOStream {
public:
    RecordingStream() : cJNOStream(false) {}

    bool SetJNCharStr(const char* text) override {
        pieces.emplace_back(text);
        return pieces.size() - 1 != failing;
    }
    bool SetVoid(const void* data, uint32 count) override {
        pieces.emplace_back(static_cast<const char*>(data), count);
        return true;
    }
    bool Flush() override {
        ++flushes;
        return true;
    }
    bool GetError() const override { return false; }

    std::string Text() const {
        std::string all;
        for (const std::string& piece : pieces)
            all += piece;
        return all;
    }

    std::vector<std::string> pieces;
    int flushes = 0;
    size_t failing = SIZE_MAX; // the text written (counted from 0) that is refused
};

// A framework singleton with a registered log service; Start gives the framework a command line
// and starts the service on the calling thread.
class LogServiceTest : public ::testing::Test {
protected:
    LogServiceTest() : service(new nKWLog::cService) {
        fw = new cKWFramework;
        cKWFramework::sSetFrameWork(fw);
        fw->AddSystemService(service);
    }
    ~LogServiceTest() override {
        service->Shutdown();
        cKWFramework::sSetFrameWork(nullptr);
        delete fw;
    }

    void Start(const char* commandLine = "game") {
        fw->SetCommandLine(cJNCmdLine(commandLine));
        ASSERT_TRUE(service->Init());
    }

    // Attaches a recording stream under `name`; the service keeps it alive.
    RecordingStream* Attach(const char* name) {
        auto* stream = new RecordingStream;
        cJNAutoRefCount<cIKWOStream> held(stream);
        EXPECT_TRUE(service->AddOutputStream(name, stream, false, nullptr));
        return stream;
    }

    cKWFramework* fw;
    cJNAutoRefCount<nKWLog::cService> service;
};

} // namespace logtest
