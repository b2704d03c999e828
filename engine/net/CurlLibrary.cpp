/*
 * Loads libcurl on a background thread and fills a table of function pointers from it. Whichever
 * of preload(), opened() and get() runs first starts the load; they share one future, so later
 * calls wait for or read the same outcome. A failure is kept as text, which get() hands out along
 * with a null pointer, and the load is not tried again.
 */
#include "net/CurlLibrary.h"

#include <chrono>
#include <future>

#include "core/SharedLibrary.h"

namespace tessel {
namespace {

struct Opened {
    CurlLibrary library;
    std::string error;  // empty when the library is usable
};

Opened open() {
    Opened out;
    SharedLibrary lib("libcurl.so.4");
    if (!lib.isOpen()) {
        out.error = "libcurl could not be loaded: " + lib.error();
        return out;
    }
    CurlLibrary& c = out.library;
    lib.bind("curl_global_init", c.globalInit);
    lib.bind("curl_multi_init", c.multiInit);
    lib.bind("curl_multi_cleanup", c.multiCleanup);
    lib.bind("curl_multi_add_handle", c.multiAdd);
    lib.bind("curl_multi_remove_handle", c.multiRemove);
    lib.bind("curl_multi_perform", c.multiPerform);
    lib.bind("curl_multi_info_read", c.multiInfoRead);
    lib.bind("curl_multi_poll", c.multiPoll);
    lib.bind("curl_multi_strerror", c.multiStrerror);
    lib.bind("curl_easy_init", c.easyInit);
    lib.bind("curl_easy_cleanup", c.easyCleanup);
    lib.bind("curl_easy_setopt", c.easySetopt);
    lib.bind("curl_easy_getinfo", c.easyGetinfo);
    lib.bind("curl_easy_strerror", c.easyStrerror);
    lib.bind("curl_slist_append", c.slistAppend);
    lib.bind("curl_slist_free_all", c.slistFreeAll);
    if (!lib.allBound()) {
        out.error = "libcurl is too old: it lacks a function the engine needs (7.66 or later is required)";
        return out;  // stays loaded: unloading TLS libraries mid-process is not safe
    }
    // Done before the future becomes ready, so get() cannot hand out the table ahead of libcurl's
    // global set-up.
    if (c.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) out.error = "libcurl could not be initialised";
    return out;
}

// The process-wide library: opened once, on its own thread, and kept until the process ends.
std::shared_future<Opened>& opening() {
    // The explicit async policy matters: wait_for() on a deferred task neither runs it nor reports
    // it ready, so opened(0) would stay false.
    static std::shared_future<Opened> f = std::async(std::launch::async, open).share();
    return f;
}

}  // namespace

void CurlLibrary::preload() { opening(); }

bool CurlLibrary::opened(double maxMs) {
    if (maxMs < 0) {
        opening().wait();
        return true;
    }
    return opening().wait_for(std::chrono::duration<double, std::milli>(maxMs)) == std::future_status::ready;
}

const CurlLibrary* CurlLibrary::get(std::string& error) {
    const Opened& o = opening().get();
    if (!o.error.empty()) {
        error = o.error;
        return nullptr;
    }
    return &o.library;
}

}  // namespace tessel
