/*
 * Hands control to run_program and returns its result as the exit status.
 */
#include "platform/program.h"

int main() { return keymoor::run_program(); }
