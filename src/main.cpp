// Entry point; the start-up sequence lives in editor/.
#include <cstdio>

int main() {
  std::puts("VUVIVUDA: the editor is being built.");
  return 0;
}
