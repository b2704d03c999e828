#pragma once
// Internal to the renderer: the one Pango context shared by measurement and drawing, so a text
// is laid out identically in both. Layouts are made in content units and are independent of the
// pixel scale (metric hinting and glyph-position rounding are off).
#include <pango/pango.h>

#include <string>

#include "display/TextMeasurer.h"

namespace tessel::fontsystem {

PangoContext* context();
// Bumped whenever the configuration changes; layouts made before are stale.
unsigned generation();

// A new layout of text in the style (caller unrefs). Never null.
PangoLayout* makeLayout(const std::string& text, const TextStyle& style);
// Block size of a layout as the display tree reports it.
TextMetrics blockMetrics(PangoLayout* layout, const TextStyle& style);

}  // namespace tessel::fontsystem
