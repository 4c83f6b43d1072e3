#pragma once

// The program's entry: sets up the application object and runs the main loop.
int zelvadoMain(int argc, char** argv);
