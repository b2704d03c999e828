#pragma once
// One line of a driver script: a command word and its arguments. Arguments that hold blanks are
// written in double quotes (\" and \\ escape inside them). Lines whose first non-blank character
// is '#' are comments.
#include <optional>
#include <string>
#include <vector>

namespace tessel {

struct ScriptLine {
    std::string command;
    std::vector<std::string> args;
    std::string rest;   // everything after the command word, as written (push takes raw JSON)
    std::string text;   // the whole line, as written
    int number = 0;     // 1-based line number in its script
};

struct ParsedLine {
    std::optional<ScriptLine> line;  // empty for blank and comment lines
    // Set when the arguments cannot be read (unterminated quote); `line` still holds the
    // command and the raw rest, for commands that read the rest themselves.
    std::string error;
};

ParsedLine parseScriptLine(const std::string& text, int number = 0);

// Quotes an argument so parseScriptLine reads it back unchanged (for commands built in code).
std::string quoteArg(const std::string& s);

}  // namespace tessel
