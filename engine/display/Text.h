#pragma once
// A text block in a named font family (resolved through fontconfig: "Ebrima", "Ebrima Nagreta",
// "DS-Digital", ...). With wrapWidth 0 the text is one line (explicit newlines still break);
// otherwise it wraps at wrapWidth and the block is wrapWidth wide. Its size comes from the
// measurer it is made with (the engine's: the real font layout), which must outlive it.
#include <string>

#include "display/DisplayObject.h"
#include "display/TextMeasurer.h"

namespace tessel {

class Text : public DisplayObject {
public:
    Text(const TextMeasurer& measurer, std::string text, TextStyle style);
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
    const TextMeasurer* measurer_;
    std::string text_;
    TextStyle style_;
    Paint fill_ = Color::white();
    TextMetrics metrics_;
};

}  // namespace tessel
