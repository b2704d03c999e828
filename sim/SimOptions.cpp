/*
 * Turns the command line into SimOptions, finds the resource folder and reads the settings file.
 * Parsing and loading report failure as an empty optional with the reason in error, while
 * resourceDirectory falls back to another folder when its search finds nothing. Loading builds on
 * the other two: a path from the options comes first, then the environment variable, then a file
 * under the resource folder.
 */
#include "SimOptions.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "core/JsonRead.h"

namespace sim {

std::string usageText() {
    return "usage: wickora-sim [--headless] [--script FILE] [--app NAME] [--settings FILE] [--data-dir DIR]\n"
           "                   [--out DIR] [--model NAME] [--pixels WxH] [--environment simulator|device]\n"
           "                   [--clock virtual|real] [--push-token TOKEN] [--no-share] [--quiet] [--debug]\n"
           "                   [--camera-picture FILE] [--first-frame]\n";
}

std::optional<SimOptions> parseOptions(int argc, char** argv, std::string& error) {
    SimOptions o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument whatever it looks like, so "--script --quiet" makes "--quiet"
        // the script's name. Advancing i here keeps the main loop from reading the value again as
        // an option.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = a + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--quiet") {
            o.quiet = true;
        } else if (a == "--no-share") {
            o.share = false;
        } else if (a == "--debug") {
            o.debug = true;
        } else if (a == "--first-frame") {
            o.exitAtFirstFrame = true;
        } else if (a == "--script" || a == "--settings" || a == "--data-dir" || a == "--out" || a == "--app" ||
                   a == "--model" || a == "--pixels" || a == "--environment" || a == "--clock" ||
                   a == "--push-token" || a == "--camera-picture") {
            if (!value(v)) return std::nullopt;
            if (a == "--script") o.script = v;
            if (a == "--settings") o.settings = v;
            if (a == "--data-dir") o.dataDir = v;
            if (a == "--out") o.outputDir = v;
            if (a == "--app") o.app = v;
            if (a == "--camera-picture") {
                if (!std::filesystem::is_regular_file(v)) {
                    error = "--camera-picture: no file " + v;
                    return std::nullopt;
                }
                // Stored as an absolute path, so it still names the same file if the working
                // directory changes later.
                o.cameraPicture = std::filesystem::absolute(v);
            }
            if (a == "--model") o.device.model = v;
            if (a == "--push-token") {
                // The push relay's form of a device address.
                const bool ok = v.size() >= 8 && v.size() <= 256 &&
                                v.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_.:-") ==
                                    std::string::npos;
                if (!ok) {
                    error = "--push-token takes 8 to 256 letters, digits or _.:-";
                    return std::nullopt;
                }
                o.pushToken = v;
            }
            if (a == "--environment") {
                if (v != "simulator" && v != "device") {
                    error = "--environment takes simulator or device";
                    return std::nullopt;
                }
                o.device.environment = v;
            }
            if (a == "--clock") {
                if (v != "virtual" && v != "real") {
                    error = "--clock takes virtual or real";
                    return std::nullopt;
                }
                o.virtualClock = v == "virtual";
            }
            if (a == "--pixels") {
                int w = 0, h = 0;
                char x = 0;
                std::istringstream in(v);
                // For "640x1136" the reads give w = 640, x = 'x' and h = 1136, and reading the
                // last number runs into the end of the text, which sets eof. "640x1136px" stops at
                // the p, leaves eof unset and is refused. Each side must lie between 16 and 8192.
                if (!(in >> w >> x >> h) || (x != 'x' && x != 'X') || w < 16 || h < 16 || w > 8192 || h > 8192 ||
                    !in.eof()) {
                    error = "--pixels takes WIDTHxHEIGHT, e.g. 640x1136";
                    return std::nullopt;
                }
                o.device.pixelWidth = w;
                o.device.pixelHeight = h;
            }
        } else if (a == "--help" || a == "-h") {
            // The empty error marks a request for help: main then prints the usage text with no
            // reason in front of it.
            error = "";
            return std::nullopt;
        } else {
            error = "unknown option " + a;
            return std::nullopt;
        }
    }
    // Worked out after the loop so that the order of options does not matter and the last --model
    // counts. A model such as "iPhone" or "iPad" gives "iPhone OS"; one that does not begin with
    // "iP" gives "Android".
    o.device.platformName = o.device.model.starts_with("iP") ? "iPhone OS" : "Android";
    return o;
}

std::filesystem::path resourceDirectory(const char* argv0) {
    namespace fs = std::filesystem;
    // With an error_code the file system calls report trouble instead of throwing, so a folder
    // that cannot be examined simply counts as no match.
    std::error_code ec;
    // Walk up from the program (build/sim/wickora-sim) to the folder holding assets/ and sim/.
    fs::path exe = fs::canonical("/proc/self/exe", ec);
    // Without a readable /proc entry the path is built from argv0, taken relative to the current
    // folder.
    if (ec) exe = fs::absolute(argv0, ec);
    for (fs::path p = exe.parent_path(); !p.empty(); p = p.parent_path()) {
        if (fs::is_directory(p / "assets", ec) && fs::is_directory(p / "sim", ec)) return p;
        // The parent of the root is the root itself, so p never becomes empty for an absolute path
        // and the walk would not end without this stop.
        if (p == p.root_path()) break;
    }
#ifdef WICKORA_SOURCE_DIR
    return fs::path(WICKORA_SOURCE_DIR);
#else
    return fs::current_path(ec);
#endif
}

std::optional<nlohmann::json> loadSettings(const SimOptions& options, const std::filesystem::path& resourceDir,
                                           std::string& error) {
    std::filesystem::path file = options.settings;
    if (file.empty()) {
        const char* env = std::getenv("WICKORA_SETTINGS");
        // A variable that is set but empty counts as unset, and the default file is used.
        file = env && *env ? std::filesystem::path(env) : resourceDir / ".local" / "settings.json";
    }
    std::ifstream in(file);
    if (!in) {
        // Only a file named on the command line has to be readable. If the one from the
        // environment or the default place cannot be opened, the caller gets an empty record,
        // which wickoraApp's launcher answers with its built-in settings.
        if (!options.settings.empty()) {
            error = "cannot read the settings file " + file.string();
            return std::nullopt;
        }
        return nlohmann::json::object();
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // When readJson yields nothing, a discarded value takes its place, so the test below refuses
    // it in the same way as valid JSON of another kind, such as a list.
    auto j = tessel::readJson(text).value_or(nlohmann::json(nlohmann::json::value_t::discarded));
    if (j.is_discarded() || !j.is_object()) {
        // The file's content may hold secrets: name the file, never echo it.
        error = "the settings file " + file.string() + " is not a JSON record";
        return std::nullopt;
    }
    return j;
}

}  // namespace sim
