#pragma once
// How a text block learns its size. A Text is measured when it is made (before it is on any
// stage) and whenever its text or style changes, so it is given the measurer that outlives it:
// the engine owns one, installed from the renderer's font layout, so a text is measured exactly
// as it is drawn. The display tree itself needs no fonts.
#include <string>

namespace tessel {

enum class TextAlign { Left, Center, Right };

struct TextStyle {
    std::string font = "Ebrima";
    double fontSize = 14;
    double wrapWidth = 0;
    double fixedHeight = 0;  // 0: as high as the text; otherwise the block's height (clipped)
    TextAlign align = TextAlign::Left;
};

struct TextMetrics {
    double width = 0, height = 0;
};

class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    // The block size of text in the style: wrapWidth wide when it wraps, fixedHeight high when set.
    virtual TextMetrics measure(const std::string& text, const TextStyle& style) const = 0;
};

}  // namespace tessel
