#pragma once
// Colours (channels 0-1) and paints: none, a flat colour, a two-colour linear gradient, or a picture.
#include <string>
#include <variant>

#include "storage/Directories.h"

namespace tessel {

struct Color {
    double r = 0, g = 0, b = 0, a = 1;
    // Red, green and blue on 0-255 with an alpha fraction, as designers give them.
    static constexpr Color rgb255(double r, double g, double b, double a = 1) {
        return Color{r / 255.0, g / 255.0, b / 255.0, a};
    }
    static constexpr Color grey(double v255, double a = 1) { return rgb255(v255, v255, v255, a); }
    static constexpr Color white(double a = 1) { return Color{1, 1, 1, a}; }
    static constexpr Color black(double a = 1) { return Color{0, 0, 0, a}; }
    static constexpr Color clear() { return Color{0, 0, 0, 0}; }
    bool operator==(const Color&) const = default;
};

// A gradient from `from` to `to` in `direction`: Up runs from the bottom edge (from) to the top
// edge (to); Down from top to bottom; Right from left to right; Left from right to left.
enum class GradientDirection { Up, Down, Left, Right };

struct Gradient {
    Color from;
    Color to;
    GradientDirection direction = GradientDirection::Down;
    bool operator==(const Gradient&) const = default;
};

struct ImagePaint {
    std::string file;
    BaseDir baseDir = BaseDir::Resource;
    bool operator==(const ImagePaint&) const = default;
};

using Paint = std::variant<std::monostate, Color, Gradient, ImagePaint>;

inline bool isNone(const Paint& p) { return std::holds_alternative<std::monostate>(p); }

}  // namespace tessel
