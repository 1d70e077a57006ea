#include <cstdio>

int program_main(int, char**) {
  std::printf("Hoofbeat!\n");
  return 0;
}
