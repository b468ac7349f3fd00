/* SPDX-License-Identifier: MIT */
/* Looks one callsign up in the directory given and prints the result and
 * the answer: a host built against the installed header and library. */
#include <korva.h>
#include <stdio.h>

int main(int argc, char **argv) {
  static char answer[16384];
  if (argc != 3) return 2;
  if (KvSetPath(argv[1]) != 1) return 3;
  answer[0] = '\0';
  printf("%d\n%s", (int)KvFindMgr(argv[2], answer), answer);
  return 0;
}
