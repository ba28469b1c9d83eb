// Chaine: the program's string. One length byte n (0 to 255), then n
// characters in code page 437; 256 bytes of storage. Assignment and
// concatenation cut at 255 characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// The longest Chaine; longer texts are cut there.
inline constexpr uint8_t LongueurChaineMax = 255;

struct Chaine {
    uint8_t octets[LongueurChaineMax + 1] = {};

    Chaine() = default;
    // CP437 bytes; cut at 255.
    Chaine(const char* texte) { Ajoute(reinterpret_cast<const uint8_t*>(texte), std::strlen(texte)); }
    static Chaine DeOctets(const uint8_t* texte, std::size_t n) {
        Chaine c;
        c.Ajoute(texte, n);
        return c;
    }

    uint8_t Longueur() const { return octets[0]; }
    // Character i, from 1 to Longueur().
    uint8_t Car(int i) const { return octets[i]; }
    const uint8_t* Caracteres() const { return octets + 1; }

    // The first n characters (all of them when n is larger).
    Chaine Debut(std::size_t n) const { return DeOctets(Caracteres(), n < Longueur() ? n : Longueur()); }
    // The characters from position i (1-based) on.
    Chaine Fin(std::size_t i) const {
        return i > Longueur() ? Chaine{} : DeOctets(Caracteres() + i - 1, Longueur() - i + 1);
    }

    Chaine& operator+=(const Chaine& autre) {
        Ajoute(autre.Caracteres(), autre.Longueur());
        return *this;
    }
    Chaine& operator+=(uint8_t caractere) {
        Ajoute(&caractere, 1);
        return *this;
    }
    friend Chaine operator+(Chaine a, const Chaine& b) { return a += b; }
    friend bool operator==(const Chaine& a, const Chaine& b) {
        return a.Longueur() == b.Longueur() && std::memcmp(a.Caracteres(), b.Caracteres(), a.Longueur()) == 0;
    }

    // The characters as bytes, for tests and the host side.
    std::string Texte() const { return std::string(reinterpret_cast<const char*>(Caracteres()), Longueur()); }

private:
    void Ajoute(const uint8_t* texte, std::size_t n) {
        const std::size_t place = LongueurChaineMax - octets[0];
        if (n > place) n = place;
        std::memcpy(octets + 1 + octets[0], texte, n);
        octets[0] = static_cast<uint8_t>(octets[0] + n);
    }
};
