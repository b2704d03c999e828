// Checks the committed asset set: every picture of the manifest at 1x, @2x and @4x with the
// right pixel size, the flags and avatars under their exact names, the masks grey, the
// spinner's frame data, the sounds, and the font names the renderer asks fontconfig for.
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "CountryNames.h"

namespace fs = std::filesystem;
using nlohmann::json;
using wickora::asset_test::kCountryNames;

namespace {

const fs::path& repoRoot() {
    // Built on the first call from a compile-time path, so the tests find the assets whatever
    // directory they are started in.
    static const fs::path root = WICKORA_SOURCE_DIR;
    return root;
}

std::string readFile(const fs::path& path) {
    // A file that cannot be opened gives an empty string and no error, so callers have to check
    // for emptiness themselves. Binary mode keeps the bytes unchanged for comparison.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

json readJson(const fs::path& path) {
    std::ifstream in(path);
    // Unlike readFile, a missing file throws here, and so does malformed JSON in the parse below.
    if (!in) throw std::runtime_error("cannot open " + path.string());
    return json::parse(in);
}

struct PngHeader {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Starts at -1, which is no PNG colour type, so an unfilled header cannot pass for grey, which
    // is 0.
    int colourType = -1;
};

// Joins four bytes, highest first: 00 00 01 68 gives 0x168 = 360. The caller must make sure that
// four bytes exist from the given position on.
std::uint32_t bigEndian32(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    // Without the cast, a byte above 0x7F could be a negative char and set all the higher bits of
    // the result.
    for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

// Reads the IHDR chunk, which a valid PNG always has first, right after the signature.
std::optional<PngHeader> readPngHeader(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // 26 bytes reach just far enough: signature 0 to 7, chunk length 8 to 11, "IHDR" 12 to 15,
    // width 16 to 19, height 20 to 23, bit depth 24, colour type 25. A shorter file counts as no
    // PNG.
    std::string head(26, '\0');
    if (!in.read(head.data(), static_cast<std::streamsize>(head.size()))) return std::nullopt;
    static constexpr std::string_view kSignature = "\x89PNG\r\n\x1a\n";
    if (std::string_view(head).substr(0, 8) != kSignature || head.substr(12, 4) != "IHDR") return std::nullopt;
    return PngHeader{bigEndian32(head, 16), bigEndian32(head, 20), static_cast<unsigned char>(head[25])};
}

// "assets/images/bg.png" at scale 2 is "assets/images/bg@2x.png".
fs::path variant(const std::string& path, int scale) {
    if (scale == 1) return repoRoot() / path;
    // Cuts the last four characters as ".png" without looking at them, so the path must have that
    // ending.
    return repoRoot() / (path.substr(0, path.size() - 4) + "@" + std::to_string(scale) + "x.png");
}

const json& manifest() {
    // Parsed once and shared by the tests. If reading throws, the static stays uninitialised and
    // the next caller tries again.
    static const json m = readJson(repoRoot() / "assets/manifest.json");
    return m;
}

const std::string kFlagDir = "assets/images/countryList/flags/";

}  // namespace

TEST(AssetManifest, EveryPictureExistsAtThreeScalesWithItsSize) {
    ASSERT_TRUE(manifest().is_object());
    // With an empty manifest the loop would check nothing and the test would pass.
    ASSERT_FALSE(manifest().empty());
    for (const auto& [path, size] : manifest().items()) {
        // Has to come before variant(), which removes four characters unseen.
        ASSERT_TRUE(path.ends_with(".png")) << path;
        const auto w = size.at("w").get<std::uint32_t>();
        const auto h = size.at("h").get<std::uint32_t>();
        for (const int scale : {1, 2, 4}) {
            const fs::path file = variant(path, scale);
            const auto header = readPngHeader(file);
            ASSERT_TRUE(header.has_value()) << file << " is missing or not a PNG";
            // The manifest holds the 1x size: 360 by 570 for bg.png means 720 by 1140 at @2x and
            // 1440 by 2280 at @4x.
            EXPECT_EQ(header->width, w * static_cast<std::uint32_t>(scale)) << file;
            EXPECT_EQ(header->height, h * static_cast<std::uint32_t>(scale)) << file;
        }
    }
}

TEST(AssetManifest, NamesThePicturesTheScreensUse) {
    // A sample across the screens, with the sizes the layouts give them.
    struct Case {
        std::string path;
        int w, h;
    };
    // The sizes are written out here because the test above takes the manifest's word for them; a
    // wrong manifest with equally wrong pictures would pass there.
    const std::vector<Case> cases = {
        {"assets/images/bg.png", 360, 570},
        {"assets/images/splash_logo.png", 215, 157},
        {"assets/images/top_logo.png", 42, 33},
        {"assets/images/more apps.png", 16, 16},
        {"assets/images/multipliers/1x.png", 21, 21},
        {"assets/images/multipliers/2x.png", 42, 21},
        {"assets/images/multipliers/5x.png", 42, 22},
        {"assets/images/next_btn.png", 49, 21},
        {"assets/images/EditScenes/challange_icon.png", 26, 47},
        {"assets/images/CropScene/crop_areaa.png", 320, 320},
        {"assets/images/setting/btn_on.png", 52, 22},
        {"assets/images/LoginScene/defaultAvatars/defaultAvatar 14.png", 107, 107},
        {"assets/sprites/indicator.png", 992, 893},
    };
    for (const auto& c : cases) {
        // The manifest is const, and operator[] on a const json object must not be given a missing
        // key, so a missing picture has to stop the test here.
        ASSERT_TRUE(manifest().contains(c.path)) << c.path;
        EXPECT_EQ(manifest()[c.path].at("w"), c.w) << c.path;
        EXPECT_EQ(manifest()[c.path].at("h"), c.h) << c.path;
    }
}

TEST(AssetFlags, EveryCountryAndNoneHasAFlagUnderItsExactName) {
    std::vector<std::string> names(kCountryNames.begin(), kCountryNames.end());
    // "None" is no country but has a flag picture too, which makes 195 + 1 = 196 names.
    names.emplace_back("None");
    for (const auto& name : names) {
        const std::string path = kFlagDir + name + ".png";
        EXPECT_TRUE(manifest().contains(path)) << path;
        EXPECT_TRUE(fs::is_regular_file(repoRoot() / path)) << path;
    }
    std::size_t flagsInManifest = 0;
    for (const auto& [path, size] : manifest().items()) flagsInManifest += path.starts_with(kFlagDir) ? 1 : 0;
    // The loop showed that the names have their flags; equal counts then show that the folder's
    // entries in the manifest hold no extra one.
    EXPECT_EQ(flagsInManifest, names.size()) << "a flag under a name no country has";
}

TEST(AssetAvatars, TextCopiesAreByteIdentical) {
    std::vector<std::string> pictures = {"assets/images/LoginScene/defaultAvatar.png"};
    for (int n = 1; n <= 14; ++n)
        pictures.push_back("assets/images/LoginScene/defaultAvatars/defaultAvatar " + std::to_string(n) + ".png");
    for (const auto& picture : pictures) {
        const std::string data = readFile(repoRoot() / picture);
        // readFile returns an empty string for a missing file, so a missing picture and a missing
        // copy would otherwise compare as equal.
        ASSERT_FALSE(data.empty()) << picture;
        EXPECT_EQ(readFile(repoRoot() / (picture + ".txt")), data) << picture << ".txt";
    }
}

TEST(AssetMasks, AreGreyPictures) {
    for (const std::string mask : {"assets/masks/avatarMask.png", "assets/masks/newMaska.png"}) {
        for (const int scale : {1, 2, 4}) {
            const auto header = readPngHeader(variant(mask, scale));
            ASSERT_TRUE(header.has_value()) << mask;
            // Colour type 0 in the header is greyscale without an alpha channel.
            EXPECT_EQ(header->colourType, 0) << variant(mask, scale) << " is not 8-bit grey";
        }
    }
}

TEST(AssetSpinner, FramesAreStoredInTextOrderOnTheSheet) {
    const json data = readJson(repoRoot() / "assets/sprites/indicator.json");
    const int sheetW = data.at("width");
    const int sheetH = data.at("height");
    EXPECT_EQ(sheetW, manifest().at("assets/sprites/indicator.png").at("w"));
    EXPECT_EQ(sheetH, manifest().at("assets/sprites/indicator.png").at("h"));

    std::vector<std::string> expected;
    for (int n = 1; n <= 88; ++n) expected.push_back(std::to_string(n));
    // Sorting as text puts "10" at index 1 and "2" after "19", so a frame's index in the sheet is
    // not its number minus one.
    std::sort(expected.begin(), expected.end());  // "1", "10", "11", ..., "9"

    const json& frames = data.at("frames");
    // Must stop the test on a mismatch, because expected[i] is read for each frame below.
    ASSERT_EQ(frames.size(), expected.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const json& f = frames[i];
        EXPECT_EQ(f.at("name"), expected[i]) << "frame " << i;
        EXPECT_EQ(f.at("w"), 97);
        EXPECT_EQ(f.at("h"), 97);
        const int x = f.at("x"), y = f.at("y");
        EXPECT_TRUE(x >= 0 && y >= 0 && x + 97 <= sheetW && y + 97 <= sheetH) << "frame " << i << " leaves the sheet";
        // Looking back at earlier frames alone compares each pair once, 88 * 87 / 2 = 3828 pairs.
        for (std::size_t j = 0; j < i; ++j) {
            const int ox = frames[j].at("x"), oy = frames[j].at("y");
            // Two squares overlap when their spans cross on both axes. The comparisons are strict,
            // so neighbours at x = 0 and x = 97 touch without counting as overlap.
            EXPECT_FALSE(x < ox + 97 && ox < x + 97 && y < oy + 97 && oy < y + 97)
                << "frames " << j << " and " << i << " overlap";
        }
    }
}

TEST(AssetSounds, EveryNamedSoundIsAnMp3) {
    for (const std::string name : {"btnTap", "correct", "wrong", "swipeSound", "panelSwipeSound", "quizCounter",
                                   "quizSound", "result", "bgmusic", "trunn"}) {
        const fs::path file = repoRoot() / "assets/sounds" / (name + ".mp3");
        const std::string head = readFile(file).substr(0, 3);
        // Also guards head[0] and head[1] below, since a missing file reads as an empty string.
        ASSERT_EQ(head.size(), 3u) << file << " is missing or empty";
        const bool id3 = head == "ID3";
        // An MPEG audio frame opens with eleven set bits: a full 0xFF, then the top three bits of
        // the next byte, as in 0xFB & 0xE0 = 0xE0.
        const bool frameSync = static_cast<unsigned char>(head[0]) == 0xFF &&
                               (static_cast<unsigned char>(head[1]) & 0xE0) == 0xE0;
        EXPECT_TRUE(id3 || frameSync) << file << " does not start like an MP3";
    }
}

namespace {

// Keeps an empty family when fontconfig finds nothing, so the name checks fail instead of reading
// a null pattern.
struct FontMatch {
    std::string family;
    int weight = 0;
};

// Matches a family the way the renderer does: the shipped file in a fresh configuration.
FontMatch matchFamily(FcConfig* config, const char* family) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    // The configuration's rules have to be applied to the pattern before the match, since they are
    // what can turn an app font name into a shipped family.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(config, pattern, &result);
    FontMatch match;
    if (found != nullptr) {
        FcChar8* name = nullptr;
        // The name points into the found pattern, so it is copied into the string before that
        // pattern is destroyed.
        if (FcPatternGetString(found, FC_FAMILY, 0, &name) == FcResultMatch)
            match.family = reinterpret_cast<const char*>(name);
        FcPatternGetInteger(found, FC_WEIGHT, 0, &match.weight);
        FcPatternDestroy(found);
    }
    FcPatternDestroy(pattern);
    return match;
}

}  // namespace

TEST(AssetFonts, AppFontNamesResolveToInstalledFreeFonts) {
    // The owner frees the configuration even when one of the ASSERT lines below returns early.
    const std::unique_ptr<FcConfig, decltype(&FcConfigDestroy)> owned(FcConfigCreate(), &FcConfigDestroy);
    FcConfig* config = owned.get();
    const std::string conf = (repoRoot() / "assets/fonts/fonts.conf").string();
    ASSERT_TRUE(FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(conf.c_str()), FcTrue)) << conf;
    ASSERT_TRUE(FcConfigBuildFonts(config));

    const FontMatch body = matchFamily(config, "Ebrima");
    EXPECT_EQ(body.family, "Open Sans");
    EXPECT_LT(body.weight, FC_WEIGHT_BOLD);

    // Same family as above, so the weight is the one thing that tells the two names apart.
    const FontMatch bold = matchFamily(config, "Ebrima Nagreta");
    EXPECT_EQ(bold.family, "Open Sans");
    EXPECT_GE(bold.weight, FC_WEIGHT_BOLD);

    const FontMatch digital = matchFamily(config, "DS-Digital");
    EXPECT_EQ(digital.family, "DSEG7 Classic");
}
