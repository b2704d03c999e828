#pragma once
// libcurl, opened at run time instead of linked: with its TLS, LDAP and Kerberos libraries, all
// bound at load time, it made a good part of the simulator's launch. preload() opens it on a
// thread of its own; transfers asked for meanwhile wait in the transport's queue. The function
// types are libcurl's own.
#include <curl/curl.h>

#include <string>

namespace tessel {

struct CurlLibrary {
    decltype(&curl_global_init) globalInit = nullptr;
    decltype(&curl_multi_init) multiInit = nullptr;
    decltype(&curl_multi_cleanup) multiCleanup = nullptr;
    decltype(&curl_multi_add_handle) multiAdd = nullptr;
    decltype(&curl_multi_remove_handle) multiRemove = nullptr;
    decltype(&curl_multi_perform) multiPerform = nullptr;
    decltype(&curl_multi_info_read) multiInfoRead = nullptr;
    decltype(&curl_multi_poll) multiPoll = nullptr;
    decltype(&curl_multi_strerror) multiStrerror = nullptr;
    decltype(&curl_easy_init) easyInit = nullptr;
    decltype(&curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&curl_easy_setopt) easySetopt = nullptr;
    decltype(&curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&curl_easy_strerror) easyStrerror = nullptr;
    decltype(&curl_slist_append) slistAppend = nullptr;
    decltype(&curl_slist_free_all) slistFreeAll = nullptr;

    // Starts opening the library in the background, once per process.
    static void preload();
    // Whether the opening has ended (well or not), waiting up to maxMs for it; below zero: until
    // it has.
    static bool opened(double maxMs = 0);
    // The opened and initialised library, waiting for the opening to end; null when it could
    // not be opened, with the reason in `error`.
    static const CurlLibrary* get(std::string& error);
};

}  // namespace tessel
