// A device that cannot save (disk full, read-only): the player is told once, what the app holds in
// memory stays right, and what was stored before is not damaged.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include "AppHarness.h"
#include "utilities/SaveFailureNotice.h"
#include "utilities/records.h"

namespace wickora::test {
namespace {

// Files may grow no larger than `bytes` while it lives, as on a full disk (this works for root
// too, unlike a read-only folder). Writing past the limit fails with EFBIG instead of a signal.
class FullDisk {
public:
    explicit FullDisk(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FullDisk() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit saved_{};
    void (*oldHandler_)(int) = nullptr;
};

int alertsSaying(AppHarness& h, const std::string& message) {
    int n = 0;
    for (const auto& a : h.harness.platform().alerts()) n += a.message == message ? 1 : 0;
    return n;
}

TEST(SaveFailure, ThePlayerIsToldOnceAndTheStoredCopyStaysWhole) {
    KeptDataDir dir;
    std::string before;
    {
        AppHarness h(dir.path);
        h.parse().setName("Ravi");
        before = *tessel::files::read(h.harness.engine().directories(), "parse.json", tessel::BaseDir::Documents);

        {
            FullDisk full(before.size() + 16);
            for (int i = 0; i < 3; ++i) h.parse().setName("Ravi " + std::string(4096, 'a' + i));
            h.parse().setUserCountry("India");
            h.advance(300);
        }
        EXPECT_EQ(alertsSaying(h, SaveFailureNotice::kMessage), 1);
        EXPECT_EQ(h.harness.platform().openAlert()->title, "Wickora");
        // In memory the app goes on with what it was given.
        EXPECT_EQ(h.parse().getName(), "Ravi " + std::string(records::kMaxTextLength - 5, 'c'));
        EXPECT_EQ(h.parse().getUserCountry(), "India");
        EXPECT_EQ(*tessel::files::read(h.harness.engine().directories(), "parse.json", tessel::BaseDir::Documents),
                  before);
    }
    AppHarness restarted(dir.path);
    EXPECT_EQ(restarted.parse().getName(), "Ravi");
    EXPECT_EQ(alertsSaying(restarted, SaveFailureNotice::kMessage), 0);
}

}  // namespace
}  // namespace wickora::test
