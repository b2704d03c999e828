// The process-wide font configuration: the one piece of shared state the engine allows. It is
// built once, and rebuilt only when a new app font file is added, which happens at start-up.
// Parsing the system's fontconfig files takes a good share of a launch, so a build runs on a
// thread of its own; the first text (or the set-up's result) waits for it, nothing else does.
#include "render/FontSystem.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
#include <map>
#include <system_error>
#include <vector>

#include "render/Fonts.h"

namespace fs = std::filesystem;

namespace tessel {
namespace {

// The font map and the one context every text is laid out with.
struct FontContext {
    PangoFontMap* map = nullptr;
    PangoContext* context = nullptr;
};

FontContext makeFontContext(FcConfig* config) {
    FontContext out;
    out.map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(out.map), config);
    out.context = pango_font_map_create_context(out.map);
    cairo_font_options_t* opts = cairo_font_options_create();
    // Layout in content units must not depend on the pixel scale it is later drawn at.
    cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(opts, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(out.context, opts);
    cairo_font_options_destroy(opts);
    pango_context_set_round_glyph_positions(out.context, FALSE);
    return out;
}

// A new layout of text in the style on the context (caller unrefs).
PangoLayout* layoutOn(PangoContext* context, const std::string& text, const TextStyle& style) {
    PangoLayout* layout = pango_layout_new(context);
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, style.font.c_str());
    const double size = std::max(style.fontSize, 0.1);
    pango_font_description_set_absolute_size(desc, size * PANGO_SCALE);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    if (style.wrapWidth > 0) {
        pango_layout_set_width(layout, static_cast<int>(std::lround(style.wrapWidth * PANGO_SCALE)));
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    }
    PangoAlignment align = PANGO_ALIGN_LEFT;
    if (style.align == TextAlign::Center) align = PANGO_ALIGN_CENTER;
    if (style.align == TextAlign::Right) align = PANGO_ALIGN_RIGHT;
    pango_layout_set_alignment(layout, align);
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    return layout;
}

// Lays out a sample in the default text style, so the face is found and opened before the first
// real text needs it.
void warmUp(PangoContext* context) {
    PangoLayout* layout = layoutOn(context, "Tessel 0123456789", TextStyle{});
    PangoRectangle logical{};
    pango_layout_get_extents(layout, nullptr, &logical);
    g_object_unref(layout);
}

struct BuiltConfig {
    FcConfig* config = nullptr;  // null when the build failed
    FontContext fonts;           // made with it, when asked for
    std::string error;
};

// The system's configuration plus the app's files and font folders; with `withContext`, also the
// font map and context on it, warmed up. Touches no state of the engine's, so it can run on any
// thread.
BuiltConfig buildConfig(const std::vector<fs::path>& confFiles, const std::vector<fs::path>& fontDirs,
                        bool withContext) {
    BuiltConfig out;
    FcConfig* fresh = FcInitLoadConfig();
    if (!fresh) {
        out.error = "fontconfig: could not load the system configuration";
        return out;
    }
    for (const auto& file : confFiles) {
        if (!FcConfigParseAndLoad(fresh, reinterpret_cast<const FcChar8*>(file.c_str()), FcTrue)) {
            out.error = "fontconfig: could not parse " + file.string();
            FcConfigDestroy(fresh);
            return out;
        }
    }
    if (!FcConfigBuildFonts(fresh)) {
        out.error = "fontconfig: could not build the font list";
        FcConfigDestroy(fresh);
        return out;
    }
    for (const auto& dir : fontDirs) FcConfigAppFontAddDir(fresh, reinterpret_cast<const FcChar8*>(dir.c_str()));
    out.config = fresh;
    if (withContext) {
        // Current before Pango starts, so its own start-up does not parse the system's files again.
        FcConfigSetCurrent(fresh);
        out.fonts = makeFontContext(fresh);
        warmUp(out.fonts.context);
    }
    return out;
}

struct FontState {
    FcConfig* config = nullptr;
    PangoFontMap* map = nullptr;
    PangoContext* context = nullptr;
    std::vector<fs::path> confFiles;  // app files loaded on top of the system configuration
    std::vector<fs::path> fontDirs;
    std::map<fs::path, FontSetupResult> outcomes;  // per app file, once its build has ended
    std::future<BuiltConfig> pending;              // a build in flight, for pendingFile
    fs::path pendingFile;
    unsigned generation = 0;

    FontState() = default;
    FontState(const FontState&) = delete;
    FontState& operator=(const FontState&) = delete;

    void begin(const fs::path& file) {
        if (pending.valid() && pendingFile == file) return;  // under way: nobody waits for it yet
        finishPending();
        if (outcomes.count(file)) return;
        confFiles.push_back(file);
        fontDirs.push_back(file.parent_path());
        pendingFile = file;
        pending = std::async(std::launch::async, buildConfig, confFiles, fontDirs, map == nullptr);
    }

