// Threads that do an output's work while the run goes on, so that keeping
// what the screen showed costs the run as little time as it can.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class Workers {
public:
    // `threads` threads (one runs the tasks in the order given); at most
    // `backlog` tasks wait, so that what they hold stays bounded. Without a
    // thread, each task runs as it is given.
    Workers(const char* name, unsigned threads, std::size_t backlog);
    ~Workers();  // the tasks given are done first
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    void run(std::function<void()> task);
    // Returns once every task given is done.
    void wait();
    // Empty while all is well; else what a task threw, the first time. The
    // tasks given after one threw are not done: what they work on may be
    // left half made (memory ran out in the middle of it).
    std::string failure();

private:
    void work();

    std::mutex mutex_;
    std::condition_variable more_, room_, done_;
    std::deque<std::function<void()>> tasks_;
    std::size_t backlog_;
    std::size_t busy_ = 0;  // tasks being done
    bool stopping_ = false;
    std::mutex failure_mutex_;
    std::string failure_;
    std::atomic<bool> failed_{false};
    std::vector<std::thread> threads_;
};

// Buffers handed from one thread to another and back, so that each picture
// does not cost a fresh allocation (and the pages the system maps for it).
class Buffers {
public:
    // At least `size` bytes, and eight to spare (maybe more: read no more
    // than that into the size).
    std::vector<unsigned char> take(std::size_t size);
    void give(std::vector<unsigned char> b);

private:
    std::mutex mutex_;
    std::vector<std::vector<unsigned char>> spare_;
};
