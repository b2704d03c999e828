// The backend reply handler: any status and body give exactly one response record per request,
// and a failure exactly when the reply is no readable success.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzApp.h"
#include "core/JsonRead.h"
#include "utilities/records.h"

using namespace wickora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    auto& f = fuzz::fuzzApp();
    f.app->parse.showErrors = false;  // alerts would pile up over millions of inputs
    const int status = static_cast<int>((data[0] << 8 | data[1]) % 700) - 100;  // -100 .. 599
    const std::string body(reinterpret_cast<const char*>(data + 2), size - 2);

    int records = 0;
    Json record;
    f.harness.transport().clearHandlers();
    f.harness.transport().on("", ".*", [&](const tessel::HttpRequest&) {
        return status == -1 ? tessel::FakeReply::offline() : tessel::FakeReply{status, body};
    });
    auto done = [&](const Json& r) {
        if (r.value("name", "") != "parseResponse") return;  // progress records do not count
        ++records;
        record = r;
    };
    f.app->parse.run("fuzz", nullptr, done);
    f.harness.advance(50);
    f.harness.transport().clearLog();
    if (records != 1) std::abort();
    if (!f.app->parse.requestQueue().empty()) std::abort();

    const auto decoded = tessel::readJson(body);
    const bool readableSuccess = status >= 200 && status < 400 && decoded;
    if (!readableSuccess && isSuccess(record)) std::abort();
    if (readableSuccess && decoded->is_object() && decoded->contains("sessionToken")) {
        if (records::signInProblem(*decoded).has_value() == isSuccess(record)) std::abort();
    } else if (readableSuccess && !isSuccess(record)) {
        std::abort();
    }
    if (f.app->parse.getSessionToken()) f.app->parse.clearSessionToken();
    return 0;
}
