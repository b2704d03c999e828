/*
 * Turns request parameters and file names into the text a REST request carries. buildQuery walks
 * the parameter object, lets queryValueText turn each value into text and then has percentEncode
 * escape both sides of the pair, so escaping happens once and last. The upload-name and MIME
 * helpers stand apart and need only a file name. No state is kept between calls, so they need no
 * order.
 */
#include "utilities/restlinkEncoding.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace wickora::restlink {

namespace {
bool isAsciiAlnum(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}
}  // namespace

std::string percentEncode(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    // Bytes are read as unsigned, since a negative char would give a negative index into kHex. A
    // space (0x20) becomes "%20", and "é" in UTF-8 (C3 A9) becomes "%C3%A9".
    for (unsigned char c : text) {
        if (isAsciiAlnum(c) || c == '_') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

std::string queryValueText(const std::string& key, const nlohmann::json& value) {
    // A text that is no UTF-8 (a name from outside) is sent with replacement characters rather
    // than ending the request in an exception.
    constexpr auto kReplace = nlohmann::json::error_handler_t::replace;
    // This test comes before the string one, so a "where" that is a plain text keeps its JSON
    // quotes.
    if (key == "where") return value.dump(-1, ' ', false, kReplace);
    if (value.is_string()) return value.get<std::string>();
    // Whole numbers of either sign and any size come out in decimal, without wrapping.
    return value.dump(-1, ' ', false, kReplace);
}

std::string buildQuery(const nlohmann::json& params) {
    std::string out;
    if (!params.is_object()) return out;
    for (const auto& [key, value] : params.items()) {
        // Even a pair with an empty key adds "=", so out is empty only before the first pair.
        if (!out.empty()) out += '&';
        out += percentEncode(key) + "=" + percentEncode(queryValueText(key, value));
    }
    return out;
}

std::string uploadName(const std::string& filename) {
    std::string out;
    for (char c : filename) {
        // "/my-docs/a.png" becomes "my-a.png": the removal stops at "-", so only "docs" goes.
        if (c == '/') {
            while (!out.empty() && isAsciiAlnum(static_cast<unsigned char>(out.back()))) out.pop_back();
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<std::string> mimeTypeFor(const std::string& fileName) {
    std::string lower = fileName;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    static constexpr std::array<std::pair<const char*, const char*>, 7> kRules{{
        {".txt", "text/plain"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".png", "image/png"},
        {".mov", "video/quicktime"},
        {".mp4", "video/mp4"},
        {".m4v", "video/x-m4v"},
    }};
    for (const auto& [ext, type] : kRules) {
        if (lower.find(ext) != std::string::npos) return std::string(type);
    }
    return std::nullopt;
}

}  // namespace wickora::restlink
