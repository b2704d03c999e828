/*
 * Scans a script line once from left to right into a command and unescaped arguments, and keeps
 * the raw text after the command beside them. quoteArg() is the reverse for one argument, escaping
 * exactly what the parser needs to restore it.
 */
#include "automation/ScriptLine.h"

namespace tessel {

namespace {
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
}  // namespace

ParsedLine parseScriptLine(const std::string& text, int number) {
    ParsedLine out;
    std::size_t i = 0, n = text.size();
    while (i < n && isBlank(text[i])) ++i;
    if (i == n || text[i] == '#') return out;

    ScriptLine line;
    line.text = text;
    line.number = number;
    std::vector<std::string> words;
    std::size_t commandEnd = 0;
    while (i < n) {
        while (i < n && isBlank(text[i])) ++i;
        if (i == n) break;
        std::string word;
        // A quote is special only at the start of a word: ab"c d" splits into ab"c and d".
        if (text[i] == '"') {
            ++i;
            bool closed = false;
            while (i < n) {
                char c = text[i++];
                if (c == '\\' && i < n) {
                    char e = text[i++];
                    // Only \n is translated; any other escaped character stands for itself, so \t
                    // gives a plain t.
                    word += e == 'n' ? '\n' : e;
                } else if (c == '"') {
                    closed = true;
                    break;
                } else {
                    word += c;
                }
            }
            if (!closed) out.error = "unterminated quote";
        } else {
            while (i < n && !isBlank(text[i])) word += text[i++];
        }
        words.push_back(std::move(word));
        if (words.size() == 1) commandEnd = i;
    }
    line.command = words.front();
    line.args.assign(words.begin() + 1, words.end());
    // For push {"a": 1} the arguments are {"a": and 1}, while rest stays {"a": 1}, trimmed at both
    // ends.
    std::size_t r = commandEnd;
    while (r < n && isBlank(text[r])) ++r;
    std::size_t e = n;
    while (e > r && isBlank(text[e - 1])) --e;
    line.rest = text.substr(r, e - r);
    out.line = std::move(line);
    return out;
}

std::string quoteArg(const std::string& s) {
    std::string q = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') q += '\\';
        if (c == '\n') {
            q += "\\n";
            continue;
        }
        q += c;
    }
    return q + "\"";
}

}  // namespace tessel
