// The process entry.
#include "main.h"

int main(int argc, char** argv) { return game::run(argc, argv); }
