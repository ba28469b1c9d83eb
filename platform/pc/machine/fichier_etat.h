// Reads and writes of the machine's state through its memory file rather
// than its mapping: a page the file does not hold reads as zeros without
// being made, and no page of this process is mapped or unmapped for it.
// Video memory is mostly such pages once a mode has cleared it, and a
// program that draws whole frames writes them in blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pc {

// Copies n bytes at `source`, inside the state mapped from `base` out of
// the file `fichier`, to `destination`; from the mapping when the file
// cannot be read.
void LitEtat(int fichier, const void* base, const uint8_t* source, uint8_t* destination, std::size_t n);
// Copies n bytes to `destination`, inside the state, from `source`; into
// the mapping when the file cannot be written. A whole page of zeros over
// a page the file does not hold is left as it is: a black frame on a
// cleared one makes no memory.
void EcritEtat(int fichier, const void* base, uint8_t* destination, const uint8_t* source, std::size_t n);

// A stretch of the state that its file holds, from the start of a range.
struct Partie {
    std::size_t debut, taille;
};
// The stretches of the n bytes at `debut` that the file holds, in order;
// the whole range when the file cannot tell. The rest reads as zeros.
std::vector<Partie> PartiesTenues(int fichier, const void* base, const uint8_t* debut, std::size_t n);

}  // namespace pc
