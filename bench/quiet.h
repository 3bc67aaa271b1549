// A machine whose display shows nothing and never waits, so that a
// benchmark times the program's own work alone.
#pragma once

#include <memory>

#include "pc/machine.h"
#include "scenes/graphmode.h"

struct Quiet final : Target {
    void present(const Picture&) override {}
    void poll(std::vector<Event>&) override {}
    void wait(std::chrono::milliseconds) override {}
    bool has_keyboard() const override { return false; }
};

// A fresh machine on a Quiet display, in graphics mode.
inline void open_quiet_machine()
{
    pc::Setup s;
    s.target = std::make_unique<Quiet>();
    pc::install(std::make_unique<pc::Machine>(std::move(s)));
    opengraph();
}