    // Ready for texts: the build in flight taken in, or else at least the system's own.
    void settle() {
        finishPending();
        if (!config) adopt(buildConfig(confFiles, fontDirs, map == nullptr));
    }

    // A build that has ended is taken in; one still running is left to run.
    void takeInEnded() {
        if (pending.valid() && pending.wait_for(std::chrono::seconds(0)) == std::future_status::ready) finishPending();
    }

    void finishPending() {
        if (pending.valid()) {
            BuiltConfig built = pending.get();
            FontSetupResult& outcome = outcomes[pendingFile];
            if (built.config) {
                adopt(std::move(built));
                outcome.appFontsLoaded = true;
            } else {
                // Keep the configuration that worked; forget the file that broke it.
                confFiles.pop_back();
                fontDirs.pop_back();
                outcome.ok = false;
                outcome.message = built.error;
            }
        }
    }

    void adopt(BuiltConfig built) {
        if (!built.config) return;
        if (built.fonts.map) {
            map = built.fonts.map;
            context = built.fonts.context;
        } else {
            // Made current too, so GTK's widgets use it rather than a configuration of their own.
            FcConfigSetCurrent(built.config);
            pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), built.config);
        }
        // The first configuration makes nothing stale: no text can be laid out before it.
        if (config) {
            FcConfigDestroy(config);
            ++generation;
        }
        config = built.config;
    }
};

FontState& state() {
    // The accepted process-wide font configuration. It lives until the process ends: Pango and
    // fontconfig keep caches that are only whole while the font map is alive.
    static FontState* const s = new FontState();
    return *s;
}

// The app's file under a resource folder, or empty when it has none.
fs::path appFontFile(const fs::path& resourceDir) {
    std::error_code ec;
    const fs::path file = fs::weakly_canonical(resourceDir / "assets" / "fonts" / "fonts.conf", ec);
    if (ec || !fs::is_regular_file(file, ec)) return {};
    return file;
}

FontState& settled() {
    FontState& s = state();
    s.settle();
    return s;
}

}  // namespace

void beginFontSetup(const fs::path& resourceDir) {
    const fs::path file = appFontFile(resourceDir);
    if (!file.empty()) state().begin(file);
}

std::optional<FontSetupResult> fontSetupOutcome(const fs::path& resourceDir) {
    const fs::path file = appFontFile(resourceDir);
    if (file.empty()) return FontSetupResult{};
    FontState& s = state();
    s.takeInEnded();
    auto it = s.outcomes.find(file);
    if (it == s.outcomes.end()) return std::nullopt;
    return it->second;
}

FontSetupResult configureFonts(const fs::path& resourceDir) {
    const fs::path file = appFontFile(resourceDir);
    if (file.empty()) return {};
    FontState& s = state();
    s.begin(file);
    s.settle();
    return s.outcomes[file];
}

std::string resolvedFontFamily(const std::string& name) {
    FontState& s = settled();
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcConfigSubstitute(s.config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult res = FcResultNoMatch;
    FcPattern* match = FcFontMatch(s.config, pattern, &res);
    std::string family;
    FcChar8* value = nullptr;
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &value) == FcResultMatch) family = reinterpret_cast<const char*>(value);
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return family;
}

namespace fontsystem {

PangoContext* context() { return settled().context; }
unsigned generation() {
    // Asked every frame: a frame without texts must not wait for the fonts.
    FontState& s = state();
    s.takeInEnded();
    return s.generation;
}

PangoLayout* makeLayout(const std::string& text, const TextStyle& style) { return layoutOn(context(), text, style); }

TextMetrics blockMetrics(PangoLayout* layout, const TextStyle& style) {
    PangoRectangle logical{};
    pango_layout_get_extents(layout, nullptr, &logical);
    TextMetrics m;
    m.width = style.wrapWidth > 0 ? style.wrapWidth : static_cast<double>(logical.width) / PANGO_SCALE;
    m.height = style.fixedHeight > 0 ? style.fixedHeight : static_cast<double>(logical.height) / PANGO_SCALE;
    return m;
}

}  // namespace fontsystem

TextMetrics FontTextMeasurer::measure(const std::string& text, const TextStyle& style) const {
    PangoLayout* layout = fontsystem::makeLayout(text, style);
    TextMetrics m = fontsystem::blockMetrics(layout, style);
    g_object_unref(layout);
    return m;
}

}  // namespace tessel

#if defined(__SANITIZE_ADDRESS__)
// fontconfig stores pattern elements as offsets from the pattern, which the leak checker cannot
// follow, so memory owned by the live font map looks lost. Only those reports are silenced.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif
