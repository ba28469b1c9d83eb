/*
 * Turns the machine's current screen into files: a JSON description, the raw frame bytes in
 * graphics modes, and a PNG. The JSON is built by hand in one string, with its middle part chosen
 * by text or graphics mode. Each file then goes through the same write-and-rename step, in that
 * order, and the first failure stops the rest while files already renamed stay.
 */
#include "instantane.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "cp437.h"
#include "machine.h"
#include "rendu.h"

namespace frontal {

namespace {

std::string Hexa(uint8_t octet) {
    static constexpr char Chiffres[] = "0123456789abcdef";
    return {Chiffres[octet >> 4], Chiffres[octet & 15]};
}

// A JSON string of UTF-8 text; quotes and backslashes escaped.
std::string ChaineJson(const std::string& texte) {
    std::string s = "\"";
    for (char c : texte) {
        if (c == '"' || c == '\\') s += '\\';
        s += c;
    }
    return s + "\"";
}

// Reads 80 by 25 cells of two bytes, the character and then its attribute. Row 1, column 2 has its
// character at offset (80 + 2) * 2 = 164 and its attribute at 165.
std::string JsonTexte(const pc::Machine& machine) {
    const pc::Memoire& m = machine.Mem();
    std::string lignes, attributs;
    for (int ligne = 0; ligne < 25; ++ligne) {
        std::string texte, attrs;
        for (int colonne = 0; colonne < 80; ++colonne) {
            const uint32_t a = pc::Lineaire(pc::SegmentTexte, static_cast<uint16_t>((ligne * 80 + colonne) * 2));
            texte += pc::Cp437EnUtf8(m.Octet(a));
            attrs += Hexa(m.Octet(a + 1));
        }
        // The comma goes before each row but the first, so none trails, which JSON forbids.
        lignes += (ligne ? ",\n    " : "\n    ") + ChaineJson(texte);
        attributs += (ligne ? ",\n    " : "\n    ") + ChaineJson(attrs);
    }
    return ",\n  \"cursor\": [" + std::to_string(m.OctetBda(pc::bda::CurseurColonne)) + ", " +
           std::to_string(m.OctetBda(pc::bda::CurseurLigne)) + "],\n  \"rows\": [" + lignes + "\n  ],\n  \"attrs\": [" +
           attributs + "\n  ]";
}

std::string JsonGraphique(const pc::Machine& machine, const pc::DescriptionEcran& e) {
    std::string dac;
    for (const auto& entree : machine.Etat().dac.couleurs) {
        for (uint8_t c : entree) dac += Hexa(c);
    }
    return ",\n  \"width\": " + std::to_string(e.largeur) + ",\n  \"height\": " + std::to_string(e.hauteur) +
           ",\n  \"bpp\": " + std::to_string(e.bits) + ",\n  \"bytes_per_line\": " + std::to_string(e.octetsParLigne) +
           ",\n  \"dac\": \"" + dac + "\"";
}

// A file written under a temporary name and renamed once whole, so that a
// file cut short never carries a snapshot's name; false with errno.
template <typename Ecriture>
bool EcritEntier(const std::string& chemin, Ecriture ecrit) {
    const std::string provisoire = chemin + ".tmp";
    if (ecrit(provisoire) && std::rename(provisoire.c_str(), chemin.c_str()) == 0) return true;
    // Removing the temporary file can overwrite errno, so the cause of the failure is saved around
    // it.
    const int erreur = errno;
    std::remove(provisoire.c_str());
    errno = erreur;
    return false;
}

bool EcritOctets(const std::string& chemin, const void* octets, std::size_t taille) {
    FILE* f = std::fopen(chemin.c_str(), "wbe");
    if (f == nullptr) return false;
    const bool ecrits = std::fwrite(octets, 1, taille, f) == taille;
    const int erreur = errno;
    // Closing flushes what is still buffered, so a full disk may show only here. The file is
    // closed after a short write too, and the write's own errno is then put back.
    if (std::fclose(f) != 0 || !ecrits) {
        if (!ecrits) errno = erreur;
        return false;
    }
    return true;
}

}  // namespace

bool EcritInstantane(const pc::Machine& machine, const std::string& dossier, int numero) {
    char nom[16];
    std::snprintf(nom, sizeof nom, "%04d", numero);
    const std::string base = dossier + "/" + nom;
    const pc::DescriptionEcran e = machine.Video().Ecran();
    std::string json = "{\n  \"seq\": " + std::to_string(numero) + ",\n  \"mode\": " + std::to_string(e.mode) +
                       ",\n  \"text\": " + (e.texte ? "true" : "false") +
                       ",\n  \"window_calls\": " + std::to_string(machine.Etat().vbe.appelsFenetre);
    json += e.texte ? JsonTexte(machine) : JsonGraphique(machine, e);
    json += "\n}\n";
    // 200 lines of 320 bytes give 64000 bytes; a larger product is cut at TailleVideoMax.
    const std::size_t trame = std::min<std::size_t>(std::size_t{e.hauteur} * e.octetsParLigne, pc::TailleVideoMax);
    return EcritEntier(base + ".json",
                       [&](const std::string& c) { return EcritOctets(c, json.data(), json.size()); }) &&
           (e.texte ||
            EcritEntier(base + ".frame",
                        [&](const std::string& c) { return EcritOctets(c, machine.Etat().video, trame); })) &&
           EcritEntier(base + ".png", [&](const std::string& c) { return EcritPng(RenduEcran(machine, true), c); });
}

}  // namespace frontal
