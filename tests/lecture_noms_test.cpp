// A directory's names: read by ranges of hashes at once where ext4 indexes
// the directory, and whole from one stream where it cannot be.
#include "lecture_noms.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "outils_test.h"

namespace {

constexpr int Fichiers = 5000;  // enough blocks for ext4 to index the directory

struct Noms {
    std::string bloc;  // each name followed by a zero
    std::vector<unsigned char> types;
};

std::vector<std::string> Separe(const std::string& bloc) {
    std::vector<std::string> noms;
    for (std::size_t debut = 0; debut < bloc.size();) {
        const std::size_t fin = bloc.find('\0', debut);
        noms.push_back(bloc.substr(debut, fin - debut));
        debut = fin + 1;
    }
    return noms;
}

class LectureNoms : public ::testing::Test {
protected:
    // A large directory: many files and one sub-directory.
    static void SetUpTestSuite() {
        grand_ = std::make_unique<essai::DossierTemporaire>();
        for (int i = 0; i < Fichiers; ++i) grand_->Fichier("entree-numero-" + std::to_string(i));
        grand_->Repertoire("sous-dossier");
    }
    static void TearDownTestSuite() { grand_.reset(); }

    void SetUp() override {
        descripteur_ = open(grand_->Chemin().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(descripteur_, 0);
        ASSERT_EQ(fstat(descripteur_, &st_), 0);
    }
    void TearDown() override { close(descripteur_); }

    // One read, as a directory of unknown size gets.
    Noms EnUneFois() const {
        Noms n;
        EXPECT_TRUE(pc::LitNoms(descripteur_, 0, n.bloc, n.types));
        return n;
    }

    static std::unique_ptr<essai::DossierTemporaire> grand_;
    int descripteur_ = -1;
    struct stat st_ {};
};

std::unique_ptr<essai::DossierTemporaire> LectureNoms::grand_;

// The ranges open the directory again by "."; one that may be read but not
// searched is read from the descriptor given. First of the file: it forks,
// which the pool's threads of a test before would not survive.
TEST_F(LectureNoms, ADirectoryThatCannotBeSearchedIsReadInOneStream) {
    const std::size_t attendus = Separe(EnUneFois().bloc).size();
    ASSERT_EQ(chmod(grand_->Chemin().c_str(), 0444), 0);
    const int statut = essai::CommeUtilisateur([&] {
        const int d = open(grand_->Chemin().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        Noms n;
        const bool lu = d >= 0 && pc::LitNoms(d, st_.st_size, n.bloc, n.types);
        return lu && Separe(n.bloc).size() == attendus ? 0 : 1;
    });
    chmod(grand_->Chemin().c_str(), 0755);
    EXPECT_EQ(statut, 0);
}

TEST_F(LectureNoms, OneReadGivesEveryEntryButTheDots) {
    const Noms n = EnUneFois();
    const std::vector<std::string> noms = Separe(n.bloc);
    ASSERT_EQ(noms.size(), Fichiers + 1u);
    ASSERT_EQ(n.types.size(), noms.size());
    for (std::size_t i = 0; i < noms.size(); ++i) {
        EXPECT_NE(noms[i], ".");
        EXPECT_NE(noms[i], "..");
        EXPECT_EQ(n.types[i], noms[i] == "sous-dossier" ? DT_DIR : DT_REG) << noms[i];
    }
}

TEST_F(LectureNoms, RangesOfHashesGiveWhatOneReadGivesInTheSameOrder) {
    const Noms seul = EnUneFois();
    for (const std::size_t plages : {2u, 3u, 8u}) {
        Noms parPlages;
        if (!pc::LitNomsParPlages(descripteur_, plages, parPlages.bloc, parPlages.types)) {
            GTEST_SKIP() << "the temporary directory is not an indexed ext4 one";
        }
        EXPECT_EQ(parPlages.bloc, seul.bloc) << plages << " ranges";
        EXPECT_EQ(parPlages.types, seul.types) << plages << " ranges";
    }
    Noms parTaille;
    ASSERT_TRUE(pc::LitNoms(descripteur_, st_.st_size, parTaille.bloc, parTaille.types));
    EXPECT_EQ(parTaille.bloc, seul.bloc);
}

TEST_F(LectureNoms, ASmallDirectoryIsNotReadByRangesEvenWhenSaidLarge) {
    essai::DossierTemporaire petit;
    petit.Fichier("a.bmp");
    petit.Repertoire("b");
    const int d = open(petit.Chemin().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(d, 0);
    Noms n;
    EXPECT_FALSE(pc::LitNomsParPlages(d, 4, n.bloc, n.types));
    EXPECT_TRUE(n.bloc.empty());
    ASSERT_TRUE(pc::LitNoms(d, 1 << 30, n.bloc, n.types));
    close(d);
    const std::vector<std::string> noms = Separe(n.bloc);
    EXPECT_EQ(noms.size(), 2u);
}

}  // namespace
