#pragma once
// The one way to read JSON that comes from outside (replies, pushes, feeds, store and settings
// files): the text must be valid JSON nested no deeper than a bound. Copying, printing and
// comparing a JSON value recurse once per level, so a reply nested 100,000 levels deep would
// overflow the stack long after it was read; such a text is refused up front instead.
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tessel {

// Far deeper than any record the app exchanges, far shallower than what hurts the stack.
inline constexpr int kMaxJsonDepth = 64;

// The value, or nothing when the text is not valid JSON or nests arrays and objects deeper than
// maxDepth.
std::optional<nlohmann::json> readJson(std::string_view text, int maxDepth = kMaxJsonDepth);

// How deep the text nests arrays and objects (brackets inside strings do not count); stops
// counting past `limit`. For texts that are not JSON the figure means nothing.
int jsonNesting(std::string_view text, int limit);

}  // namespace tessel
