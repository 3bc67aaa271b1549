// Threads that do an output's work while the run goes on, so that keeping
// what the screen showed costs the run as little time as it can.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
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

// An allocator whose elements, made without a value, are left as they
// come: bytes that are always written before they are read are not first
// cleared, nor copied when their vector grows into them.
template <class T>
struct Uncleared : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = Uncleared<U>;
    };
    Uncleared() = default;
    template <class U>
    Uncleared(const Uncleared<U>&) noexcept
    {
    }
    template <class U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
using Bytes = std::vector<unsigned char, Uncleared<unsigned char>>;

// Buffers handed from one thread to another and back, so that each picture
// does not cost a fresh allocation (and the pages the system maps for it).
class Buffers {
public:
    // At least `size` bytes, as they were left, and eight to spare, which
    // are zero (maybe more: read no more than that into the size).
    Bytes take(std::size_t size);
    void give(Bytes b);

private:
    std::mutex mutex_;
    std::vector<Bytes> spare_;
};
