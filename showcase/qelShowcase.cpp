// The demo program qelShowcase.
#include <QApplication>
#include <iostream>

#include "showcase/scShowcaseProgram.h"

int main(int argc, char** argv) {
  // Built first because it removes Qt's own options from argv, which ShowcaseRun would refuse as
  // unknown.
  QApplication app(argc, argv);
  return ShowcaseRun({argv + 1, argv + argc}, std::cout, std::cerr);
}
