#pragma once
// Pictures by file. "name.png" is drawn from "name@4x.png" when the display scale is 3 or more
// and that file exists, from "name@2x.png" when the scale is 1.5 or more and it exists, else from
// "name.png". An image's natural size is the 1x file's pixel size in content units.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "display/DisplayObject.h"

namespace tessel {

struct ImageInfo {
    bool ok = false;
    int pixelWidth = 0, pixelHeight = 0;
};
// Pictures larger than this on either side are refused (a hostile download must not exhaust memory).
inline constexpr int kMaxPictureSide = 16384;
inline constexpr long long kMaxPicturePixels = 64LL * 1024 * 1024;
// Reads a picture's pixel size from its header (PNG or JPEG) without decoding it; ok is false
// when it is not a picture that can be drawn.
ImageInfo probeImage(const std::string& path);
// The same for a whole file already read.
ImageInfo probeImageBytes(const unsigned char* data, std::size_t size);

class Image : public DisplayObject {
public:
    // width/height <= 0: the natural size of the file.
    Image(const Directories& dirs, std::string file, BaseDir baseDir = BaseDir::Resource,
          double width = 0, double height = 0);
    const std::string& file() const { return file_; }
    BaseDir baseDir() const { return baseDir_; }
    const std::string& resolvedPath() const { return path_; }  // the 1x file's full path
    bool isLoaded() const { return info_.ok; }                 // false: file missing or not a picture
    double width() const override { return w_; }
    double height() const override { return h_; }
    void setSize(double w, double h) override;
    Kind kind() const override { return Kind::Image; }

private:
    std::string file_;
    BaseDir baseDir_;
    std::string path_;
    ImageInfo info_;
    double w_, h_;
};

// A sprite sheet: frames are rectangles on one picture, given in 1x units. The "@2x"/"@4x"
// pictures hold the same frames at two and four times the pixels.
struct SheetFrame {
    std::string name;
    double x = 0, y = 0, w = 0, h = 0;
};
struct ImageSheet {
    std::string file;  // the 1x picture
    BaseDir baseDir = BaseDir::Resource;
    double width = 0, height = 0;  // sheet size at 1x
    std::vector<SheetFrame> frames;  // 1-based frame numbers index this list
    // Frame number (1-based) of a frame name, or 0.
    int frameIndex(const std::string& name) const;
};
// Loads a sheet described by a JSON file {"width","height","frames":[{"name","x","y","w","h"}]}
// lying beside the picture. Throws std::runtime_error with a clear message on a bad file.
ImageSheet loadImageSheet(const Directories& dirs, const std::string& pictureFile,
                          const std::string& dataFile, BaseDir baseDir = BaseDir::Resource);

struct SpriteSequence {
    std::string name;
    std::vector<int> frames;  // 1-based frame numbers, in play order
    double timeMs = 1000;     // for one pass over the frames
    int loopCount = 0;        // 0: loop without end
};

// An animated frame of a sheet. The frame shown is computed from the clock while playing; on the
// runtime's appClock() it stands still while the app is suspended.
class Sprite : public DisplayObject {
public:
    Sprite(const Clock& clock, std::shared_ptr<const ImageSheet> sheet, std::vector<SpriteSequence> sequences);
    void setSequence(const std::string& name);
    void play();
    void pause();
    bool isPlaying() const;
    void setFrame(int indexInSequence);  // 1-based index into the current sequence
    int frame() const;                   // 1-based index into the current sequence, now
    int sheetFrame() const;              // the sheet frame number shown now
    const ImageSheet& sheet() const { return *sheet_; }
    const std::string& sequence() const { return sequences_.at(current_).name; }

    double width() const override;
    double height() const override;
    Kind kind() const override { return Kind::Sprite; }

private:
    const Clock& clock_;
    std::shared_ptr<const ImageSheet> sheet_;
    std::vector<SpriteSequence> sequences_;
    std::size_t current_ = 0;
    bool playing_ = false;
    double startMs_ = 0;
    int pausedFrame_ = 1;
};

}  // namespace tessel
