#include "core/lib/run.h"

int main(int argc, char** argv) { return tarnvell::core::run(argc, argv); }
