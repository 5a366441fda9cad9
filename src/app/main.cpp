#include "app/program.h"
#include "core/application.h"

// The program takes no arguments: only the program's name reaches the
// framework.
int main(int, char** argv) {
  int argc = 1;
  char* apenasONome[] = {argv[0], nullptr};
  Application aplicacao(argc, apenasONome);
  return runProgram();
}
