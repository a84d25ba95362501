#pragma once

// `tessaroo simulate LEVELS... [options]` and `tessaroo simulate merge FILES...`: the bot
// plays levels headless and reports how hard they are (docs/simulate.md). The arguments
// after "simulate"; returns the exit code.
int SimulateCommand(int argc, char** argv);
