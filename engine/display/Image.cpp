// Images, sprite sheets and sprites (reading a picture's header, probeImage, is in ImageProbe.cpp).
#include "display/Image.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "core/JsonRead.h"

namespace tessel {

Image::Image(const Directories& dirs, std::string file, BaseDir baseDir, double width, double height)
    : file_(std::move(file)), baseDir_(baseDir) {
    if (auto p = dirs.resolve(file_, baseDir_)) {
        path_ = p->string();
        info_ = probeImage(path_);
    }
    // Each side falls back on its own, without keeping proportions: width 50 and height 0 for a
    // 200x100 picture give 50x100. An unresolved file leaves path_ unset and info_ at its
    // defaults.
    w_ = width > 0 ? width : info_.pixelWidth;
    h_ = height > 0 ? height : info_.pixelHeight;
}

void Image::setSize(double w, double h) {
    w_ = w;
    h_ = h;
    invalidate();
}

// Answers a number counted from 1, as sequences use, so 0 is free to mean not found. The first of
// several equal names wins.
int ImageSheet::frameIndex(const std::string& name) const {
    for (std::size_t i = 0; i < frames.size(); ++i)
        if (frames[i].name == name) return static_cast<int>(i) + 1;
    return 0;
}

// Reads only the data file; the picture's name is just recorded. Failures found here are thrown as
// a runtime_error naming the data file.
ImageSheet loadImageSheet(const Directories& dirs, const std::string& pictureFile, const std::string& dataFile,
                          BaseDir baseDir) {
    auto fail = [&](const std::string& why) {
        return std::runtime_error("image sheet " + dataFile + ": " + why);
    };
    auto path = dirs.resolve(dataFile, baseDir);
    if (!path) throw fail("not a file name inside the app's directories");
    std::ifstream in(*path, std::ios::binary);
    if (!in) throw fail("cannot be read");
    std::stringstream buf;
    buf << in.rdbuf();
    // A failed parse becomes a discarded value, so one check below covers both broken JSON and a
    // top level that is not an object.
    nlohmann::json data = tessel::readJson(buf.str()).value_or(nlohmann::json(nlohmann::json::value_t::discarded));
    if (data.is_discarded() || !data.is_object()) throw fail("is not a JSON object");
    ImageSheet sheet;
    sheet.file = pictureFile;
    sheet.baseDir = baseDir;
    try {
        // A missing key or a wrong type throws from at() or get(), and the catch below rewords it.
        sheet.width = data.at("width").get<double>();
        sheet.height = data.at("height").get<double>();
        for (const auto& f : data.at("frames")) {
            SheetFrame fr;
            // A nameless frame is called by its number from 1, so the third becomes "3" and
            // frameIndex("3") finds it, unless an earlier frame has that name.
            fr.name = f.contains("name") ? f.at("name").get<std::string>() : std::to_string(sheet.frames.size() + 1);
            fr.x = f.at("x").get<double>();
            fr.y = f.at("y").get<double>();
            fr.w = f.at("w").get<double>();
            fr.h = f.at("h").get<double>();
            sheet.frames.push_back(std::move(fr));
        }
    } catch (const nlohmann::json::exception& e) {
        throw fail(std::string("bad field: ") + e.what());
    }
    if (sheet.frames.empty()) throw fail("has no frames");
    return sheet;
}

Sprite::Sprite(const Clock& clock, std::shared_ptr<const ImageSheet> sheet, std::vector<SpriteSequence> sequences)
    : clock_(clock), sheet_(std::move(sheet)), sequences_(std::move(sequences)) {
    if (!sheet_ || sheet_->frames.empty()) throw std::invalid_argument("Sprite: a sheet with frames is required");
    // Without sequences, one is made that runs through the whole sheet in order.
    if (sequences_.empty()) {
        SpriteSequence all;
        all.name = "default";
        for (std::size_t i = 1; i <= sheet_->frames.size(); ++i) all.frames.push_back(static_cast<int>(i));
        sequences_.push_back(std::move(all));
    }
    // Checked once here because later code relies on it: frameTime divides by the frame count, and
    // sheetFrame's result indexes the sheet.
    for (auto& s : sequences_) {
        if (s.frames.empty()) throw std::invalid_argument("Sprite: sequence \"" + s.name + "\" has no frames");
        for (int f : s.frames)
            if (f < 1 || f > static_cast<int>(sheet_->frames.size()))
                throw std::invalid_argument("Sprite: sequence \"" + s.name + "\" names a frame the sheet lacks");
    }
}

namespace {
// timeMs covers one pass of the whole sequence: 800 over 8 frames is 100 each. Zero or less means
// 30 frames a second.
double frameTime(const SpriteSequence& s) {
    return s.timeMs > 0 ? s.timeMs / static_cast<double>(s.frames.size()) : 1000.0 / 30.0;
}
}  // namespace

void Sprite::setSequence(const std::string& sequenceName) {
    for (std::size_t i = 0; i < sequences_.size(); ++i) {
        if (sequences_[i].name == sequenceName) {
            current_ = i;
            // Switching always stops on the first frame; play() must be called to start the new
            // sequence.
            playing_ = false;
            pausedFrame_ = 1;
            invalidate();
            return;
        }
    }
    throw std::invalid_argument("Sprite: no sequence named \"" + sequenceName + "\"");
}

void Sprite::play() {
    if (isPlaying()) return;
    if (playing_) pausedFrame_ = 1;  // a finished sequence plays again from its start
    // The start is set back so that frame() resumes where it stopped: paused on frame 3 at 100 ms
    // a frame, it lies 200 ms in the past.
    startMs_ = clock_.nowMs() - (pausedFrame_ - 1) * frameTime(sequences_.at(current_));
    playing_ = true;
    invalidate();
}

void Sprite::pause() {
    if (!playing_) return;
    // Must be read before playing_ is cleared, after which frame() would return the old
    // pausedFrame_.
    pausedFrame_ = frame();
    playing_ = false;
    invalidate();
}

// playing_ stays true after the last loop, so the end is judged by time: 4 frames of 100 ms looped
// twice play for 800 ms.
bool Sprite::isPlaying() const {
    if (!playing_) return false;
    const auto& s = sequences_.at(current_);
    if (s.loopCount <= 0) return true;
    double elapsed = clock_.nowMs() - startMs_;
    return elapsed < frameTime(s) * static_cast<double>(s.frames.size()) * s.loopCount;
}

void Sprite::setFrame(int indexInSequence) {
    const auto& s = sequences_.at(current_);
    int n = static_cast<int>(s.frames.size());
    pausedFrame_ = std::max(1, std::min(n, indexInSequence));
    // Moves the start so the clock gives the chosen frame now. Loops count afresh from here, so a
    // finished sequence runs again.
    if (playing_) startMs_ = clock_.nowMs() - (pausedFrame_ - 1) * frameTime(s);
    invalidate();
}

int Sprite::frame() const {
    if (!playing_) return pausedFrame_;
    const auto& s = sequences_.at(current_);
    auto n = static_cast<long long>(s.frames.size());
    // Whole frames elapsed since the start. With 4 frames of 100 ms and 2 loops, 650 ms is step 6,
    // and 6 % 4 + 1 gives frame 3; from 800 ms on it stays at 4.
    auto step = static_cast<long long>(std::floor((clock_.nowMs() - startMs_) / frameTime(s)));
    if (step < 0) step = 0;
    if (s.loopCount > 0 && step >= n * s.loopCount) return static_cast<int>(n);  // ended on the last frame
    return static_cast<int>(step % n) + 1;
}

// Turns a position in the sequence into a sheet frame, both counted from 1: in a sequence of 5, 6,
// 7, position 2 is sheet frame 6.
int Sprite::sheetFrame() const { return sequences_.at(current_).frames.at(static_cast<std::size_t>(frame() - 1)); }

// Size follows the frame showing now, so it can change during play when the sheet's frames differ.
double Sprite::width() const { return sheet_->frames.at(static_cast<std::size_t>(sheetFrame() - 1)).w; }
double Sprite::height() const { return sheet_->frames.at(static_cast<std::size_t>(sheetFrame() - 1)).h; }

}  // namespace tessel
