#pragma once
// What the tests of the service's locks and owners share: the journeys'
// device with the machine lock and the panel lock both set and in force -
// the administrator's password ZQ7X opens everything, the user's UV3W leaves
// the panel lock holding the inputs' gains and polarities, every source and
// store - and a secret file for ostreld (a token, a password): its text on
// the first line, readable by its owner alone. Plain C++ without Qt.

#include <sys/stat.h>

#include <fstream>
#include <string>

#include "DeviceSim.h"
#include "JourneyDevice.h"

namespace testsupport {

inline void LockedBothWays(devsim::DeviceSim& d) {
    journey::SetUpDevice(d);
    d.lockState = 0x03;
    d.lockMask = 0x03;
    d.adminPassword = {'Z', 'Q', '7', 'X'};
    d.userPassword = {'U', 'V', '3', 'W'};
    d.panelFlags = {0x01, 0, 0x01};  // the inputs' gains, and store
}

inline std::string WriteSecretFile(const std::string& path, const std::string& text) {
    std::ofstream(path) << text << "\n";
    ::chmod(path.c_str(), 0600);
    return path;
}

}  // namespace testsupport
