// The check program qelVerifier.
#include <unistd.h>

#include <iostream>

#include "verifier/vrfProgram.h"

// Hands VerifierRun the arguments after the program name; its result becomes the exit status.
int main(int argc, char** argv) {
  return VerifierRun({argv + 1, argv + argc}, std::cout, std::cerr, isatty(STDOUT_FILENO) == 1);
}
