// A machine for tests: a target that remembers what it was shown and types
// what the test says, and standard output in a temporary file.
#pragma once

#include <algorithm>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "images.h"
#include "pc/machine.h"
#include "process/say.h"

using pc::Exit;
using pc::Machine;
using pc::ScriptedKey;
using pc::Setup;
using pc::install;
using pc::machine;
namespace timing = pc::timing;

// Wall time that moves only when slept on, or when the test says so.
struct WallTime final : timing::TimeSource {
    timing::Seconds t{1000};
    timing::Seconds now() override { return t; }
    void sleep_until(timing::Seconds until) override { t = std::max(t, until); }
};

struct FakeTarget final : Target {
    std::vector<Image>* shown;
    std::vector<bool>* text;  // whether each was the text screen
    std::deque<Event>* typed;
    bool keyboard = true;
    bool keep = true;  // whether to keep a copy of each picture
    int presents = 0;

    FakeTarget(std::vector<Image>* s, std::vector<bool>* x, std::deque<Event>* t) : shown(s), text(x), typed(t) {}
    void present(const Picture& p) override
    {
        ++presents;
        if (!keep)
            return;
        shown->push_back(image_of(p));
        text->push_back(p.text);
    }
    // What arrives at each later look, one batch a look, once `typed` is empty;
    // each wait moves `time` on by as long as it was asked to wait.
    std::deque<std::vector<Event>> later;
    WallTime* time = nullptr;
    std::chrono::milliseconds waited{0};

    void poll(std::vector<Event>& events) override
    {
        if (typed->empty() && !later.empty()) {
            events.insert(events.end(), later.front().begin(), later.front().end());
            later.pop_front();
        }
        while (!typed->empty()) {
            events.push_back(typed->front());
            typed->pop_front();
        }
    }
    void wait(std::chrono::milliseconds timeout) override
    {
        waited += timeout;
        if (time)
            time->t += timeout;
    }
    bool has_keyboard() const override { return keyboard; }
};

struct TestMachine {
    std::vector<Image> shown;
    std::vector<bool> shown_text;
    std::deque<Event> typed;
    FakeTarget* fake = nullptr;
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();

    explicit TestMachine(Setup setup = {}, bool keyboard = true)
    {
        auto target = std::make_unique<FakeTarget>(&shown, &shown_text, &typed);
        target->keyboard = keyboard;
        fake = target.get();
        setup.target = std::move(target);
        setup.out = out;
        setup.err = err;
        setup.tell = process::say;
        install(std::make_unique<Machine>(std::move(setup)));
    }
    ~TestMachine()
    {
        install(nullptr);
        std::fclose(out);
        std::fclose(err);
    }

    void type(keys::Key k) { typed.push_back({Event::Kind::key, k}); }

    static std::string contents(std::FILE* f)
    {
        std::fflush(f);
        std::rewind(f);
        std::string s;
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            s.append(buf, n);
        return s;
    }
    std::string stdout_text() { return contents(out); }
    std::string stderr_text() { return contents(err); }
};
