// The record readers: any JSON from the backend is read with its fallbacks, never a crash, and
// what is capped for storing stays within its bounds.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Question/Question.h"
#include "core/JsonRead.h"
#include "utilities/records.h"

using namespace wickora;

namespace {

// Feeds one input to the record readers in several roles: first as raw text to cut, then, if it
// parses as JSON, as a user, a match, its two players and a question. Most results are dropped,
// since getting through without a crash is the test. Only the capped values are checked, and a
// broken bound aborts so that the fuzzer keeps the input.
void readAsUser(const Json& user) {
    (void)records::displayName(user);
    (void)records::countryName(user);
    (void)records::photoTag(user);
    (void)records::userMultiplier(user);
    (void)records::credentialsFromUser(user);
    (void)records::signInProblem(user);
    // The shape is tested before at(), which throws on a missing key or a value that is no object.
    if (user.is_object() && user.contains("image")) {
        if (auto p = records::cappedPicture(user.at("image"))) {
            for (const auto& [k, v] : p->items()) {
                if (!v.is_string() || v.get_ref<const std::string&>().size() > records::kMaxUrlLength) std::abort();
            }
        }
    }
    if (user.is_object() && user.contains("multiplier")) {
        auto m = records::cappedMultipliers(user.at("multiplier"));
        if (m && m->size() > records::kMaxMultiplierEntries) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // With 9 bytes the limit is 4: the cut may be shorter, but what it holds must be the start of
    // the text.
    const std::string cut = records::capped(text, size / 2);
    if (cut.size() > size / 2 || text.compare(0, cut.size(), cut) != 0) std::abort();

    auto value = tessel::readJson(text);
    if (!value) return 0;
    const Json& match = *value;
    readAsUser(match);
    for (const char* key : {"player1", "player2"}) {
        readAsUser(records::player(match, key));
        (void)records::score(match, key);
    }
    (void)records::hasOpponent(match);
    (void)records::isFinished(match);
    (void)records::result(match, "player1", "player2");
    (void)records::multiplierFactor(match);
    (void)records::intOf(match);
    (void)records::numberOf(match);
    if (match.is_object() && match.contains("matchData") && match.at("matchData").is_object()) {
        for (const auto& [k, q] : match.at("matchData").items()) (void)questionOptionsFrom(q);
    }
    (void)questionOptionsFrom(match);
    return 0;
}
