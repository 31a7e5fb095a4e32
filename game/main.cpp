/*
 * Hands the command line and the game's type registration to the platform's runner.
 */
#include "game/register.h"
#include "platform/app/program.h"

int main(int argc, char** argv) { return platform::runProgram(argc, argv, game::registerAll); }
