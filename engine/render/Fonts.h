#pragma once
// The process-wide font configuration every text is measured and drawn with: the system's
// fontconfig setup plus the app's own file <resourceDir>/assets/fonts/fonts.conf (which maps the
// app's font names to installed free fonts) and the font files lying beside it.
//
// The engine calls configureFonts with its resource directory at the first text it measures;
// calling it again with the same directory does nothing. A directory without the file
// leaves the configuration as it is. A file that cannot be loaded leaves it as it was, too.
#include <filesystem>
#include <optional>
#include <string>

#include "display/TextMeasurer.h"

namespace tessel {

// Measures texts with the layout the renderer draws them with (on the configuration below).
class FontTextMeasurer final : public TextMeasurer {
public:
    TextMetrics measure(const std::string& text, const TextStyle& style) const override;
};

struct FontSetupResult {
    bool ok = true;            // false: the app's file exists but could not be loaded
    bool appFontsLoaded = false;  // the app's file is part of the configuration now
    std::string message;       // why not, when !ok
};

FontSetupResult configureFonts(const std::filesystem::path& resourceDir);
// Starts the same set-up in the background and returns at once; the first text made, or
// configureFonts for the directory, waits for it to end. Begun again while it runs, it runs on.
void beginFontSetup(const std::filesystem::path& resourceDir);
// The set-up's result for the directory once it has ended; empty while it runs or before it
// was begun. Never waits.
std::optional<FontSetupResult> fontSetupOutcome(const std::filesystem::path& resourceDir);

// The family fontconfig picks for a font name (for diagnostics and tests).
std::string resolvedFontFamily(const std::string& name);

}  // namespace tessel
