/*
 * Runs the browser from start to exit: it prepares the units, scans the directory, draws the list,
 * then obeys keys until Escape and ends the process from the closing screen. Each key is looked up
 * in TableTouches, and the matching action either moves the choice in the list or opens the chosen
 * entry.
 */
#include "Programme.h"

#include "Catalogue.h"
#include "Clavier.h"
#include "Console.h"
#include "Liste.h"
#include "NomsLongs.h"
#include "Police.h"
#include "Vesa2.h"
#include "Visionneuse.h"
#include "Xms.h"
#include "plateforme.h"

uint8_t Touche;

namespace {

constexpr uint8_t ToucheEchap = 27;

enum class Action { Deplace, ColonneGauche, ColonneDroite, Ouvre };

// Only Deplace reads pas; the other actions leave it at 0.
struct EntreeTouche {
    uint8_t code;
    Action action;
    int16_t pas;
};

// The key table of the key loop; any other key does nothing.
constexpr EntreeTouche TableTouches[] = {
    {0xC7, Action::Deplace, VersDebut},  // Home
    {0xC8, Action::Deplace, -1},         // Up
    {0xC9, Action::Deplace, -3},         // Page Up: three entries
    {0xCB, Action::ColonneGauche, 0},    // Left: one column
    {0xCD, Action::ColonneDroite, 0},    // Right: one column
    {0xCF, Action::Deplace, VersFin},    // End
    {0xD0, Action::Deplace, 1},          // Down
    {0xD1, Action::Deplace, 3},          // Page Down: three entries
    {0x0D, Action::Ouvre, 0},            // Enter
};

uint8_t Majuscule(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 'A') : c; }

// Left and Right move by the rows of one column of the list view.
void Agit(const EntreeTouche& e) {
    // Worked out again at each key from the current screen height: 480 pixels give 60 rows, so
    // Left goes from entry 70 to 10, and from 20 to 0 through the clamp in DeplaceChoix.
    const auto colonne = static_cast<int16_t>(LignesParColonne());
    switch (e.action) {
        case Action::Deplace: DeplaceChoix(e.pas); break;
        case Action::ColonneGauche: DeplaceChoix(static_cast<int16_t>(-colonne)); break;
        case Action::ColonneDroite: DeplaceChoix(colonne); break;
        case Action::Ouvre:
            OuvreChoix();
            // Uses the value Choix has once OuvreChoix returns, which may differ from the one
            // before.
            PlaceCase(Choix, true);
            break;
    }
}

}  // namespace

void Programme() {
    DemarreUnites();
    Demarrage();
    BoucleTouches();
    MontreAuteur();
}

void DemarreUnites() {
    InitialiseConsole();
    InitialiseNomsLongs();
    InitialisePolice();
    InitialiseXms();
    InitialiseVesa2();
}

void Demarrage() {
    VerifieVisionneuse();
    ChercheNoms();
    DemarreGraphique();
    // Needs both steps above: the names to draw, and the mode that sets the rows and colours.
    DessineNoms();
}

void BoucleTouches() {
    PlaceCase(0, true);
    do {
        // Only codes from 'a' to 'z' change, so the extended key codes from 0xC7 up reach the
        // table intact.
        Touche = Majuscule(LitTouche());
        for (const EntreeTouche& e : TableTouches) {
            if (e.code == Touche) Agit(e);
        }
    } while (Touche != ToucheEchap);
}

void MontreAuteur() {
    EffaceConsole();
    EcritC("Vizlot", 0x1F);
    EcritC(" v", 0x17);
    EcritLnC(VIZLOT_VERSION, 0x1E);
    Ecrit("Cr\202ateur: ");
    EcritLnC("L'\x82quipe Vizlot", 0x0A);
    Ecrit("Email   : ");
    EcritLnC("contact@vizlot.example", 0x0A);
    Ecrit("Sources : ");
    EcritLnC("https://vizlot.example/sources", 0x0A);
    // The process ends here with status 0, so Programme has nothing to do after this call.
    plateforme::TermineProcessus(0);
}
