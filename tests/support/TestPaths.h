#pragma once
// Where the tests find the source tree and the built programs. The paths are
// compiled into TestPaths.cpp alone, so that no other object depends on where
// the tree or the build lies, and the compiler cache serves a fresh clone.
#include <string>

namespace ostrel::testpaths {

// The source tree's root ("tests/fixtures/...", "packaging/...", "web" below it).
const std::string& SourceDir();
// The build tree's root.
const std::string& BuildDir();
// The built programs; empty when this build has none.
const std::string& OstrelProgram();
const std::string& OstreldProgram();
const std::string& EditorProgram();

}  // namespace ostrel::testpaths
