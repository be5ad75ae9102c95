/* floor: the least a program can do for the job tolvane does, timed against
 * it by the bench. It reads all of $FE/FASTECHO.CFG with one read into one
 * buffer, then puts BYTES of that buffer in place as SQUISH.CFG in the
 * current directory the safe way: a new file in the same folder, one write,
 * a flush to disk, a rename over SQUISH.CFG and a flush of the folder, so
 * that after a power cut either the old file or the whole new one is there.
 *   FE=DIR floor BYTES
 * BYTES is the length of tolvane's SQUISH.CFG for the same input, and may be
 * no more than the input's length. Nothing is converted, sorted or copied.
 * The new file is created with mode 0666 less the umask, as a plainly
 * created file gets, so no fchmod is needed. Exit status 0, or 1 with a
 * message when any step fails. */

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static int fail(const char* what) {
  perror(what);
  return 1;
}

int main(int argc, char** argv) {
  const char* fe = getenv("FE");
  if (argc != 2 || fe == NULL) {
    fprintf(stderr, "usage: FE=DIR %s BYTES\n", argc > 0 ? argv[0] : "floor");
    return 2;
  }
  const size_t bytes = strtoul(argv[1], NULL, 10);

  char input[4096];
  const size_t dirLength = strlen(fe);
  static const char kName[] = "/FASTECHO.CFG";
  if (dirLength + sizeof kName > sizeof input) {
    return fail("FE");
  }
  memcpy(input, fe, dirLength);
  memcpy(input + dirLength, kName, sizeof kName);

  const int in = open(input, O_RDONLY | O_CLOEXEC);
  struct stat info;
  if (in < 0 || fstat(in, &info) != 0) {
    return fail(input);
  }
  const size_t length = (size_t)info.st_size;
  char* buffer = malloc(length != 0 ? length : 1);
  if (buffer == NULL || read(in, buffer, length) != (ssize_t)length || close(in) != 0) {
    return fail(input);
  }
  if (bytes > length) {
    fprintf(stderr, "%s: BYTES is more than the input holds\n", argv[0]);
    return 1;
  }

  /* The temporary's name: SQUISH.CFG. and the process id; O_EXCL makes sure
   * it is a new file. */
  char temporary[32] = "SQUISH.CFG.";
  char digits[16];
  size_t count = 0;
  for (unsigned long pid = (unsigned long)getpid(); pid != 0 || count == 0; pid /= 10) {
    digits[count++] = (char)('0' + pid % 10);
  }
  size_t at = strlen(temporary);
  while (count != 0) {
    temporary[at++] = digits[--count];
  }
  temporary[at] = '\0';

  const int out = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (out < 0) {
    return fail(temporary);
  }
  if (write(out, buffer, bytes) != (ssize_t)bytes || fsync(out) != 0 || close(out) != 0 ||
      rename(temporary, "SQUISH.CFG") != 0) {
    unlink(temporary);
    return fail(temporary);
  }
  const int folder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0 || fsync(folder) != 0 || close(folder) != 0) {
    return fail(".");
  }
  return 0;
}
