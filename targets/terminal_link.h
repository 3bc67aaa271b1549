// The link that carries pictures in pixels to the terminal: a descriptor of
// its own that never blocks, so that the refresh clock never waits for the
// terminal; after each picture the terminal is asked for its status, and
// until it answers (having read every byte before) no picture is sent.
#pragma once

#include <chrono>
#include <string>

namespace terminal {

class Link {
public:
    using Clock = std::chrono::steady_clock;

    // Opens the terminal for pictures; false when it cannot be.
    bool open();
    ~Link();

    int fd() const { return fd_; }
    bool unsent() const { return sent_up_to_ < outbox_.size(); }

    // Sends `bytes` after what is still to go, as much as the terminal takes now.
    void queue(const std::string& bytes);
    // Writes what the terminal takes now; false when it went away.
    bool send_some();
    // Asks the terminal for its status after what was queued.
    void ask_status(Clock::time_point now);
    // The terminal answered `answers` status questions in all.
    void answered(long answers);
    // Whether the terminal still works on what it was sent.
    bool busy(Clock::time_point now);
    // How long a wait may last before the link has to look again.
    Clock::time_point look_again_by() const;
    // Sends what is unsent, waiting for the terminal at most until `until`.
    void drain(Clock::time_point until);
    // Forgets what was not sent.
    void drop();
    // Whether an answer is still owed, and until when it is waited for at the end.
    bool owes_answer() const { return answered_ < asked_; }
    Clock::time_point owed_until() const { return asked_at_ + owed_time; }

private:
    // A terminal that keeps no answer this long is taken not to give one:
    // the descriptor's room alone says when it has taken a picture.
    static constexpr auto answer_patience = std::chrono::seconds(1);
    // An answer that is owed may still come this long after, over a slow link.
    static constexpr auto owed_time = std::chrono::seconds(3);

    int fd_ = -1;
    std::string outbox_;  // bytes not yet taken by the terminal, from sent_up_to_ on
    std::size_t sent_up_to_ = 0;
    bool asks_status_ = true;
    long asked_ = 0, answered_ = 0;
    Clock::time_point asked_at_{};
};

}  // namespace terminal
