#include "net/CurlLibrary.h"

#include <dlfcn.h>

#include <chrono>
#include <future>

namespace tessel {
namespace {

struct Opened {
    CurlLibrary library;
    std::string error;  // empty when the library is usable
};

Opened open() {
    Opened out;
    void* handle = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        out.error = std::string("libcurl could not be loaded: ") + (why ? why : "unknown reason");
        return out;
    }
    bool ok = true;
    auto get = [&](const char* name, auto& fn) {
        void* p = ::dlsym(handle, name);
        ok = ok && p;
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(p);
    };
    CurlLibrary& c = out.library;
    get("curl_global_init", c.globalInit);
    get("curl_multi_init", c.multiInit);
    get("curl_multi_cleanup", c.multiCleanup);
    get("curl_multi_add_handle", c.multiAdd);
    get("curl_multi_remove_handle", c.multiRemove);
    get("curl_multi_perform", c.multiPerform);
    get("curl_multi_info_read", c.multiInfoRead);
    get("curl_multi_poll", c.multiPoll);
    get("curl_multi_strerror", c.multiStrerror);
    get("curl_easy_init", c.easyInit);
    get("curl_easy_cleanup", c.easyCleanup);
    get("curl_easy_setopt", c.easySetopt);
    get("curl_easy_getinfo", c.easyGetinfo);
    get("curl_easy_strerror", c.easyStrerror);
    get("curl_slist_append", c.slistAppend);
    get("curl_slist_free_all", c.slistFreeAll);
    if (!ok) {
        out.error = "libcurl is too old: it lacks a function the engine needs (7.66 or later is required)";
        return out;  // stays loaded: unloading TLS libraries mid-process is not safe
    }
    if (c.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) out.error = "libcurl could not be initialised";
    return out;
}

// The process-wide library: opened once, on its own thread, and kept until the process ends.
std::shared_future<Opened>& opening() {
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
