#include "app/UserData.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#else
#include <unistd.h>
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

}  // namespace

std::filesystem::path userDataFolder() {
    if (const char* dir = std::getenv("DARTS_DATA_DIR"); dir && *dir) return dir;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && xdg[0] == '/')
        return std::filesystem::path(xdg) / "darts";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "darts";
    return {};
}

#ifdef __EMSCRIPTEN__

// The page's local storage under "darts.NAME"; a browser that refuses storage (private mode,
// storage turned off) reads as no record and writes nothing.
UserRecord readUserRecord(const std::string& name) {
    if (!isPlainName(name)) return {std::nullopt, "the record name '" + name + "' is not a plain file name"};
    // The text comes back as a malloc'ed UTF-8 copy (wasm32 pointers fit an int).
    // The JavaScript inside is not C++ for clang-format to lay out.
    // clang-format off
    char* text = reinterpret_cast<char*>(static_cast<intptr_t>(EM_ASM_INT(
        {
            try {
                var value = window.localStorage.getItem('darts.' + UTF8ToString($0));
                if (value == null) return 0;
                var size = lengthBytesUTF8(value) + 1;
                var out = _malloc(size);
                stringToUTF8(value, out, size);
                return out;
            } catch (e) {
                return 0;
            }
        },
        name.c_str())));
    // clang-format on
    if (!text) return {};
    UserRecord record{std::string(text), ""};
    std::free(text);
    return record;
}

std::string writeUserRecord(const std::string& name, const std::string& text) {
    if (!isPlainName(name)) return "the record name '" + name + "' is not a plain file name";
    // The JavaScript inside is not C++ for clang-format to lay out.
    // clang-format off
    const int stored = EM_ASM_INT(
        {
            try {
                window.localStorage.setItem('darts.' + UTF8ToString($0), UTF8ToString($1));
                return 1;
            } catch (e) {
                return 0;
            }
        },
        name.c_str(), text.c_str());
    // clang-format on
    return stored ? "" : "the browser did not store '" + name + "'";
}

#else

UserRecord readUserRecord(const std::string& name) {
    if (!isPlainName(name)) return {std::nullopt, "the record name '" + name + "' is not a plain file name"};
    const std::filesystem::path folder = userDataFolder();
    if (folder.empty()) return {};
    const std::filesystem::path path = folder / name;
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return {};
    if (!std::filesystem::is_regular_file(path, error)) return {std::nullopt, path.string() + " is not a file"};
    // A record is a few hundred bytes; anything much larger is not one of ours.
    constexpr std::uintmax_t largest = 1 << 20;
    if (std::filesystem::file_size(path, error) > largest)
        return {std::nullopt, path.string() + " is larger than 1 MB"};
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return {std::nullopt, "cannot read " + path.string() + ": " + std::strerror(errno)};
    std::string text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) return {std::nullopt, "cannot read " + path.string()};
    return {std::move(text), ""};
}

std::string writeUserRecord(const std::string& name, const std::string& text) {
    if (!isPlainName(name)) return "the record name '" + name + "' is not a plain file name";
    const std::filesystem::path folder = userDataFolder();
    if (folder.empty()) return "there is no data folder to keep '" + name + "' in (HOME is not set)";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return "cannot make the data folder " + folder.string() + ": " + error.message();

    const std::filesystem::path path = folder / name;
    const std::filesystem::path fresh = folder / (name + ".new");
    std::FILE* file = std::fopen(fresh.c_str(), "wb");
    if (!file) return "cannot write " + fresh.string() + ": " + std::strerror(errno);
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0 &&
                         ::fsync(::fileno(file)) == 0;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        std::filesystem::remove(fresh, error);
        return "cannot write " + fresh.string();
    }
    // rename() replaces the old record in one step: a reader sees the old text or the new, never half.
    std::filesystem::rename(fresh, path, error);
    if (error) return "cannot replace " + path.string() + ": " + error.message();
    return "";
}

#endif

}  // namespace app
