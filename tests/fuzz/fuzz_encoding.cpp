// The query and path encoders: whatever the text, decoding what they make gives it back, and
// the encoded forms hold only the characters they promise.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "net/Http.h"
#include "utilities/restlinkEncoding.h"

namespace {

// Lower-case hex digits give -1 on purpose, so an encoder that writes %e2 instead of %E2 is
// caught.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Strict: every '%' must start two upper-case hex digits.
std::string percentDecode(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        // An escape cut short, such as "%4" at the end, stops here before the digits are read past
        // the string.
        if (i + 2 >= s.size()) std::abort();
        const int hi = hexValue(s[i + 1]), lo = hexValue(s[i + 2]);
        if (hi < 0 || lo < 0) std::abort();
        out += static_cast<char>(hi * 16 + lo);
        // Skips the two digits; the loop's own increment steps past the "%".
        i += 2;
    }
    return out;
}

bool onlyLettersDigitsAnd(const std::string& s, const std::string& extra) {
    // Unsigned bytes and explicit ranges keep the test to ASCII, so neither the locale nor a byte
    // above 127 can pass as a letter.
    for (unsigned char c : s) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!plain && extra.find(static_cast<char>(c)) == std::string::npos) return false;
    }
    return true;
}

}  // namespace

// An abort is how a broken rule reaches the fuzzer as a crash; returning 0 means the input held.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    const std::string query = wickora::restlink::percentEncode(text);
    // "%" is allowed as a character here, and percentDecode then checks that each one starts a
    // full escape.
    if (!onlyLettersDigitsAnd(query, "_%") || percentDecode(query) != text) std::abort();
    const std::string path = tessel::urlEncode(text);
    if (!onlyLettersDigitsAnd(path, "-._~%") || percentDecode(path) != text) std::abort();

    // A query of two pairs splits back into the same keys and values.
    const std::size_t half = size / 2;
    // The split may fall inside a multi-byte character, so either half can be invalid UTF-8.
    const std::string key = text.substr(0, half), value = text.substr(half);
    nlohmann::json params{{key.empty() ? "k" : key, value}, {"where", {{"countryName", value}}}};
    const std::string built = wickora::restlink::buildQuery(params);
    nlohmann::json back = nlohmann::json::object();
    std::size_t start = 0;
    while (start <= built.size()) {
        // Without a further "&", find gives npos and min turns it into the length. For "a=1&b=2"
        // the ends are 3 and 7, and start then becomes 8, which ends the loop.
        const std::size_t end = std::min(built.find('&', start), built.size());
        const std::string pair = built.substr(start, end - start);
        const std::size_t eq = pair.find('=');
        if (eq == std::string::npos) std::abort();
        back[percentDecode(pair.substr(0, eq))] = percentDecode(pair.substr(eq + 1));
        start = end + 1;
    }
    for (const auto& [k, v] : params.items()) {
        // The nested object travels as compact JSON text. The replace handler substitutes invalid
        // UTF-8, where the default one would throw.
        const std::string want = k == "where" ? v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
                                              : v.get<std::string>();
        if (!back.contains(k) || back.at(k) != want) std::abort();
    }

    const std::string upload = wickora::restlink::uploadName(text);
    if (upload.find('/') != std::string::npos) std::abort();
    return 0;
}
