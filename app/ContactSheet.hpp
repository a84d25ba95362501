#pragma once

// `tessaroo contact-sheet FILE.png [--cell PIXELS]`: draws every picture and
// writes them in one grid to a PNG file. Returns the process exit code.
int ContactSheetCommand(int argc, char** argv);
