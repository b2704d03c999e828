// Picture probing and decoding: any bytes in a picture file give a size or a refusal, never a
// crash, and decoding agrees with probing about what is a picture.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "display/Image.h"
#include "support/HeadlessHarness.h"
#include "render/Picture.h"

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
    std::filesystem::remove(file);
    return 0;
}
