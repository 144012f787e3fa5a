/*
 * Entry point: passes argc and argv to run and returns its status.
 */
#include "core/app/run.h"

int main(int argc, char** argv) { return tarnvell::core::run(argc, argv); }
