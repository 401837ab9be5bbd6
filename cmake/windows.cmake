# The Windows build (the windows preset, cmake/mingw-w64-x86_64.cmake): orvo.exe, the command
# line without the window, one static executable; and the test suites as Windows programs,
# run under wine by scripts/test-windows. Dependencies come from build/windows-deps
# (scripts/build-windows-deps).

# Windows 10 and later: the wide-character APIs used here all exist there.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE)

# Each backend file NAME_win.cpp takes the place of NAME.cpp; the Linux-only parts stay out.
file(GLOB_RECURSE ORVO_BACKEND_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/backend/*.cpp)
list(FILTER ORVO_BACKEND_SOURCES EXCLUDE REGEX "/backend/(shell|modules|tests)/")
list(FILTER ORVO_BACKEND_SOURCES EXCLUDE REGEX "/backend/main\\.cpp$")
list(FILTER ORVO_BACKEND_SOURCES EXCLUDE REGEX "/backend/cli/render_raster\\.cpp$")
list(FILTER ORVO_BACKEND_SOURCES EXCLUDE REGEX "/backend/watcher/inotify_notifier\\.cpp$")
foreach(source ${ORVO_BACKEND_SOURCES})
  if(source MATCHES "_win\\.cpp$")
    string(REGEX REPLACE "_win\\.cpp$" ".cpp" replaced ${source})
    list(REMOVE_ITEM ORVO_BACKEND_SOURCES ${replaced})
  endif()
endforeach()

find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_library(ORVO_LIBGIT2 NAMES git2 REQUIRED)
find_library(ORVO_PCRE2 NAMES pcre2-8 REQUIRED)
find_library(ORVO_HTTP_PARSER NAMES http_parser REQUIRED)

add_library(orvo_backend STATIC ${ORVO_BACKEND_SOURCES})
target_include_directories(orvo_backend PUBLIC backend ${ORVO_WINDOWS_DEPS}/include)
target_compile_definitions(orvo_backend PUBLIC ORVO_VERSION="${PROJECT_VERSION}")
target_link_libraries(orvo_backend PUBLIC orvo_core Threads::Threads ${ORVO_LIBGIT2}
                      ${ORVO_PCRE2} ${ORVO_HTTP_PARSER} ZLIB::ZLIB
                      # what libgit2 and the Windows seams call in the system
                      winhttp rpcrt4 crypt32 ole32 secur32 ws2_32 bcrypt advapi32 shell32)

add_executable(orvo ${PROJECT_SOURCE_DIR}/backend/main.cpp
                    ${PROJECT_SOURCE_DIR}/backend/modules/windows_build.cpp)
target_link_libraries(orvo PRIVATE orvo_backend)
# 1 once the build has the IDE window: the help offers it only then.
target_compile_definitions(orvo PRIVATE ORVO_WINDOW=0)
set_target_properties(orvo PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# The test suites, built with Debian's googletest sources.
set(ORVO_GTEST_SOURCE /usr/src/googletest CACHE PATH "googletest sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
add_subdirectory(${ORVO_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

file(GLOB ORVO_CORE_TESTS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/core/tests/*_test.cpp)
add_executable(core_tests ${ORVO_CORE_TESTS})
target_include_directories(core_tests PRIVATE core/src)
target_link_libraries(core_tests PRIVATE orvo_core gtest_main)
target_compile_definitions(core_tests PRIVATE ORVO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")

# The backend suites that run on Windows as they are, and the Windows cases (*_win_test.cpp).
# Left out, as Linux-only: file_commands, safe_files, scan_folder, search_files, launch_target
# and startup (POSIX modes, symbolic links, FIFOs, /proc, the Linux binary); the git suites
# (they set up repositories with the git program, which the wine prefix does not have);
# render_cli (PNG and PDF are not in this build); watcher_notify (inotify's own cases; the
# Windows notifier has its cases in the Windows suite).
set(ORVO_PORTABLE_BACKEND_TESTS check_cli git_error json_text language_cases parse_cli state_file
                                  support watcher_debounce)
list(TRANSFORM ORVO_PORTABLE_BACKEND_TESTS PREPEND ${PROJECT_SOURCE_DIR}/backend/tests/)
list(TRANSFORM ORVO_PORTABLE_BACKEND_TESTS APPEND _test.cpp)
file(GLOB ORVO_WINDOWS_TESTS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/backend/tests/*_win_test.cpp)
add_executable(backend_tests ${ORVO_PORTABLE_BACKEND_TESTS} ${ORVO_WINDOWS_TESTS}
                             ${PROJECT_SOURCE_DIR}/backend/modules/windows_build.cpp)
target_include_directories(backend_tests PRIVATE backend/tests)
target_link_libraries(backend_tests PRIVATE orvo_backend gtest)
target_compile_definitions(backend_tests PRIVATE ORVO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                           ORVO_DIAGRAM_FILE_CASES="${PROJECT_SOURCE_DIR}/tests/cases/diagram-file-names.json"
                           ORVO_LANGUAGE_CASES="${PROJECT_SOURCE_DIR}/tests/cases/language.json")
