/*
 * Runs picture decoding on one worker thread, with the job map, the queue and the stop flag shared
 * under a single mutex. A path goes from Queued to Decoding to Done, and its result stays in the
 * map until a caller takes it or a new request needs the room. Decoding itself runs unlocked, so
 * other files can be queued or withdrawn meanwhile.
 */
#include "render/PictureDecoder.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <utility>

namespace tessel::render {
namespace {

// Decoded pictures nobody took (a screen that went before showing them) are not kept past this.
constexpr std::size_t kMaxJobs = 48;

}  // namespace

PictureDecoder::~PictureDecoder() {
    {
        // A decode already running is finished before the join below returns; only queued files
        // are dropped.
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    changed_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void PictureDecoder::ask(const std::string& file) {
    {
        std::lock_guard lock(mutex_);
        if (jobs_.count(file)) return;
        // Queued and running jobs count too: with 48 of them and none done, the request is dropped
        // and a later take() returns null.
        if (jobs_.size() >= kMaxJobs) {
            auto done = std::find_if(jobs_.begin(), jobs_.end(), [](const auto& kv) { return kv.second.state == State::Done; });
            if (done == jobs_.end()) return;
            jobs_.erase(done);
        }
        jobs_[file];
        queue_.push_back(file);
        if (!worker_.joinable()) worker_ = std::thread([this] { run(); });
    }
    // Wakes all, because callers waiting in take() share this condition with the worker.
    changed_.notify_all();
}

bool PictureDecoder::asked(const std::string& file) {
    std::lock_guard lock(mutex_);
    return jobs_.count(file) != 0;
}

std::optional<PictureDecoder::Result> PictureDecoder::take(const std::string& file) {
    std::unique_lock lock(mutex_);
    auto it = jobs_.find(file);
    if (it == jobs_.end()) return std::nullopt;
    if (it->second.state == State::Queued) {
        std::erase(queue_, file);
        jobs_.erase(it);
        return std::nullopt;
    }
    // The iterator outlives the unlocked wait, since a map keeps its other nodes in place on
    // insert and erase.
    changed_.wait(lock, [&] { return it->second.state == State::Done; });
    Result r = std::move(it->second.result);
    jobs_.erase(it);
    return r;
}

void PictureDecoder::run() {
    // Only the time the frames leave over: the frame thread goes first on a busy core.
    sched_param idle{};
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle);
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        const std::string file = std::move(queue_.front());
        queue_.pop_front();
        jobs_[file].state = State::Decoding;
        lock.unlock();
        Result r;
        r.surface = decodePicture(file, r.error);
        lock.lock();
        Job& job = jobs_[file];
        job.result = std::move(r);
        job.state = State::Done;
        changed_.notify_all();
    }
}

}  // namespace tessel::render
