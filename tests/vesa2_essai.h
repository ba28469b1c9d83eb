// Fixture of the graphics driver tests: a virtual PC with a chosen card,
// started in a chosen mode, the driver's start-up run on it, and the
// window-function calls read back from the trace.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "Police.h"
#include "Vesa2.h"
#include "cp437.h"
#include "machine.h"
#include "outils_test.h"

namespace essai {

// A CP437 text as UTF-8, as standard output shows it.
inline std::string EnUtf8(const Chaine& texte) {
    std::string s;
    for (int i = 1; i <= texte.Longueur(); ++i) s += pc::Cp437EnUtf8(texte.Car(i));
    return s;
}

class AvecVesa2 : public AvecMachine {
protected:
    // A fresh machine on this card in this start mode, the unit started.
    void EnMode(const pc::CarteVbe& carte, const std::string& mode = "3") {
        Allume(carte, mode);
        InitialiseVesa2();
    }
    void EnMode(const std::string& profil, const std::string& mode = "3") { EnMode(Carte(profil), mode); }

    // The same, before the unit's start-up.
    void Allume(const pc::CarteVbe& carte, const std::string& mode = "3") {
        pc::Configuration configuration;
        configuration.carte = carte;
        configuration.modeDepart = mode;
        configuration.fichierTrace = Trace();
        std::remove(configuration.fichierTrace.c_str());
        Demarre(configuration);
        OublieBanques();
        ChargePolice();
    }

    static pc::CarteVbe Carte(const std::string& profil) {
        pc::CarteVbe carte;
        EXPECT_TRUE(pc::CarteIntegree(profil, carte));
        return carte;
    }

    // The bank state as it is at program start.
    static void OublieBanques() {
        FenetreLecture = FenetreEcriture = DecalageGranularite = BanqueLecture = BanqueEcriture = 0;
        BanqueLectureIncertaine = BanqueEcritureIncertaine = false;
    }

    uint8_t& Video(uint32_t i) { return M().Etat().video[i]; }
    uint64_t AppelsFenetre() const { return machine_->Etat().vbe.appelsFenetre; }
    uint16_t Position(int fenetre) const { return machine_->Etat().vbe.position[fenetre]; }

    // Ends the machine and gives its trace, one line per call.
    std::vector<std::string> LignesTrace() {
        pc::Installe(nullptr);
        machine_.reset();
        std::vector<std::string> lignes;
        std::ifstream f(Trace());
        for (std::string ligne; std::getline(f, ligne);) lignes.push_back(ligne);
        return lignes;
    }

    // Ends the machine and gives DX of each window-function call from the
    // one numbered premier (0 = the first since start) on.
    std::vector<uint16_t> PositionsAppelees(uint64_t premier = 0) {
        std::vector<uint16_t> positions;
        uint64_t n = 0;
        for (const std::string& ligne : LignesTrace()) {
            if (ligne.rfind("CALL F000:1000 in ", 0) != 0 || n++ < premier) continue;
            positions.push_back(
                static_cast<uint16_t>(std::stoul(ligne.substr(ligne.find(" DX=") + 4, 4), nullptr, 16)));
        }
        return positions;
    }

    // Runs a fatal path; gives its exit code and standard output.
    template <typename Action>
    static std::string Fatal(Action action, int& code) {
        CaptureSortie capture;
        code = -1;
        try {
            action();
        } catch (const pc::FinProcessus& fin) {
            code = fin.code;
        }
        return capture.Texte();
    }

private:
    std::string Trace() const { return (dossier_.Chemin() / "trace.txt").string(); }
};

}  // namespace essai
