// DOS file handles on host files (3Dh, 3Eh, 3Fh, 42h). Only regular files
// are opened, never blocking; the virtual PC reads them and never writes
// them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace pc {

class Fichiers {
public:
    static constexpr uint16_t PremierePoignee = 5;  // 0 to 4 are the standard handles
    static constexpr std::size_t MaxFichiers = 32;

    Fichiers();
    ~Fichiers();
    Fichiers(const Fichiers&) = delete;
    Fichiers& operator=(const Fichiers&) = delete;

    // Access 0 read, 1 write, 2 both: 0 with the handle, or 02h, 03h, 04h,
    // 05h (not a regular file, refused), 0Ch (bad access code).
    uint16_t Ouvre(const std::string& hote, uint8_t acces, uint16_t& poignee);
    uint16_t Ferme(uint16_t poignee);  // 0 or 06h
    uint16_t Lit(uint16_t poignee, uint8_t* octets, uint16_t nombre, uint16_t& lus);
    // Origin 0 start, 1 current position, 2 end: 0 with the new position,
    // 01h (bad origin), 06h, 19h (before the start or beyond 4 GB).
    uint16_t Deplace(uint16_t poignee, uint8_t origine, int64_t decalage, uint32_t& position);
    bool Ouvert(uint16_t poignee) const;

private:
    int Descripteur(uint16_t poignee) const;

    std::array<int, MaxFichiers> descripteurs_;
};

}  // namespace pc
