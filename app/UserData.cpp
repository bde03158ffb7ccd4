#include "app/UserData.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <system_error>

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#endif

namespace app {

namespace {

// A record name is one plain file name: it may not reach outside the data folder.
bool isPlainName(const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.size() > 64) return false;
    for (const char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_')) return false;
    return true;
}

std::string notPlain(const std::string& name) {
    // The name may come from anywhere: only its plain characters are quoted.
    std::string shown;
    for (const char c : name.substr(0, 64)) shown += std::isprint(static_cast<unsigned char>(c)) ? c : '?';
    return "the record name '" + shown + "' is not a plain file name";
}

// The time a record is kept aside, in the name it is kept under: 20261218-162512 (UTC).
std::string timeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
#ifdef _WIN32
    gmtime_s(&utc, &now);
#else
    gmtime_r(&now, &utc);
#endif
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &utc);
    return text;
}

}  // namespace

std::filesystem::path userDataFolder() {
    if (const char* dir = std::getenv("DARTS_DATA_DIR"); dir && *dir) return dir;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && xdg[0] == '/')
        return std::filesystem::path(xdg) / "darts";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "darts";
    return {};
}

std::string writeUserRecord(const std::string& name, const std::string& text) {
    return updateUserRecord(name, [&](const std::optional<std::string>&, std::string&) { return text; }).failed;
}

#ifdef __EMSCRIPTEN__

namespace {

// The page's local storage under "darts.NAME"; a browser that refuses storage (private mode,
// storage turned off) reads as no record and writes nothing. The text goes both ways with its
// length, never as a NUL-terminated string, so a record holding a NUL comes back whole.
enum class Stored { Yes, Full, Refused, NotText };

Stored storeItem(const std::string& key, const std::string& text) {
    // The JavaScript inside is not C++ for clang-format to lay out.
    // clang-format off
    const int done = EM_ASM_INT(
        {
            var text;
            try {
                text = new TextDecoder('utf-8', { fatal: true }).decode(HEAPU8.subarray($1, $1 + $2));
            } catch (e) {
                return 3;
            }
            try {
                window.localStorage.setItem('darts.' + UTF8ToString($0), text);
                return 0;
            } catch (e) {
                // A full storage says so by name (or by its old codes, 22 and Firefox's 1014).
                var full = e && (e.name === 'QuotaExceededError' || e.name === 'NS_ERROR_DOM_QUOTA_REACHED' ||
                                 e.code === 22 || e.code === 1014);
                return full ? 1 : 2;
            }
        },
        key.c_str(), text.data(), static_cast<int>(text.size()));
    // clang-format on
    return done == 0 ? Stored::Yes : done == 1 ? Stored::Full : done == 3 ? Stored::NotText : Stored::Refused;
}

void removeItem(const std::string& key) {
    // clang-format off
    EM_ASM(
        {
            try {
                window.localStorage.removeItem('darts.' + UTF8ToString($0));
            } catch (e) {
            }
        },
        key.c_str());
    // clang-format on
}

std::string whyNotStored(Stored stored, const std::string& name) {
    switch (stored) {
        case Stored::Full:
            return "the browser's storage is full, so '" + name + "' was not stored";
        case Stored::NotText:
            return "'" + name + "' is not UTF-8 text, so the browser cannot store it";
        default:
            return "the browser did not store '" + name + "'";
    }
}

}  // namespace

