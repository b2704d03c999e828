#pragma once
// A library opened at run time rather than linked, for those whose loading would slow every
// launch. Its functions are bound by name into pointers typed from the library's own header, so
// a mismatch fails to compile. Nothing closes it unless asked: the libraries it serves keep
// threads or registered types that outlive any point where unloading would be safe.
#include <dlfcn.h>

#include <string>

namespace tessel {

class SharedLibrary {
public:
    explicit SharedLibrary(const char* soname, int flags = RTLD_NOW | RTLD_LOCAL) : handle_(::dlopen(soname, flags)) {
        if (handle_) return;
        const char* why = ::dlerror();
        error_ = why ? why : "unknown reason";
    }

    bool isOpen() const { return handle_ != nullptr; }
    // Why it could not be opened.
    const std::string& error() const { return error_; }

    // Points `fn` at the function `name`, or at null when the library lacks it.
    template <class Fn>
    void bind(const char* name, Fn& fn) {
        void* p = handle_ ? ::dlsym(handle_, name) : nullptr;
        allBound_ = allBound_ && p;
        fn = reinterpret_cast<Fn>(p);
    }
    // Open, and every bind so far found its function.
    bool allBound() const { return handle_ && allBound_; }

    // For a library found unusable: lets the loader unload it.
    void close() {
        if (handle_) ::dlclose(handle_);
        handle_ = nullptr;
    }

private:
    void* handle_;
    std::string error_;
    bool allBound_ = true;
};

}  // namespace tessel
