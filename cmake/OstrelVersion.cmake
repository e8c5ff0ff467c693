# The version of the programs' --version and of the Debian package,
# OSTREL_PACKAGE_VERSION: the project's version (project(... VERSION), which
# the window's title and About box show), then "+git", the number of commits
# up to the one built and its short hash: 1.0+git557.1a2b3c4. The count grows
# with every commit, so that the package of a newer commit upgrades that of
# an older one (dpkg sorts 1.0 < 1.0+git557.x < 1.0+git558.y < 1.1+git...);
# the same commit gives the same version wherever it is built. Uncommitted
# changes are not marked.
#
# It is read from git when the build is configured, and the build configures
# itself again once HEAD moves, so a commit is seen at the next build (only
# what prints the version is compiled again). A clone that holds only the
# last commits (a shallow clone) counts only those: a warning says so.
# Without git, or outside a clone (a source tarball), the version is the
# project's alone, unless -DOSTREL_VERSION=... gives it (a version for
# Debian: digits first, then letters, digits and . + ~).

set(OSTREL_VERSION "" CACHE STRING
    "Version of the programs and the package; empty: the project's and git's")

function(ostrel_git out)
  execute_process(COMMAND ${OSTREL_GIT} -C ${CMAKE_SOURCE_DIR} ${ARGN}
                  OUTPUT_VARIABLE text OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE failed ERROR_QUIET)
  if(failed)
    set(text "")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The clone's facts, only when the source folder is the top of a clone: a
# tarball unpacked inside some other clone is no clone of its own.
set(OSTREL_GIT_CLONE OFF)
find_program(OSTREL_GIT git)
if(OSTREL_GIT)
  ostrel_git(top rev-parse --show-toplevel)
  if(top)
    file(REAL_PATH "${top}" top)
    file(REAL_PATH "${CMAKE_SOURCE_DIR}" source)
    if(top STREQUAL source)
      set(OSTREL_GIT_CLONE ON)
    endif()
  endif()
endif()

if(OSTREL_VERSION)
  if(NOT OSTREL_VERSION MATCHES "^[0-9][A-Za-z0-9.+~]*$")
    message(FATAL_ERROR "OSTREL_VERSION '${OSTREL_VERSION}' is no version for Debian: "
                        "digits first, then letters, digits and . + ~ (1.0+git557.1a2b3c4)")
  endif()
  set(OSTREL_PACKAGE_VERSION ${OSTREL_VERSION})
elseif(OSTREL_GIT_CLONE)
  ostrel_git(count rev-list --count HEAD)
  ostrel_git(hash rev-parse HEAD)
  if(count AND hash)
    # Seven digits of the hash, whatever git would need to tell it apart in
    # this clone: the same commit, the same version in every clone.
    string(SUBSTRING ${hash} 0 7 hash)
    set(OSTREL_PACKAGE_VERSION ${PROJECT_VERSION}+git${count}.${hash})
    ostrel_git(shallow rev-parse --is-shallow-repository)
    if(shallow STREQUAL "true")
      message(WARNING "A shallow clone: the version ${OSTREL_PACKAGE_VERSION} counts only "
                      "the commits it holds (git fetch --unshallow gives the full count).")
    endif()
  else()
    set(OSTREL_PACKAGE_VERSION ${PROJECT_VERSION})  # a clone without a commit yet
  endif()
else()
  if(EXISTS ${CMAKE_SOURCE_DIR}/.git)
    message(WARNING "git does not read the clone ${CMAKE_SOURCE_DIR} (is git installed? "
                    "is the clone another user's? see git's safe.directory): the version "
                    "is the project's alone, ${PROJECT_VERSION}.")
  endif()
  set(OSTREL_PACKAGE_VERSION ${PROJECT_VERSION})
endif()

# Configured again when HEAD moves: HEAD itself (another branch checked out),
# the branch it names, and the packed references (a branch without a file of
# its own).
if(OSTREL_GIT_CLONE AND NOT OSTREL_VERSION)
  set(watched HEAD)
  ostrel_git(branch symbolic-ref -q HEAD)
  if(branch)
    list(APPEND watched ${branch})
  endif()
  list(APPEND watched packed-refs)
  foreach(name IN LISTS watched)
    ostrel_git(path rev-parse --git-path ${name})
    if(path)
      file(REAL_PATH "${path}" path BASE_DIRECTORY ${CMAKE_SOURCE_DIR})
      if(EXISTS "${path}")
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${path}")
      endif()
    endif()
  endforeach()
endif()
message(STATUS "Version of the programs and the package: ${OSTREL_PACKAGE_VERSION}")
