#pragma once
// A directory of its own under the system's temporary directory, for the
// files a test writes; removed with everything in it at the end. `path` is
// empty when it could not be made.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace testsupport {

struct TempDir {
    TempDir() {
        std::string t = (std::filesystem::temp_directory_path() / "ostrel-test-XXXXXX").string();
        if (::mkdtemp(t.data())) path = t;
    }
    ~TempDir() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string path;
};

}  // namespace testsupport
