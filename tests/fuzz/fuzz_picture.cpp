// Picture probing and decoding: any bytes in a picture file give a size or a refusal, never a
// crash, and decoding agrees with probing about what is a picture.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "display/Image.h"
#include "support/HeadlessHarness.h"
#include "render/IndexedPng.h"
#include "render/PalettePng.h"
#include "render/Picture.h"

namespace {
bool sameSurface(cairo_surface_t* a, cairo_surface_t* b) {
    const int h = cairo_image_surface_get_height(a), stride = cairo_image_surface_get_stride(a);
    if (cairo_image_surface_get_format(a) != cairo_image_surface_get_format(b) || h != cairo_image_surface_get_height(b) ||
        cairo_image_surface_get_width(a) != cairo_image_surface_get_width(b) || stride != cairo_image_surface_get_stride(b))
        return false;
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    return std::memcmp(cairo_image_surface_get_data(a), cairo_image_surface_get_data(b), static_cast<std::size_t>(stride) * h) == 0;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path dir = tessel::headless::makeTemporaryDirectory("wickora-fuzz-picture");
    // The first byte picks the name the picture goes by: the decoder is chosen by content, the
    // name must not matter.
    static const char* kNames[] = {"p.png", "p.jpg", "p.jpeg", "p", "p.gif"};
    if (size == 0) return 0;
    const auto file = dir / kNames[data[0] % 5];
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data + 1),
                                                                  static_cast<std::streamsize>(size - 1));
    const tessel::ImageInfo info = tessel::probeImage(file.string());
    std::string error;
    const auto surface = tessel::render::decodePicture(file.string(), error);
    if (info.ok && (info.pixelWidth <= 0 || info.pixelHeight <= 0)) std::abort();
    if (!info.ok && surface) std::abort();  // decoded what probing refused
    // What the one-pass palette reader takes, libpng reads to the same pixels.
    if (const auto fast = tessel::render::decodePalettePng(data + 1, size - 1)) {
        std::unique_ptr<tessel::render::IndexedPng> png;
        if (tessel::render::IndexedPng::open(file.string(), png, error) != tessel::render::IndexedPng::Opened::Yes) std::abort();
        const auto slow = png->readWhole(error);
        if (!slow || !sameSurface(fast.get(), slow.get())) std::abort();
    }
    // Read as a sprite sheet: half the rows, a frame of them, then the rest.
    std::unique_ptr<tessel::render::IndexedPng> sheet;
    if (tessel::render::IndexedPng::open(file.string(), sheet, error) == tessel::render::IndexedPng::Opened::Yes) {
        const int half = sheet->height() / 2;
        if (sheet->readRowsUpTo(half, error) && half > 0) (void)sheet->expand(0, 0, sheet->width(), half);
        if (sheet->readRowsUpTo(sheet->height(), error)) (void)sheet->expand(0, half, sheet->width(), sheet->height() - half);
    }
    std::filesystem::remove(file);
    return 0;
}
