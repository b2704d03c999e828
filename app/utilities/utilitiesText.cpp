// The utilities that only work on texts and numbers.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "utilities/records.h"
#include "utilities/utilities.h"

namespace wickora {

namespace {

// The blank characters are listed out, so the result doesn't depend on the C locale as isspace
// does.
bool isBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Gives the fewest digits that read back as the same double, so 1.5 is "1.5" and not "1.500000";
// convertNumber counts and cuts these characters.
std::string shortestText(double v) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    if (ec != std::errc()) return std::to_string(v);
    // to_chars writes no terminating null, so the string is bounded by the end pointer.
    return std::string(buf, end);
}

std::size_t digitCount(double whole) {
    // Values below 1 return early because log10(0) has no finite result; 13 gives floor(1.11) + 1
    // = 2.
    double a = std::fabs(whole);
    if (a < 1) return 1;
    return static_cast<std::size_t>(std::floor(std::log10(a))) + 1;
}

}  // namespace

// A missing text and one made only of blanks both give an empty string.
std::string trimString(const std::optional<std::string>& text) {
    if (!text) return {};
    const std::string& s = *text;
    std::size_t begin = 0, end = s.size();
    while (begin < end && isBlank(static_cast<unsigned char>(s[begin]))) ++begin;
    while (end > begin && isBlank(static_cast<unsigned char>(s[end - 1]))) --end;
    return s.substr(begin, end - begin);
}

std::string trimText(const std::string& text, std::size_t length) {
    if (text.size() <= length) return text;
    // The dots count towards the length: a limit of 10 keeps 7 characters.
    std::size_t keep = length >= 3 ? length - 3 : 0;
    return text.substr(0, keep) + "...";
}

// Trimming first leaves only inner spaces to find: " a b " is true, " ab " is false.
bool isSpaceInStr(const std::string& text) { return trimString(text).find(' ') != std::string::npos; }

bool isSpaceOnStartOrEnd(const std::string& text) { return text.find(' ') != std::string::npos; }

std::string convertNumber(double value) {
    std::string text = shortestText(value);
    if (text.size() <= 3) return text;
    double quotient = value / 1000;
    // The sign is part of the text, so it counts, or -1500 would come out as "-1k" and -1000 as "-k".
    std::size_t d = digitCount(std::ceil(quotient)) + (std::signbit(quotient) ? 1 : 0);
    std::string q = shortestText(quotient);
    // Room for the whole digits, the point and one decimal, cut and not rounded: 12345 has d = 2,
    // so "12.345" becomes "12.3k". A shorter quotient keeps just its whole part, as 1000 gives
    // "1k".
    std::size_t take = q.size() < d + 2 ? d : d + 2;
    return q.substr(0, std::min(take, q.size())) + "k";
}

std::string convertNumber(const std::string& numericText) {
    auto v = records::numberOf(Json(numericText));
    if (!v) return numericText;  // not a number: given back as it came
    if (numericText.size() <= 3) return numericText;
    return convertNumber(*v);
}

// Components not given stay 1, and those past the fourth are ignored.
std::array<double, 4> tableToColor(const std::vector<double>& components) {
    std::array<double, 4> out{1, 1, 1, 1};
    for (std::size_t i = 0; i < components.size() && i < out.size(); ++i) out[i] = components[i];
    return out;
}

double calculateMultiplier(const Json& entries) { return records::multiplierFactor(entries); }

std::optional<double> makeTimeStamp(const std::string& iso) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char separator = 0;
    // All seven fields must be read; text after the seconds is ignored.
    if (std::sscanf(iso.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d", &year, &month, &day, &separator, &hour, &minute,
                    &second) != 7) {
        return std::nullopt;
    }
    std::tm t{};
    // tm counts years from 1900 and months from 0.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // Read the same way for every stamp, without daylight-saving jumps, so differences are exact.
    return static_cast<double>(timegm(&t));
}

std::pair<double, double> scalingPorperties(double width, double height, double maxWidth, double maxHeight,
                                            bool mayEnlarge) {
    // Returns before the divisions below can meet a zero size.
    if (width <= 0 || height <= 0) return {width, height};
    double factor = maxHeight / height;
    // Height is fitted first, then width if still too wide: 400 x 200 into 320 x 568 drops from
    // 2.84 to 0.8, giving 320 x 160.
    if (width * factor > maxWidth) factor = maxWidth / width;
    if (!mayEnlarge && factor > 1) return {200, 200};
    return {width * factor, height * factor};
}

// A given height wins over the offset, which counts only off Android.
double textFieldHeightMargine(std::optional<double> height, std::optional<double> offset, bool isAndroid) {
    if (height) return *height + (isAndroid ? 12 : 0);
    if (isAndroid) return 1;
    return offset.value_or(0);
}

}  // namespace wickora
