#include "core/lib/run.h"

int main() { return tarnvell::core::run(); }
