// The progress of read, write, backup and restore: a bar with the step count
// on stderr while it is a terminal, nothing there when it is not.
#include <gtest/gtest.h>

#include <regex>

#include "CliRig.h"

namespace clitest {
namespace cli_progress_test {
namespace {

// The step counts the bars showed, in order.
std::vector<std::pair<int, int>> StepCounts(const std::string& terminal) {
    static const std::regex bar(R"(\[[# ]{30}\] (\d+)/(\d+))");
    std::vector<std::pair<int, int>> out;
    for (auto it = std::sregex_iterator(terminal.begin(), terminal.end(), bar);
         it != std::sregex_iterator(); ++it)
        out.emplace_back(std::stoi((*it)[1]), std::stoi((*it)[2]));
    return out;
}

class CliProgress : public testing::Test {
  protected:
    CliProgress() { PutJourneyFiles(dir); }
    OstrelResult Run(const std::vector<std::string>& command, bool terminal) {
        Sim sim(Medium::Net);
        OstrelRun run;
        run.args = Args(sim, command);
        run.stderrOnTerminal = terminal;
        return RunOstrelBinary(run);
    }
    TempDir dir;
};

TEST_F(CliProgress, ABarOnATerminalNothingElsewhere) {
    const std::vector<std::vector<std::string>> commands = {{"read", dir.Path("bar.prs")},
                                                            {"write", dir.Path("in.prs")},
                                                            {"backup", dir.Path("bar.unt")},
                                                            {"restore", dir.Path("in.unt")}};
    for (const auto& command : commands) {
        SCOPED_TRACE(command[0]);
        const OstrelResult r = Run(command, true);
        EXPECT_EQ(r.status, 0) << r.Describe();
        const auto steps = StepCounts(r.terminal);
        ASSERT_FALSE(steps.empty()) << r.Describe();
        EXPECT_GT(steps.back().first, 0) << r.terminal;
        EXPECT_TRUE(StepCounts(r.out).empty()) << "the bar is on stdout";
        // The bar's line is ended before the program ends.
        EXPECT_EQ(r.terminal.substr(r.terminal.size() - 2), "\r\n") << r.terminal;

        const OstrelResult quiet = Run(command, false);
        EXPECT_EQ(quiet.status, 0) << quiet.Describe();
        EXPECT_EQ(quiet.err, "");
    }
}

TEST_F(CliProgress, TheBarEndsAtTheCountTheTransferGotTo) {
    // The bar is drawn at most every 100 ms; what it shows at the end is the
    // last step all the same, the same every time, whatever was left undrawn.
    std::vector<std::pair<int, int>> ends;
    for (int run = 0; run < 3; ++run) {
        const OstrelResult r = Run({"write", dir.Path("in.prs")}, true);
        ASSERT_EQ(r.status, 0) << r.Describe();
        const auto steps = StepCounts(r.terminal);
        ASSERT_FALSE(steps.empty()) << r.Describe();
        ends.push_back(steps.back());
    }
    EXPECT_EQ(ends[0], ends[1]);
    EXPECT_EQ(ends[0], ends[2]);
}

}  // namespace
}  // namespace cli_progress_test
}  // namespace clitest