UserRecord readUserRecord(const std::string& name) {
    if (!isPlainName(name)) return {std::nullopt, notPlain(name)};
    // The text comes back as a malloc'ed UTF-8 copy and its length (wasm32 pointers fit an int).
    uint32_t length = 0;
    // The JavaScript inside is not C++ for clang-format to lay out.
    // clang-format off
    char* text = reinterpret_cast<char*>(static_cast<intptr_t>(EM_ASM_INT(
        {
            try {
                var value = window.localStorage.getItem('darts.' + UTF8ToString($0));
                if (value == null) return 0;
                var bytes = new TextEncoder().encode(value);
                var out = _malloc(bytes.length + 1);
                HEAPU8.set(bytes, out);
                HEAPU32[$1 >> 2] = bytes.length;
                return out;
            } catch (e) {
                return 0;
            }
        },
        name.c_str(), &length)));
    // clang-format on
    if (!text) return {};
    UserRecord record{std::string(text, length), ""};
    std::free(text);
    return record;
}

// The page runs one script at a time, so the read, the merge and the write are one step.
RecordUpdate updateUserRecord(const std::string& name, const RecordMerge& merge) {
    RecordUpdate result;
    if (!isPlainName(name)) {
        result.failed = notPlain(name);
        return result;
    }
    const UserRecord current = readUserRecord(name);
    std::string why;
    std::optional<std::string> next = merge(current.text, why);
    if (!why.empty()) {
        // Kept aside once: the copy under its new key, then the record's own key cleared, so the
        // next load finds no record rather than copying it again. Without room for the copy the
        // record is left as it is (and nothing is written over it).
        const std::string stem = name + ".unreadable-" + timeStamp();
        std::string aside = stem;
        for (int n = 2; n <= 100 && readUserRecord(aside).text; ++n) aside = stem + "-" + std::to_string(n);
        const Stored copied = storeItem(aside, *current.text);
        if (copied != Stored::Yes) {
            result.leftUnreadable = copied == Stored::Full;
            result.failed = name + " cannot be read (" + why + ") and " +
                            (copied == Stored::Full ? std::string("the browser's storage has no room to keep it aside")
                                                    : std::string("the browser did not keep it aside")) +
                            "; it is left as it is";
            return result;
        }
        removeItem(name);
        result.unreadable = why;
        result.keptAside = aside;
        why.clear();
        next = merge(std::nullopt, why);
    }
    if (next) {
        const Stored stored = storeItem(name, *next);
        if (stored != Stored::Yes) result.failed = whyNotStored(stored, name);
    }
    return result;
}

std::string clearUserRecord(const std::string& name) {
    if (!isPlainName(name)) return notPlain(name);
    removeItem(name);
    return readUserRecord(name).text ? "the browser did not clear '" + name + "'" : std::string();
}

#else

namespace {

namespace fs = std::filesystem;

// A record is a few hundred bytes; anything much larger is not one of ours.
constexpr off_t largestRecord = 1 << 20;

struct FileRead {
    std::optional<std::string> text;  // nothing: there is no record
    std::string unreadable;           // why a record that is there cannot be read
};

// Reads a record through a symbolic link. A named pipe or a device is never waited on.
FileRead readRecordFile(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return {};  // no record (or no folder) yet
        return {std::nullopt, "cannot read " + path.string() + ": " + std::strerror(errno)};
    }
    struct stat info {};
    FileRead read;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        read.unreadable = path.string() + " is not a file";
    } else if (info.st_size > largestRecord) {
        read.unreadable = path.string() + " is larger than 1 MB";
    } else {
        std::string text;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                read.unreadable = "cannot read " + path.string() + ": " + std::strerror(errno);
                break;
            }
            if (n == 0) break;
            text.append(buffer, size_t(n));
            if (text.size() > size_t(largestRecord)) {
                read.unreadable = path.string() + " is larger than 1 MB";
                break;
            }
        }
        if (read.unreadable.empty()) read.text = std::move(text);
    }
    ::close(fd);
    return read;
}

// Moves `path` (the record, or the link that is the record) to NAME.unreadable-TIME beside it,
// never over a file that is there: a second record kept aside in the same second gets "-2".
// Returns the new name, or nothing.
std::optional<std::string> keepAside(const fs::path& path, std::string& error) {
    const std::string stem = path.filename().string() + ".unreadable-" + timeStamp();
    for (int n = 1; n <= 100; ++n) {
        const std::string name = n == 1 ? stem : stem + "-" + std::to_string(n);
        const fs::path to = path.parent_path() / name;
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return name;
        if (errno == EEXIST) continue;
        if (errno == EINVAL || errno == ENOSYS) {
            // A file system without the no-replace rename: a second name for the file, then the
            // record's name taken away (link never replaces either).
            if (::link(path.c_str(), to.c_str()) == 0) {
                ::unlink(path.c_str());
                return name;
            }
            if (errno == EEXIST) continue;
        }
        error = std::strerror(errno);
        return std::nullopt;
    }
    error = "too many records kept aside this second";
    return std::nullopt;
}

// A temporary file's name: NAME.PID.N.tmp beside the record, N counting this program's writes.
std::string temporaryName(const std::string& record, unsigned n) {
    return record + "." + std::to_string(::getpid()) + "." + std::to_string(n) + ".tmp";
}

bool isTemporaryOf(const std::string& entry, const std::string& record) {
    if (entry == record + ".new") return true;  // the name earlier versions wrote to
    if (entry.size() <= record.size() + 5 || entry.compare(0, record.size() + 1, record + ".") != 0 ||
        entry.compare(entry.size() - 4, 4, ".tmp") != 0)
        return false;
    const std::string middle = entry.substr(record.size() + 1, entry.size() - record.size() - 5);
    const size_t dot = middle.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == middle.size()) return false;
    for (size_t i = 0; i < middle.size(); ++i)
        if (i != dot && !std::isdigit(static_cast<unsigned char>(middle[i]))) return false;
    return true;
}

// Under the lock no other game is writing, so every temporary file of the record is left over
// from a write that a crash cut short (or was planted): they go.
void removeStaleTemporaries(const fs::path& folder, const std::string& record) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir))
        if (isTemporaryOf(entry->d_name, record)) ::unlinkat(::dirfd(dir), entry->d_name, 0);
    ::closedir(dir);
}

// Writes `text` to a fresh temporary file beside `target`, flushes it and renames it over
// `target`. Returns an empty string or why it failed.
std::string replaceFile(const fs::path& target, const std::string& text) {
    static std::atomic<unsigned> writes{0};
    const fs::path folder = target.parent_path();
    const std::string record = target.filename().string();
    // The new record keeps the old one's permissions (a file made private stays private).
    struct stat old {};
    const bool hadOld = ::stat(target.c_str(), &old) == 0;
    fs::path temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = folder / temporaryName(record, writes++);
        // O_EXCL: never a file that is already there, whatever it is; O_NOFOLLOW: never a link.
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return "cannot write " + temporary.string() + ": " + std::strerror(errno);
    }
    if (fd < 0) return "cannot write a temporary file beside " + target.string() + ": every name is taken";
    bool written = !hadOld || ::fchmod(fd, old.st_mode & 07777) == 0;
    for (size_t at = 0; written && at < text.size();) {
        const ssize_t n = ::write(fd, text.data() + at, text.size() - at);
        if (n < 0 && errno == EINTR) continue;
        written = n > 0;
        if (written) at += size_t(n);
    }
    const int writeError = errno;
    written = written && ::fsync(fd) == 0;
    written = ::close(fd) == 0 && written;
    if (!written) {
        ::unlink(temporary.c_str());
        return "cannot write " + temporary.string() + ": " + std::strerror(writeError ? writeError : EIO);
    }
    // rename() replaces the old record in one step: a reader sees the old text or the new, never half.
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return "cannot replace " + target.string() + ": " + std::strerror(error);
    }
    // The rename itself reaches the disc with the folder.
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return "";
}

// The advisory lock on NAME.lock, held for the life of the object.
class RecordLock {
public:
    explicit RecordLock(const fs::path& file) {
        fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd_ < 0) {
            error_ = "cannot lock " + file.string() + ": " + std::strerror(errno);
            return;
        }
        while (::flock(fd_, LOCK_EX) != 0)
            if (errno != EINTR) {
                error_ = "cannot lock " + file.string() + ": " + std::strerror(errno);
                break;
            }
    }
    ~RecordLock() {
        if (fd_ >= 0) ::close(fd_);  // closing lets the lock go
    }
    RecordLock(const RecordLock&) = delete;
    RecordLock& operator=(const RecordLock&) = delete;
    const std::string& error() const { return error_; }

private:
    int fd_ = -1;
    std::string error_;
};

}  // namespace

UserRecord readUserRecord(const std::string& name) {
    if (!isPlainName(name)) return {std::nullopt, notPlain(name)};
    const fs::path folder = userDataFolder();
    if (folder.empty()) return {};
    FileRead read = readRecordFile(folder / name);
    return {std::move(read.text), std::move(read.unreadable)};
}

RecordUpdate updateUserRecord(const std::string& name, const RecordMerge& merge) {
    RecordUpdate result;
    if (!isPlainName(name)) {
        result.failed = notPlain(name);
        return result;
    }
    const fs::path folder = userDataFolder();
    if (folder.empty()) {
        result.failed = "there is no data folder to keep '" + name + "' in (HOME is not set)";
        return result;
    }
    std::error_code error;
    fs::create_directories(folder, error);
    // A folder the game may not write to still gives its records to read: without the lock
    // nothing is kept aside or written.
    const RecordLock lock(folder / (name + ".lock"));
    const bool locked = lock.error().empty();

    const fs::path path = folder / name;
    // A record that is a link is read and written through to the file it points to.
    fs::path target = path;
    const fs::file_status status = fs::symlink_status(path, error);
    const bool isLink = !error && fs::is_symlink(status);
    if (isLink) {
        const fs::path resolved = fs::canonical(path, error);
        if (error || !fs::is_regular_file(resolved, error)) {
            result.failed = path.string() + " is a symbolic link to " + fs::read_symlink(path, error).string() +
                            ", which is not a file; the record is left as it is";
            return result;
        }
        target = resolved;
    }

    const FileRead current = readRecordFile(target);
    std::string why = current.unreadable;
    std::optional<std::string> next;
    if (why.empty()) next = merge(current.text, why);
    if (!why.empty() && !locked) {
        result.failed = name + " cannot be read (" + why + ") nor kept aside (" + lock.error() + ")";
        return result;
    }
    if (!why.empty()) {
        // What cannot be read is never overwritten: it is kept aside under a name of its own (the
        // link itself when the record is one, so it still leads to its file).
        std::string moveError;
        const std::optional<std::string> aside = keepAside(path, moveError);
        if (!aside) {
            result.failed =
                name + " cannot be read (" + why + ") nor kept aside (" + moveError + "); it is left as it is";
            return result;
        }
        result.unreadable = why;
        result.keptAside = *aside;
        target = path;
        why.clear();
        next = merge(std::nullopt, why);
        if (!why.empty()) {
            result.failed = name + ": " + why;
            return result;
        }
    }
    if (next && !locked) {
        result.failed = lock.error();
        return result;
    }
    if (next) result.failed = replaceFile(target, *next);
    // Only a write tidies up: a plain read leaves the folder as it is.
    if (next) removeStaleTemporaries(folder, name);
    return result;
}

std::string clearUserRecord(const std::string& name) {
    if (!isPlainName(name)) return notPlain(name);
    const fs::path folder = userDataFolder();
    if (folder.empty()) return "there is no data folder (HOME is not set)";
    const RecordLock lock(folder / (name + ".lock"));
    if (!lock.error().empty()) return lock.error();
    std::error_code error;
    fs::remove(folder / name, error);
    return error ? "cannot clear " + (folder / name).string() + ": " + error.message() : std::string();
}

#endif

}  // namespace app
