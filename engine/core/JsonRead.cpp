/*
 * readJson() measures nesting with a flat, non-recursive scan and hands only text within the bound
 * to the parser.
 */
#include "core/JsonRead.h"

namespace tessel {

int jsonNesting(std::string_view text, int limit) {
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            // An escaped quote must not end the string, or brackets after it would be counted.
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
            case '"': inString = true; break;
            case '[':
            case '{':
                if (++depth > deepest) deepest = depth;
                // Stops at the first bracket past the limit, returning limit + 1, which is enough
                // for the caller's comparison.
                if (deepest > limit) return deepest;
                break;
            case ']':
            case '}':
                if (depth > 0) --depth;
                break;
            default: break;
        }
    }
    return deepest;
}

std::optional<nlohmann::json> readJson(std::string_view text, int maxDepth) {
    if (jsonNesting(text, maxDepth) > maxDepth) return std::nullopt;
    auto value = nlohmann::json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    // Malformed text arrives here as a discarded value; the literal null is valid JSON and is
    // returned as a value.
    if (value.is_discarded()) return std::nullopt;
    return value;
}

}  // namespace tessel
