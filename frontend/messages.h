// The messages a program of ours prints on standard error, each headed by
// that program's name.
#pragma once

namespace frontal {

// The name the messages give: the base name of argv[0]. Until then, the
// name the process was started under.
void NommeProgramme(const char* argv0);
const char* NomProgramme();

// "NAME: " and the formatted text, one line on standard error.
void Signale(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace frontal
