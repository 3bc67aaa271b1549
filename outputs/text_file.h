// A text file that a sink writes line by line: opened for writing, buffered,
// and closed with the reason when what was written did not reach it.
#pragma once

#include <cstdio>
#include <string>

class TextFile {
public:
    // Null, with the reason in `why`, when the file cannot be created.
    static std::FILE* open(const std::string& path, std::string& why);

    explicit TextFile(std::FILE* file);
    ~TextFile();
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    std::FILE* get() const { return file_; }
    // Writes out what is held and closes the file: empty when all of it
    // was written, else the reason it was not.
    std::string close();

private:
    std::FILE* file_;
};
