// The XMS driver check at program start.
#pragma once

// True when an XMS driver answers the installation check.
bool DetecteXms();

// Without an XMS driver: the help text on standard output, exit code 8.
void InitialiseXms();
