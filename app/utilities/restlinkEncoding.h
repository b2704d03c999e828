#pragma once
// Text rules of the REST client: query strings, upload names and MIME types.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace wickora::restlink {

// Every byte other than an ASCII letter, digit or "_" becomes "%XX" (upper-case hex).
std::string percentEncode(const std::string& text);
// A query value as text: "where" as JSON, texts as they are, numbers in decimal, others as JSON.
std::string queryValueText(const std::string& key, const nlohmann::json& value);
// "k=v&k=v" from a map (its own key order); keys and values percent-encoded.
std::string buildQuery(const nlohmann::json& params);
// The name a file is stored under: every "/" goes, with the letters and digits right before it.
std::string uploadName(const std::string& filename);
// The MIME type for a file name, by the first rule its lower-cased name contains.
std::optional<std::string> mimeTypeFor(const std::string& fileName);

}  // namespace wickora::restlink
