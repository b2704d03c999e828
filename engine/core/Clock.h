#pragma once
// Milliseconds since an arbitrary origin. The real clock follows the machine; the virtual clock
// moves only when told, so tests and scripts are repeatable. One virtual clock may be shared by
// several engine instances in one process.
namespace tessel {

class Clock {
public:
    virtual ~Clock() = default;
    virtual double nowMs() const = 0;
    virtual bool isVirtual() const = 0;
};

class RealClock final : public Clock {
public:
    RealClock();
    double nowMs() const override;
    bool isVirtual() const override { return false; }

private:
    double originNs_;
};

class VirtualClock final : public Clock {
public:
    explicit VirtualClock(double startMs = 0) : now_(startMs) {}
    double nowMs() const override { return now_; }
    bool isVirtual() const override { return true; }
    void advanceTo(double ms) {
        if (ms > now_) now_ = ms;
    }

private:
    double now_;
};

}  // namespace tessel
