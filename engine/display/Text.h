#pragma once
// A text block in a named font family (resolved through fontconfig: "Ebrima", "Ebrima Nagreta",
// "DS-Digital", ...). With wrapWidth 0 the text is one line (explicit newlines still break);
// otherwise it wraps at wrapWidth and the block is wrapWidth wide. Size is measured with the
// real font layout.
#include <string>

#include "display/DisplayObject.h"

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

// Measures a text block with the shared font configuration.
TextMetrics measureText(const std::string& text, const TextStyle& style);

class Text : public DisplayObject {
public:
    Text(std::string text, TextStyle style);
    const std::string& text() const { return text_; }
    void setText(std::string t);
    const TextStyle& style() const { return style_; }
    void setStyle(TextStyle s);
    void setFontSize(double size);
    const Paint& fill() const { return fill_; }
    void setFill(Paint p);  // a Color normally
    void setColor(Color c) { setFill(c); }

    double width() const override;
    double height() const override;
    Kind kind() const override { return Kind::Text; }

private:
    void remeasure();
    std::string text_;
    TextStyle style_;
    Paint fill_ = Color::white();
    TextMetrics metrics_;
};

}  // namespace tessel
