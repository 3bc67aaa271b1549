/*
 * Gets a test program onto its own X server by replacing the process with xvfb-run, which starts
 * the same executable again; VANTREL_XVFB in the environment tells that second run to go on to the
 * tests.
 */
#include "x_server.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "paths.h"
#include "run.h"

int tests_on_own_x_server(int argc, char** argv, const char* screen)
{
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || std::string_view(argv[i]).starts_with("--gtest_list_tests");
    if (!listing && !std::getenv("VANTREL_XVFB") && !on_path("xvfb-run").empty()) {
        // Set before execvp, which passes the environment on: without it the second run would
        // start xvfb-run again, without end.
        setenv("VANTREL_XVFB", "1", 1);
        char self[4096];
        const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        if (n <= 0)
            return 1;
        // readlink writes no terminating zero; the buffer kept a byte for it.
        self[n] = 0;
        const std::string server = std::string("-screen 0 ") + screen + " -nolisten tcp -noreset -r";
        std::vector<char*> args{const_cast<char*>("xvfb-run"), const_cast<char*>("-a"), const_cast<char*>("-s"),
                                const_cast<char*>(server.c_str()), self};
        for (int i = 1; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        execvp("xvfb-run", args.data());
        // Reached only when execvp fails.
        std::perror("xvfb-run");
        return 1;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
