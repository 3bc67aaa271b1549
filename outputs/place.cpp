/*
 * Works out from the file system alone where a path would be written and whether it may be,
 * opening and making nothing. Both questions start with stat, which follows links; when it finds
 * no file, the link walk gives the name that opening would create, and that name's folder is
 * checked or identified instead.
 */
#include "outputs/place.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace {

std::string last_component(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// What a symbolic link that leads nowhere would be created as; empty for
// anything else (and for a chain too long to follow).
std::string dangling_target(const std::string& path)
{
    std::string at = path;
    for (int links = 0; links < 16; ++links) {
        struct stat st{};
        // The walk ends at the first name that is no link: at once, the path itself was none;
        // later, it is what the links lead to.
        if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return links == 0 ? "" : at;
        char to[PATH_MAX];
        const ssize_t n = ::readlink(at.c_str(), to, sizeof to - 1);
        if (n <= 0)
            return "";
        const std::string target(to, std::size_t(n));
        // A relative target counts from the link's own folder: "out/a.gif" pointing to "b.gif"
        // gives "out/b.gif".
        at = target[0] == '/' ? target : folder_of(at) + "/" + target;
    }
    return "";
}

}  // namespace

std::string folder_of(const std::string& path)
{
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    const std::size_t slash = p.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // For "/a" the slash is at 0 and the substring would be empty, so the root is named outright.
    return slash == 0 ? "/" : p.substr(0, slash);
}

bool can_create_file(const std::string& path, std::string& why)
{
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            why = std::strerror(EISDIR);
            return false;
        }
        if (::access(path.c_str(), W_OK) != 0) {
            why = std::strerror(errno);
            return false;
        }
        return true;
    }
    // Only a missing name may still be created; a link that leads nowhere fails with ENOENT too.
    if (errno != ENOENT) {
        why = std::strerror(errno);
        return false;
    }
    // Opening creates the file, where a link that leads nowhere points.
    const std::string dangling = dangling_target(path);
    const std::string made = dangling.empty() ? path : dangling;
    const std::string folder = folder_of(made);
    // A new name needs its folder both writable and searchable; the first call to fail leaves its
    // errno for the reason.
    if (::stat(folder.c_str(), &st) != 0 || ::access(folder.c_str(), W_OK | X_OK) != 0) {
        why = std::strerror(errno);
        return false;
    }
    return true;
}

std::optional<Place> place_of(const std::string& path)
{
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0)
        return Place{st.st_dev, st.st_ino, "", S_ISCHR(st.st_mode)};
    const std::string dangling = dangling_target(path);
    const std::string made = dangling.empty() ? path : dangling;
    if (::stat(folder_of(made).c_str(), &st) != 0)
        return std::nullopt;
    // Device and inode are the folder's here, so the name tells apart two files yet to be made in
    // it.
    return Place{st.st_dev, st.st_ino, last_component(made), false};
}

std::optional<Place> place_of(int fd)
{
    struct stat st{};
    if (::fstat(fd, &st) != 0)
        return std::nullopt;
    // A terminal is a device, but what is written to it mixes as in a file.
    return Place{st.st_dev, st.st_ino, "", S_ISCHR(st.st_mode) && !isatty(fd)};
}
