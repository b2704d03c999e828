// One keystroke in the country list's search field: narrowing the 195 names by the typed text
// and relaying the list (the old rows dropped, one row per match inserted, the rows near the
// window built: strip, flag picture and name). The overlay is the app's own, open in the
// headless harness. Leaves out the native field's own work and drawing the next frame (see
// screens_bench for frame times). Goal: at most 1 ms per keystroke.
// Run: build/bench/country_bench
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "App.h"
#include "config.h"
#include "main.h"
#include "support/HeadlessHarness.h"
#include "utilities/countryList.h"

namespace {

// What a player types, keystroke by keystroke, deleting back to the full list at the end.
std::vector<std::string> keystrokes() {
    std::vector<std::string> out;
    const std::string typed = "united k";
    for (std::size_t n = 0; n <= typed.size(); ++n) out.push_back(typed.substr(0, n));
    for (std::size_t n = typed.size(); n-- > 0;) out.push_back(typed.substr(0, n));
    return out;
}

struct OpenList {
    OpenList() : harness({.resourceDir = WICKORA_SOURCE_DIR, .contentWidth = 320}) {
        wickora::StartUpOptions options;
        options.settings.backendEndpoint = "https://backend.invalid/1/";
        options.settings.applicationId = "bench-app";
        options.settings.restApiKey = "bench-rest";
        app = wickora::startUp(harness.engine(), std::move(options));
        harness.advance(50);
        wickora::showCountryList(*app, {});
        harness.advance(300);
        list = dynamic_cast<wickora::CountryList*>(harness.engine().scenes().overlay());
    }
    ~OpenList() { app.reset(); }
    tessel::headless::HeadlessHarness harness;
    std::unique_ptr<wickora::App> app;
    wickora::CountryList* list = nullptr;
};

void narrowOnly(benchmark::State& state) {
    const auto keys = keystrokes();
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(wickora::matchCountries(keys[i++ % keys.size()]));
}

void narrowAndRelay(benchmark::State& state) {
    OpenList open;
    if (!open.list) {
        state.SkipWithError("the country list did not open");
        return;
    }
    const auto keys = keystrokes();
    std::size_t i = 0;
    for (auto _ : state) open.list->showMatches(keys[i++ % keys.size()]);
}

BENCHMARK(narrowOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(narrowAndRelay)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
