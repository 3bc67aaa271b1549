/*
 * Starts a program as a child process with its three standard streams on pipes, and gives tests
 * the folder and file helpers to check what it left behind. One poll loop feeds the input and
 * gathers both outputs together, so neither side can stall on a full pipe; the exit status is
 * collected once the streams have closed. Temporary folders are noted in a shared list that is
 * emptied from disk at normal exit. A folder tree can be flattened into a map, so two states of it
 * compare with ==.
 */
#include "run.h"
#include "paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <fstream>
#include <sstream>

RunResult run(const std::string& program, const std::vector<std::string>& args, const std::string& input,
              const std::vector<std::string>& env)
{
    int in[2], out[2], err[2];
    if (pipe(in) || pipe(out) || pipe(err))
        std::abort();
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        // The copies on 0, 1 and 2 stay. If the child kept its own in[1], its standard input would
        // never reach an end.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
            close(fd);
        setsid();  // no controlling terminal, as under a service manager
        // Split at the first '=' only: "A=b=c" sets A to "b=c", and "A=" sets it to nothing rather
        // than removing it.
        for (const auto& e : env) {
            auto eq = e.find('=');
            if (eq == std::string::npos)
                unsetenv(e.c_str());
            else
                setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // Not exit(): that would run the static destructors copied by fork and delete the parent's
        // temporary folders.
        _exit(127);
    }
    // While the parent held out[1] or err[1], its own reads would never see the end of the output.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    RunResult r;
    std::size_t written = 0;
    if (input.empty()) {
        close(in[1]);
        in[1] = -1;
    }
    // A blocking write of more than the pipe holds could wait on a child that is itself waiting
    // for its output to be read.
    fcntl(in[1], F_SETFL, O_NONBLOCK);
    int open_fds = 2;
    while (open_fds > 0 || in[1] >= 0) {
        // A finished output has descriptor -1, which poll passes over; the input is left out by
        // the count instead.
        pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
        poll(fds, in[1] >= 0 ? 3 : 2, -1);
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            char buf[65536];
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                (i == 0 ? r.out : r.err).append(buf, std::size_t(n));
            } else {
                close(fds[i].fd);
                (i == 0 ? out[0] : err[0]) = -1;
                --open_fds;
            }
        }
        if (in[1] >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t n = write(in[1], input.data() + written, input.size() - written);
            if (n > 0)
                written += std::size_t(n);
            if (n < 0 || written == input.size()) {
                close(in[1]);
                in[1] = -1;
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by SIGTERM (15) gives 143, as a shell reports it.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

namespace {

// The folders a test program made, taken away with everything in them when
// it ends: a run of the suite would otherwise leave gigabytes of traces.
struct MadeFolders {
    std::mutex lock;
    std::vector<std::string> made;
    ~MadeFolders()
    {
        for (const std::string& dir : made) {
            // With an error code remove_all reports failure without throwing, which in a
            // destructor would end the process.
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
        }
    }
};

MadeFolders& made_folders()
{
    static MadeFolders folders;
    return folders;
}

}  // namespace

std::string temp_dir()
{
    std::string pattern = (std::getenv("TMPDIR") ? std::string(std::getenv("TMPDIR")) : "/tmp") + "/vantrel-XXXXXX";
    // mkdtemp writes the chosen name over the X's in place, so pattern then holds the real path.
    if (!mkdtemp(pattern.data()))
        std::abort();
    MadeFolders& folders = made_folders();
    const std::lock_guard<std::mutex> hold(folders.lock);
    folders.made.push_back(pattern);
    return pattern;
}

std::string read_file(const std::string& path)
{
    // A file that can't be opened reads as an empty string, the same as an empty file.
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

std::vector<std::string> frames_in(const std::string& dir)
{
    // Named by the refresh each was shown at: in that order, longer names later.
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string_view(e->d_name).ends_with(".png"))
                names.emplace_back(e->d_name);
        closedir(d);
    }
    // Length first puts "9.png" before "10.png", which plain text order would reverse.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    for (auto& n : names)
        n = dir + "/" + n;
    return names;
}

std::string on_path(const std::string& name)
{
    std::istringstream path(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(path, dir, ':'))
        if (!dir.empty() && ::access((dir + "/" + name).c_str(), X_OK) == 0)
            return dir + "/" + name;
    return "";
}

namespace {

// `name` is the path so far below the top folder, empty or ending in "/": a file b in folder a
// yields "a" as "folder" and "a/b" as "= " and its bytes.
void snapshot(const std::string& dir, const std::string& name, std::map<std::string, std::string>& all)
{
    DIR* d = opendir(dir.c_str());
    if (!d)
        return;
    while (dirent* e = readdir(d)) {
        const std::string n = e->d_name;
        if (n == "." || n == "..")
            continue;
        const std::string path = dir + "/" + n;
        struct stat st{};
        // lstat describes a link itself, so links are recorded and never followed, and a link to a
        // parent folder can't recurse without end.
        lstat(path.c_str(), &st);
        if (S_ISLNK(st.st_mode)) {
            char to[4096];
            // readlink adds no terminating zero, so its count sets the length; a failure's -1
            // becomes an empty target.
            const ssize_t k = readlink(path.c_str(), to, sizeof to);
            all[name + n] = "-> " + std::string(to, std::size_t(std::max<ssize_t>(k, 0)));
        } else if (S_ISDIR(st.st_mode)) {
            all[name + n] = "folder";
            snapshot(path, name + n + "/", all);
        } else if (S_ISREG(st.st_mode)) {
            all[name + n] = "= " + read_file(path);
        } else {
            all[name + n] = "mode " + std::to_string(st.st_mode);  // a FIFO is never opened: that would wait
        }
    }
    closedir(d);
}

}  // namespace

std::map<std::string, std::string> snapshot(const std::string& dir)
{
    std::map<std::string, std::string> all;
    snapshot(dir, "", all);
    return all;
}
