/* SPDX-License-Identifier: MIT */
/* Opens the directory given through the handle interface, looks one
 * callsign up briefly and prints the lookup's result and the answer. */
#include <korva_list.h>
#include <stdio.h>

int main(int argc, char **argv) {
  static char answer[16384];
  korva_list *list = NULL;
  int32_t result = 0;
  int status;
  if (argc != 3) return 2;
  status = korva_open(argv[1], &list);
  if (status != KORVA_OK) {
    fprintf(stderr, "%s: %s\n", argv[1], korva_errstr(status));
    return 3;
  }
  status = korva_lookup(list, argv[2], KORVA_BRIEF, answer, sizeof answer,
                        NULL, &result);
  korva_close(list);
  if (status != KORVA_OK) {
    fprintf(stderr, "%s: %s\n", argv[2], korva_errstr(status));
    return 4;
  }
  printf("%d\n%s", (int)result, answer);
  return 0;
}
