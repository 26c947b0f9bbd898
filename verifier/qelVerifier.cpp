// The check program qelVerifier.
#include <iostream>

#include "verifier/vrfProgram.h"

int main(int argc, char** argv) {
  return VerifierRun({argv + 1, argv + argc}, std::cout, std::cerr);
}
