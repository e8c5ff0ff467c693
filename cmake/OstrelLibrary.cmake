# The libraries can be compiled in batches of N files, as the tests are (a
# unity build): each batch parses the Qt and standard headers once. A name a
# file keeps to itself (its anonymous namespace) must then be unique in its
# folder; a helper two files need lives once, in a header or unit of its own.
set(OSTREL_UNITY_SOURCES 0 CACHE STRING "Compile each library in batches of this many files (0: one by one)")

# ostrel_library(<name> SOURCES <files...> PUBLIC <libs...> [OWN_HEADERS])
# A static library of one src/ folder, or an interface library while the folder
# has no source files yet, so a folder can grow without touching its users.
# OWN_HEADERS: a front end's folder (src/cli, src/service), whose headers are
# its own: a library that links it does not find them (the front ends stand
# side by side, HACKING.md "Layers"); its program and its tests name the
# folder themselves.
function(ostrel_library name)
  cmake_parse_arguments(L "OWN_HEADERS" "" "SOURCES;PUBLIC" ${ARGN})
  list(FILTER L_SOURCES INCLUDE REGEX "\\.cpp$")
  if(L_SOURCES)
    add_library(${name} STATIC ${L_SOURCES})
    if(OSTREL_UNITY_SOURCES GREATER 0)
      set_target_properties(${name} PROPERTIES UNITY_BUILD ON
                                               UNITY_BUILD_BATCH_SIZE ${OSTREL_UNITY_SOURCES})
      if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        # A type of a file's anonymous namespace inside another of its types
        # is fine alone; in a batch its file is no longer the main file.
        target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
      endif()
    endif()
    if(L_OWN_HEADERS)
      target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    else()
      target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    endif()
    target_link_libraries(${name} PUBLIC ${L_PUBLIC} PRIVATE ostrel_options)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${L_PUBLIC})
  endif()
endfunction()
