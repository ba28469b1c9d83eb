// The XMS driver check at start.
#include <gtest/gtest.h>

#include <string>

#include "Xms.h"
#include "outils_test.h"

namespace {

class Xms : public essai::AvecMachine {};

TEST_F(Xms, WithADriverNothingIsPrinted) {
    EXPECT_TRUE(DetecteXms());
    essai::CaptureSortie sortie;
    // The end of the process reaches the caller as an exception, so no throw means that the start
    // goes on.
    EXPECT_NO_THROW(InitialiseXms());
    EXPECT_EQ(sortie.Texte(), "");
}

TEST_F(Xms, WithoutADriverTheHelpTextAndCode8) {
    pc::Configuration sans;
    sans.sansXms = true;
    // Starts a machine without the driver before either call looks for it.
    Demarre(sans);
    EXPECT_FALSE(DetecteXms());
    essai::CaptureSortie sortie;
    // Stays -1 if InitialiseXms returns normally, so the check for 8 also fails when the process
    // is not ended.
    int code = -1;
    try {
        InitialiseXms();
    } catch (const pc::FinProcessus& fin) {
        code = fin.code;
    }
    EXPECT_EQ(code, 8);
    // Compared whole: a changed word, accent or CR LF line end fails the test.
    EXPECT_EQ(sortie.Texte(),
              "Le driver XMS n'est pas installé !\r\n"
              "\r\n"
              "Sous DOS :\r\n"
              "-> Vérifiez que vous avez bien la ligne 'DEVICE=C:\\WINDOWS\\HIMEM.SYS'\r\n"
              "dans le fichier Config.sys\r\n"
              "\r\n"
              "Sous Windows 95/98 :\r\n"
              "-> Cliquez avec le bouton droit sur 'Rangor.exe', choisissez 'Propriétés'.\r\n"
              "Dans l'onglet 'Mémoire', sous 'Mémoire XMS', choisissez 'Auto'.\r\n");
}

}  // namespace
