/*
 * Writes a file by filling a temporary sibling and renaming it over the target. A writer comes
 * from create, takes bytes through append and ends in commit or discard; fd_ is the shared state,
 * and -1 means the writer is finished. A write error is remembered in failed_, so callers may
 * ignore what append returns and learn of it from commit.
 */
#include "storage/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

namespace tessel {
namespace {

constexpr const char* kTempMarker = ".tmp-";

// Reads errno, so call it straight after the failing call, before a close or unlink can change the
// value.
std::string errnoText(const std::string& what, const std::filesystem::path& p) {
    return what + " " + p.string() + ": " + std::strerror(errno);
}

// Makes the rename itself durable.
void syncDirectory(const std::filesystem::path& dir) {
    // A bare target such as "save.json" has an empty parent path, which stands for the current
    // directory.
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

AtomicFile::AtomicFile(std::filesystem::path target, std::filesystem::path temp, int fd)
    : target_(std::move(target)), temp_(std::move(temp)), fd_(fd) {}

AtomicFile::~AtomicFile() { discard(); }

std::unique_ptr<AtomicFile> AtomicFile::create(const std::filesystem::path& target, mode_t mode,
                                               std::string& error) {
    if (target.filename().empty()) {
        error = "no file name in " + target.string();
        return nullptr;
    }
    std::error_code ec;
    if (target.has_parent_path()) {
        std::filesystem::create_directories(target.parent_path(), ec);
        if (ec) {
            error = "cannot create " + target.parent_path().string() + ": " + ec.message();
            return nullptr;
        }
    }
    // For "data/save.json" this gives "data/save.json.tmp-XXXXXX". Staying in the target's
    // directory keeps both names on one file system, which rename needs.
    std::string pattern = (target.parent_path() / (target.filename().string() + kTempMarker + "XXXXXX")).string();
    // mkostemp overwrites the X's in place, so it needs a writable, null-terminated buffer.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        error = errnoText("cannot create a temporary file for", target);
        return nullptr;
    }
    std::filesystem::path temp(name.data());
    // mkostemp creates the file with owner-only access; fchmod sets the requested mode regardless
    // of the umask.
    if (::fchmod(fd, mode) != 0) {
        error = errnoText("cannot set the mode of", temp);
        ::close(fd);
        ::unlink(temp.c_str());
        return nullptr;
    }
    return std::unique_ptr<AtomicFile>(new AtomicFile(target, temp, fd));
}

bool AtomicFile::append(const char* data, std::size_t size) {
    if (fd_ < 0 || failed_) return false;
    while (size > 0) {
        ssize_t n = ::write(fd_, data, size);
        if (n < 0) {
            // Interrupted before anything was written, so the same bytes are tried again.
            if (errno == EINTR) continue;
            failed_ = true;
            failure_ = errnoText("cannot write", temp_);
            return false;
        }
        // write may accept fewer bytes than asked; the loop goes on with the rest.
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool AtomicFile::commit(std::string& error) {
    if (fd_ < 0) {
        error = "already closed: " + target_.string();
        return false;
    }
    if (failed_) {
        error = failure_;
        discard();
        return false;
    }
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // incomplete content.
    if (::fsync(fd_) != 0) {
        error = errnoText("cannot sync", temp_);
        discard();
        return false;
    }
    int fd = fd_;
    // Cleared before close so the destructor's discard cannot close the descriptor a second time.
    // From here on discard does nothing, so the error paths below unlink the temporary file
    // themselves.
    fd_ = -1;
    if (::close(fd) != 0) {
        error = errnoText("cannot close", temp_);
        ::unlink(temp_.c_str());
        return false;
    }
    if (::rename(temp_.c_str(), target_.c_str()) != 0) {
        error = errnoText("cannot replace", target_);
        ::unlink(temp_.c_str());
        return false;
    }
    syncDirectory(target_.parent_path());
    return true;
}

void AtomicFile::discard() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
    ::unlink(temp_.c_str());
}

bool writeFileAtomically(const std::filesystem::path& target, const std::string& bytes, mode_t mode,
                         std::string& error) {
    auto file = AtomicFile::create(target, mode, error);
    if (!file) return false;
    file->append(bytes.data(), bytes.size());  // a failed write is reported by commit
    return file->commit(error);
}

// The 6 is the length of the suffix mkostemp fills in: for target "a.json" the prefix
// "a.json.tmp-" has 11 characters, so a match has 17. Parent paths are compared as written,
// without consulting the disk.
bool isTemporaryOf(const std::filesystem::path& candidate, const std::filesystem::path& target) {
    std::string prefix = target.filename().string() + kTempMarker;
    std::string name = candidate.filename().string();
    return candidate.parent_path() == target.parent_path() && name.size() == prefix.size() + 6 &&
           name.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace tessel
