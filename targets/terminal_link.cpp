/*
 * Bytes collect in one buffer and go out through a descriptor that never blocks, as far as it
 * takes them. A status question queued behind a picture tells busy() when the terminal is done:
 * the buffer is empty and the answers have caught up with the questions. Replies are not read
 * here; the caller reports their number through answered().
 */
#include "targets/terminal_link.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace terminal {

namespace {

constexpr const char* status_query = "\x1b[5n";

}  // namespace

bool Link::open()
{
    fd_ = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    return fd_ >= 0;
}

Link::~Link()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool Link::send_some()
{
    while (unsent()) {
        const ssize_t n = ::write(fd_, outbox_.data() + sent_up_to_, outbox_.size() - sent_up_to_);
        if (n > 0) {
            sent_up_to_ += std::size_t(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            // No room for now: the rest stays in the buffer from sent_up_to_ on, for the next
            // call.
            return true;
        } else {
            drop();  // a terminal gone: nothing more to send it
            return false;
        }
    }
    drop();
    return true;
}

void Link::queue(const std::string& bytes)
{
    outbox_ += bytes;
    send_some();
}

void Link::ask_status(Clock::time_point now)
{
    if (!asks_status_)
        return;
    outbox_ += status_query;
    send_some();
    ++asked_;
    asked_at_ = now;
}

void Link::answered(long answers)
{
    // Answers to the probe's questions are counted apart: no more can come
    // here than were asked.
    answered_ = std::min(answers, asked_);
}

bool Link::busy(Clock::time_point now)
{
    send_some();
    if (unsent())
        return true;
    if (!owes_answer())
        return false;
    // Silence past the patience ends the questions for good: from then on only unsent bytes make
    // the link busy.
    if (now - asked_at_ > answer_patience) {
        asks_status_ = false;
        return false;
    }
    return asks_status_;
}

Link::Clock::time_point Link::look_again_by() const
{
    if (asks_status_ && owes_answer())
        return asked_at_ + answer_patience;
    return Clock::time_point::max();
}

void Link::drain(Clock::time_point until)
{
    while (send_some() && unsent()) {
        // Worked out anew each round, as a signal can end poll() early; less than a millisecond
        // counts as none.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        pollfd p{fd_, POLLOUT, 0};
        if (left.count() <= 0)
            break;
        if (::poll(&p, 1, int(left.count())) < 0 && errno != EINTR)
            break;
    }
}

void Link::drop()
{
    outbox_.clear();
    sent_up_to_ = 0;
}

}  // namespace terminal
