# Debian's default build flags for every optimised build (Release, as
# scripts/run, scripts/test and scripts/package make it, and RelWithDebInfo):
# what `dpkg-buildflags` gives a package built with hardening=+all on
# Debian 12 - the stack protector, fortified C library calls, format checks,
# full RELRO with immediate binding -, and on x86 the indirect-branch
# tracking of -fcf-protection, which later Debian releases add. The
# optimisation level stays CMake's.
# Debug builds go without (_FORTIFY_SOURCE needs the optimiser), and so do
# the sanitizer and fuzzer builds, whose own checks these flags get in the
# way of.
# -ffile-prefix-map keeps the folder of the clone and of the build out of
# what is built, so that two clones build the same bytes.
include(CheckCXXCompilerFlag)

option(OSTREL_HARDENING "Build optimised programs with Debian's hardening flags" ON)
if(NOT OSTREL_HARDENING OR OSTREL_SANITIZE OR OSTREL_BUILD_FUZZ)
  return()
endif()

set(ostrel_hardening_flags
    -fstack-protector-strong
    -Wformat
    -Werror=format-security
    -Wdate-time
    # A compiler that defines it already would otherwise warn of the redefinition.
    -U_FORTIFY_SOURCE
    -D_FORTIFY_SOURCE=2
    -ffile-prefix-map=${CMAKE_SOURCE_DIR}=.
    -ffile-prefix-map=${CMAKE_BINARY_DIR}=build)
check_cxx_compiler_flag(-fcf-protection OSTREL_HAVE_CF_PROTECTION)
if(OSTREL_HAVE_CF_PROTECTION)
  list(APPEND ostrel_hardening_flags -fcf-protection)
endif()

add_compile_options("$<$<NOT:$<CONFIG:Debug>>:${ostrel_hardening_flags}>")
add_link_options("$<$<NOT:$<CONFIG:Debug>>:-Wl,-z,relro;-Wl,-z,now>")
