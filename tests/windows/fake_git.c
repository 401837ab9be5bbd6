// Stands in for git.exe in scripts/test-windows: prints each of its arguments on a line of
// its own, in UTF-8, and succeeds.
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
  static char text[65536];
  _setmode(_fileno(stdout), _O_BINARY);
  for (int i = 1; i < argc; ++i) {
    WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, text, sizeof text, NULL, NULL);
    printf("%s\n", text);
  }
  return 0;
}
