/*
 * Hands the tests the roots of the source and build trees and the paths of the built programs,
 * each a static string made once, on its first call, from a compile-time macro.
 */
#include "TestPaths.h"

#ifndef OSTREL_BINARY
// When a program's macro is not set, its function returns an empty path.
#define OSTREL_BINARY ""
#endif
#ifndef OSTRELD_BINARY
#define OSTRELD_BINARY ""
#endif
#ifndef OSTREL_EDITOR_PROGRAM
#define OSTREL_EDITOR_PROGRAM ""
#endif

namespace ostrel::testpaths {

const std::string& SourceDir() {
    static const std::string dir = OSTREL_SOURCE_DIR;
    return dir;
}

const std::string& BuildDir() {
    static const std::string dir = OSTREL_BUILD_DIR;
    return dir;
}

const std::string& OstrelProgram() {
    static const std::string path = OSTREL_BINARY;
    return path;
}

const std::string& OstreldProgram() {
    static const std::string path = OSTRELD_BINARY;
    return path;
}

const std::string& EditorProgram() {
    static const std::string path = OSTREL_EDITOR_PROGRAM;
    return path;
}

}  // namespace ostrel::testpaths
