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

# The shell's portable core with the loopback server of `orvo serve` (socket_win.cpp in place
# of socket.cpp).
set(ORVO_SHELL ${PROJECT_SOURCE_DIR}/backend/shell)
file(GLOB ORVO_SERVE_SOURCES CONFIGURE_DEPENDS ${ORVO_SHELL}/serve/*.cpp)
list(REMOVE_ITEM ORVO_SERVE_SOURCES ${ORVO_SHELL}/serve/socket.cpp)
add_library(orvo_shell_core STATIC ${ORVO_SHELL}/shell_core.cpp ${ORVO_SHELL}/page_calls.cpp
                                   ${ORVO_SERVE_SOURCES})
target_link_libraries(orvo_shell_core PUBLIC orvo_backend)

# The window needs Microsoft's WebView2 SDK (scripts/build-windows-deps brings it with dotnet);
# without it the executable is the command line and `orvo serve`.
set(ORVO_WEBVIEW2 ${ORVO_WINDOWS_DEPS}/webview2)
set(ORVO_WIN_SHELL_SOURCES ${ORVO_SHELL}/win/serve_main.cpp ${ORVO_SHELL}/win/win_dialogs.cpp
                           ${ORVO_SHELL}/win/ui_resources.cpp)
if(EXISTS ${ORVO_WEBVIEW2}/include/WebView2.h)
  set(ORVO_WINDOW ON)
  set(ORVO_LOADER ${ORVO_WEBVIEW2}/x64/WebView2Loader.dll)
  list(APPEND ORVO_WIN_SHELL_SOURCES ${ORVO_SHELL}/win/window_main.cpp
       ${ORVO_SHELL}/win/win_window.cpp ${ORVO_SHELL}/win/webview2_page.cpp)
else()
  set(ORVO_WINDOW OFF)
  set(ORVO_LOADER "")
  list(APPEND ORVO_WIN_SHELL_SOURCES ${ORVO_SHELL}/win/no_window.cpp)
  message(WARNING "The WebView2 SDK is missing (${ORVO_WEBVIEW2}): orvo.exe is built without "
                  "its window (the command line and `orvo serve` only). scripts/build-windows-deps "
                  "brings the SDK where dotnet is installed.")
endif()

# The UI, the page's bridge, the application manifest and, with the window, Microsoft's
# WebView2 loader, compiled into the executable's resources: orvo.exe is one file.
enable_language(RC)
set(ORVO_UI_DIST ${PROJECT_SOURCE_DIR}/ui/dist CACHE PATH "Built UI assets compiled into the executable")
file(GLOB_RECURSE ORVO_UI_FILES CONFIGURE_DEPENDS ${ORVO_UI_DIST}/*)
set(ORVO_RESOURCE_RC ${CMAKE_BINARY_DIR}/orvo_resources.rc)
add_custom_command(
  OUTPUT ${ORVO_RESOURCE_RC}
  COMMAND ${PROJECT_SOURCE_DIR}/scripts/gen-win-resources ${ORVO_UI_DIST} ${ORVO_SHELL}/placeholder
          ${ORVO_SHELL}/page ${ORVO_SHELL}/win/orvo.manifest ${ORVO_RESOURCE_RC} ${ORVO_LOADER}
  DEPENDS ${ORVO_UI_FILES} ${ORVO_LOADER} ${PROJECT_SOURCE_DIR}/scripts/gen-win-resources
          ${ORVO_SHELL}/placeholder/index.html ${ORVO_SHELL}/page/bridge.js ${ORVO_SHELL}/win/orvo.manifest
  COMMENT "Embedding the UI assets")

add_library(orvo_win_shell STATIC ${ORVO_WIN_SHELL_SOURCES})
target_include_directories(orvo_win_shell SYSTEM PRIVATE ${ORVO_SHELL}/win/compat ${ORVO_WEBVIEW2}/include)
target_link_libraries(orvo_win_shell PUBLIC orvo_shell_core
                      user32 gdi32 ole32 shell32 shlwapi dwmapi shcore uuid ws2_32 bcrypt)

# A GUI program: no console window from Explorer; started from a console it writes there
# (app/console_win.cpp attaches to it).
add_executable(orvo WIN32 ${PROJECT_SOURCE_DIR}/backend/main.cpp
                    ${PROJECT_SOURCE_DIR}/backend/modules/windows_build.cpp ${ORVO_RESOURCE_RC})
target_link_libraries(orvo PRIVATE orvo_win_shell orvo_backend)
# The help offers the window only when the build has it.
target_compile_definitions(orvo PRIVATE ORVO_WINDOW=$<BOOL:${ORVO_WINDOW}>)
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
                                  shell_core shell_recovery shell_serve support
                                  watcher_debounce)
list(TRANSFORM ORVO_PORTABLE_BACKEND_TESTS PREPEND ${PROJECT_SOURCE_DIR}/backend/tests/)
list(TRANSFORM ORVO_PORTABLE_BACKEND_TESTS APPEND _test.cpp)
file(GLOB ORVO_WINDOWS_TESTS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/backend/tests/*_win_test.cpp)
add_executable(backend_tests ${ORVO_PORTABLE_BACKEND_TESTS} ${ORVO_WINDOWS_TESTS}
                             ${PROJECT_SOURCE_DIR}/backend/modules/windows_build.cpp)
target_include_directories(backend_tests PRIVATE backend/tests)
target_link_libraries(backend_tests PRIVATE orvo_shell_core orvo_backend gtest)
target_compile_definitions(backend_tests PRIVATE ORVO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                           ORVO_DIAGRAM_FILE_CASES="${PROJECT_SOURCE_DIR}/tests/cases/diagram-file-names.json"
                           ORVO_LANGUAGE_CASES="${PROJECT_SOURCE_DIR}/tests/cases/language.json")

# The shell probe on the Win32 window (scripts/test-windows drives it under wine).
if(ORVO_WINDOW)
  add_executable(shell_probe WIN32 ${ORVO_SHELL}/testing/shell_probe.cpp
                                   ${ORVO_SHELL}/testing/probe_host_win.cpp
                                   ${ORVO_SHELL}/win/win_window.cpp ${ORVO_SHELL}/win/win_dialogs.cpp
                                   ${PROJECT_SOURCE_DIR}/backend/modules/windows_build.cpp)
  target_link_libraries(shell_probe PRIVATE orvo_shell_core orvo_backend user32 gdi32 ole32 shell32
                                            shlwapi dwmapi shcore uuid)
  set_target_properties(shell_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endif()
