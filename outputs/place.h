// Where an output will be written, looked at before anything is: a run that
// is refused changes nothing, and two outputs that are one file are told
// apart from two files.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

// Whether the file `path` can be created, or written over, as opening it
// for writing would find; the reason in `why` when not. Creates nothing.
bool can_create_file(const std::string& path, std::string& why);

// The folder `path` is in ("." for a bare name), and its last component.
std::string folder_of(const std::string& path);

// A file, or the place where one will be made.
struct Place {
    dev_t device = 0;
    ino_t inode = 0;
    std::string name;        // empty for a file that exists; else its name in the folder above
    bool shareable = false;  // a device such as /dev/null, which any number of writers may share

    // The same file, written through both, would mix their bytes.
    bool same(const Place& other) const
    {
        return device == other.device && inode == other.inode && name == other.name &&
               !(shareable && other.shareable);
    }
};

// Where `path` leads; nothing when neither it nor its folder can be found.
std::optional<Place> place_of(const std::string& path);
// The file open on descriptor `fd`.
std::optional<Place> place_of(int fd);
