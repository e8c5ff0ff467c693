#pragma once
// `ostrel` run in this process (RunOstrel), as the tests over USB need it: the
// binary reaches USB through hidapi, these through a fake HID backend.

#include <map>
#include <string>
#include <vector>

#include "HidBackend.h"
#include "OstrelProcess.h"

namespace clitest {

// One command line with its standard output and error on files of its own;
// `env` is all the environment it sees (LC_ALL is C.UTF-8 unless given).
// The result holds the status and the two streams.
OstrelResult RunOstrelInProcess(const std::vector<std::string>& args, platform::HidBackend* hid,
                                std::map<std::string, std::string> env = {});

}  // namespace clitest
