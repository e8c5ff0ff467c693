// What `ostrel` writes on stdout reaches it, or the run fails: a full device
// gives status 1 and one line on stderr; a pipe whose reader has gone (as
// `| head -1` leaves it) ends the run quietly, as SIGPIPE ends other tools.
#include <gtest/gtest.h>

#include "CliRig.h"
#include "LCmd.h"

namespace clitest {
namespace cli_output_test {
namespace {

TEST(CliOutput, ALostOutputFailsAClosedPipeEndsQuietly) {
    struct Case {
        std::vector<std::string> args;  // after the link, when `link`
        bool link;
        bool closedPipe;  // else /dev/full
        int status;
        std::string word;  // the one line on stderr; empty: nothing there
    };
    const std::string full = "cannot write the output: No space left on device";
    const Case cases[] = {
        {{"info"}, true, false, 1, full},
        {{"--json", "info"}, true, false, 1, full},
        {{"--json", "recall", "5"}, true, false, 1, full},
        {{"--help"}, false, false, 1, full},
        {{"--version"}, false, false, 1, full},
        {{"info"}, true, true, 128 + SIGPIPE, ""},
        {{"--json", "recall", "5"}, true, true, 128 + SIGPIPE, ""},
        {{"--help"}, false, true, 128 + SIGPIPE, ""},
    };
    for (const Case& c : cases) {
        Sim sim(Medium::Net);
        OstrelRun run;
        run.args = c.link ? Args(sim, c.args) : c.args;
        if (c.closedPipe)
            run.stdoutClosed = true;
        else
            run.stdoutFile = "/dev/full";
        SCOPED_TRACE(run.args.back() + (c.closedPipe ? " | (closed)" : " > /dev/full"));
        const OstrelResult r = RunOstrelBinary(run);
        EXPECT_EQ(r.status, c.status) << r.Describe();
        if (c.word.empty()) {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_TRUE(OneLineWith(r.err, c.word)) << r.Describe();
        }
        // The command ran whole: the output is written once the link has ended.
        if (c.link) {
            ASSERT_FALSE(sim.Journal().empty());
            ASSERT_FALSE(sim.Journal().empty());
            EXPECT_EQ(sim.Journal().back(), Request(mcs::EndConnection));
        }
        if (c.args.back() == "5") {
            EXPECT_EQ(sim.Device([](devsim::DeviceSim& d) { return d.currentPreset; }), 5);
        }
    }
}

}  // namespace
}  // namespace cli_output_test
}  // namespace clitest
