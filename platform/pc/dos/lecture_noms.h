// The names of a host directory, as the host lists them. A large indexed
// ext4 directory is read in parallel: ext4 lists it in the order of its
// names' hashes, and a position in it is a hash, so that each range of
// hashes is read from a descriptor of its own and the ranges put end to end
// give what one read gives.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace pc {

// The names of the directory open as descripteur (of taille bytes), each
// followed by a zero, with their dirent types; "." and ".." left out. False
// with errno when it cannot be read.
bool LitNoms(int descripteur, off_t taille, std::string& noms, std::vector<unsigned char>& types);

// The same by `plages` ranges of hashes read at once; false, with nothing
// read, when the directory is not an indexed ext4 one or a range cannot be
// read.
bool LitNomsParPlages(int descripteur, std::size_t plages, std::string& noms, std::vector<unsigned char>& types);

}  // namespace pc
