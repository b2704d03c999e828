#pragma once
// One Wickora app on the headless platform with the scripted transport, made once per fuzzing
// process and reused by every input (starting an app per input would be all the fuzzer did).
#include <memory>

#include "main.h"
#include "support/HeadlessHarness.h"

namespace wickora::fuzz {

struct FuzzApp {
    FuzzApp()
        : harness({.resourceDir = WICKORA_SOURCE_DIR, .headless = {.echoLog = false}}) {
        Settings s;
        s.backendEndpoint = "https://backend.test/1/";
        s.applicationId = std::string(40, 'A');
        s.restApiKey = std::string(40, 'K');
        StartUpOptions options;
        options.settings = s;
        app = startUp(harness.engine(), std::move(options));
        harness.engine().setDiagnosticsEnabled(false);
        harness.advance(50);
    }
    tessel::headless::HeadlessHarness harness;
    std::unique_ptr<App> app;
};

inline FuzzApp& fuzzApp() {
    static FuzzApp* instance = new FuzzApp();  // never destroyed: the fuzzer ends the process
    return *instance;
}

}  // namespace wickora::fuzz
