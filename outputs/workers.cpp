#include "outputs/workers.h"

#include <pthread.h>

#include <algorithm>
#include <exception>
#include <system_error>

Workers::Workers(const char* name, unsigned threads, std::size_t backlog) : backlog_(backlog)
{
    try {
        for (unsigned i = 0; i < threads; ++i)
            threads_.emplace_back([this, name] {
                // Named, for whoever looks at the process's threads (ps -L,
                // top -H): by the thread itself, which costs the starting
                // thread nothing.
                pthread_setname_np(pthread_self(), name);
                work();
            });
    } catch (const std::system_error&) {
        // Fewer threads, or none: the work is done all the same.
    }
}

Workers::~Workers()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    more_.notify_all();
    for (auto& t : threads_)
        t.join();
}

void Workers::run(std::function<void()> task)
{
    if (threads_.empty()) {
        if (failed_)
            return;
        try {
            task();
        } catch (const std::exception& e) {
            if (failure_.empty())
                failure_ = e.what();
            failed_ = true;
        }
        return;
    }
    std::unique_lock lock(mutex_);
    room_.wait(lock, [&] { return tasks_.size() < backlog_; });
    tasks_.push_back(std::move(task));
    lock.unlock();
    more_.notify_one();
}

std::string Workers::failure()
{
    std::lock_guard lock(failure_mutex_);
    return failure_;
}

void Workers::wait()
{
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return tasks_.empty() && busy_ == 0; });
}

void Workers::work()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        more_.wait(lock, [&] { return stopping_ || !tasks_.empty(); });
        if (tasks_.empty())
            return;
        std::function<void()> task = std::move(tasks_.front());
        tasks_.pop_front();
        ++busy_;
        lock.unlock();
        room_.notify_one();
        try {
            if (!failed_)
                task();
        } catch (const std::exception& e) {
            std::lock_guard failed(failure_mutex_);
            if (failure_.empty())
                failure_ = e.what();
            failed_ = true;
        }
        task = nullptr;
        lock.lock();
        --busy_;
        if (tasks_.empty() && busy_ == 0)
            done_.notify_all();
    }
}

Bytes Buffers::take(std::size_t size)
{
    Bytes b;
    {
        // The smallest that holds enough; failing that, the largest, to
        // grow the least.
        std::lock_guard lock(mutex_);
        const std::size_t need = size + 8, none = spare_.size();
        auto better = [need](std::size_t cap, std::size_t than) {
            if ((cap >= need) != (than >= need))
                return cap >= need;
            return cap >= need ? cap < than : cap > than;
        };
        std::size_t best = none;
        for (std::size_t i = 0; i < spare_.size(); ++i)
            if (best == none || better(spare_[i].capacity(), spare_[best].capacity()))
                best = i;
        if (best != none) {
            b = std::move(spare_[best]);
            spare_[best] = std::move(spare_.back());
            spare_.pop_back();
        }
    }
    // Never shrunk: a buffer handed round keeps its largest size. What it
    // held is of no use to the taker, so a buffer too small is not grown
    // but made anew.
    if (b.capacity() < size + 8)
        b = Bytes(size + 8);
    else if (b.size() < size + 8)
        b.resize(size + 8);
    // The eight to spare are read (and their values not used): they are
    // set, so that what is read is never what was never written.
    std::fill_n(b.begin() + std::ptrdiff_t(size), 8, 0);
    return b;
}

void Buffers::give(Bytes b)
{
    if (b.capacity() == 0)
        return;
    std::lock_guard lock(mutex_);
    if (spare_.size() < 16)
        spare_.push_back(std::move(b));
}
