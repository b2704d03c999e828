#pragma once
// A file that appears under its name only once it is complete: bytes go to a temporary file in
// the same directory, which is synced and renamed over the target on commit. Until then the old
// file (if any) stays as it was; a discarded or abandoned writer leaves nothing behind.
#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>

namespace tessel {

class AtomicFile {
public:
    // Creates the temporary file (and the target's parent directories). On failure returns null
    // and says why in `error`.
    static std::unique_ptr<AtomicFile> create(const std::filesystem::path& target, mode_t mode,
                                              std::string& error);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool append(const char* data, std::size_t size);
    // Syncs, renames over the target and syncs the directory. False (and the temporary file
    // removed) when any step fails; the old target is then untouched.
    bool commit(std::string& error);
    void discard();
    const std::filesystem::path& target() const { return target_; }

private:
    AtomicFile(std::filesystem::path target, std::filesystem::path temp, int fd);
    std::filesystem::path target_;
    std::filesystem::path temp_;
    int fd_ = -1;
    bool failed_ = false;
    std::string failure_;
};

// Writes the whole content atomically; false with a reason on failure.
bool writeFileAtomically(const std::filesystem::path& target, const std::string& bytes, mode_t mode,
                         std::string& error);

// True for the names AtomicFile gives its temporary files next to `target`.
bool isTemporaryOf(const std::filesystem::path& candidate, const std::filesystem::path& target);

}  // namespace tessel
