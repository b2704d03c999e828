#pragma once
// Internal to the renderer: decodes picture files on a worker thread of low priority, so that
// pictures a screen holds but does not show yet (a hidden card, a scene fading in after the
// leaving one faded out) are ready when they are first drawn, instead of being decoded in that
// frame. The worker starts with the first file asked for and ends with the decoder.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "render/Picture.h"

namespace tessel::render {

class PictureDecoder {
public:
    struct Result {
        SurfaceRef surface;  // empty when the file could not be decoded
        std::string error;
    };

    PictureDecoder() = default;
    ~PictureDecoder();
    PictureDecoder(const PictureDecoder&) = delete;
    PictureDecoder& operator=(const PictureDecoder&) = delete;

    // Asks for a file to be decoded ahead; a file already asked for is not asked again.
    void ask(const std::string& file);
    // What was decoded of a file asked for: waits when it is being decoded now. A file not
    // started yet is withdrawn (null), so that the caller decodes it at once itself.
    std::optional<Result> take(const std::string& file);
    bool asked(const std::string& file);

private:
    enum class State { Queued, Decoding, Done };
    struct Job {
        State state = State::Queued;
        Result result;
    };
    void run();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, Job> jobs_;
    std::deque<std::string> queue_;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace tessel::render
