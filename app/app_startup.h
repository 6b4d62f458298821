#pragma once

// Brings the program up and runs it until its window closes; returns the exit code.
int runDomivo(int argc, char* argv[]);
