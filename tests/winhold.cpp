// A reader for the Windows end-to-end tests: opens a file for reading with
// the sharing a reader chooses, says "holding" on standard output, and
// keeps the file open until its standard input ends.
//   winhold FILE read|readwrite|all
// read is a reader that lets others read only, readwrite the C library's
// fopen, all a reader that lets the file be replaced under it.
#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 3) return fprintf(stderr, "usage: winhold FILE read|readwrite|all\n"), 2;
  DWORD share = FILE_SHARE_READ;
  if (!strcmp(argv[2], "readwrite")) share |= FILE_SHARE_WRITE;
  else if (!strcmp(argv[2], "all")) share |= FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  else if (strcmp(argv[2], "read")) return fprintf(stderr, "winhold: no sharing %s\n", argv[2]), 2;
  HANDLE h = CreateFileA(argv[1], GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return fprintf(stderr, "winhold: %s: error %lu\n", argv[1], GetLastError()), 1;
  printf("holding\n");
  fflush(stdout);
  while (getchar() != EOF) {
  }
  CloseHandle(h);
  return 0;
}
