// Reads and writes of the state through its memory file: a read gives the
// bytes the mapping shows, without making the pages the file does not hold;
// a write shows in the mapping; without a file both use the mapping.
#include "fichier_etat.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

// The block counts and stretches expected below assume that the system's memory pages are also
// 4096 bytes, so that page 1 can be in the file without its neighbours.
constexpr std::size_t Page = 4096, Pages = 4;

// Page 1 holds bytes; pages 0, 2 and 3 are not in the file.
uint8_t Octet(std::size_t i) { return i / Page == 1 ? static_cast<uint8_t>(i * 7 + 1) : 0; }

// Computes the expected bytes from the formula instead of reading base_, so building them touches
// no empty page and can't disturb the block count. A size of 0 gives an empty vector.
std::vector<uint8_t> Attendus(std::size_t debut, std::size_t taille) {
    std::vector<uint8_t> octets;
    for (std::size_t i = debut; i < debut + taille; ++i) octets.push_back(Octet(i));
    return octets;
}

class FichierEtat : public ::testing::Test {
protected:
    void SetUp() override {
        fichier_ = memfd_create("lecture-etat", MFD_CLOEXEC);
        ASSERT_GE(fichier_, 0);
        // Sets the length only: the file is four pages long but holds none of them yet.
        ASSERT_EQ(ftruncate(fichier_, Page * Pages), 0);
        // MAP_SHARED makes stores through base_ reach the file; with a private mapping, page 1
        // would never be in it.
        void* zone = mmap(nullptr, Page * Pages, PROT_READ | PROT_WRITE, MAP_SHARED, fichier_, 0);
        ASSERT_NE(zone, MAP_FAILED);
        // Set only after the check, so base_ stays null when mmap fails and TearDown skips munmap.
        base_ = static_cast<uint8_t*>(zone);
        // Touching page 1 alone is what makes the file hold it; pages 0, 2 and 3 stay holes that
        // read as zero.
        for (std::size_t i = Page; i < 2 * Page; ++i) base_[i] = Octet(i);
    }
    void TearDown() override {
        if (base_ != nullptr) munmap(base_, Page * Pages);
        if (fichier_ >= 0) close(fichier_);
    }
    // st_blocks counts units of 512 bytes, so one more page held raises the result by 4096 / 512 =
    // 8.
    blkcnt_t Blocs() const {
        struct stat st {};
        fstat(fichier_, &st);
        return st.st_blocks;
    }

    int fichier_ = -1;
    uint8_t* base_ = nullptr;
};

TEST_F(FichierEtat, ReadsWhatTheMappingShowsAndMakesNoPage) {
    const struct {
        const char* nom;
        std::size_t debut, taille;
    } cas[] = {{"nothing", Page, 0},
               {"a few bytes", Page + 10, 20},
               {"across a held and an empty page", Page / 2, 2 * Page},
               {"every page", 0, Page * Pages},
               {"empty pages only", 2 * Page + 3, Page + 100}};
    const blkcnt_t avant = Blocs();
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // The 0xEE filler shows up bytes that were never written: over an empty page the read must
        // store zeros, not skip them.
        std::vector<uint8_t> lu(c.taille, 0xEE);
        pc::LitEtat(fichier_, base_, base_ + c.debut, lu.data(), c.taille);
        EXPECT_EQ(Blocs(), avant);
        EXPECT_EQ(lu, Attendus(c.debut, c.taille));
    }
}

TEST_F(FichierEtat, WithoutAFileReadsTheMemory) {
    // Covers 2048 to 10240: half of page 0, all of page 1 and half of page 2.
    std::vector<uint8_t> lu(2 * Page);
    pc::LitEtat(-1, base_, base_ + Page / 2, lu.data(), lu.size());
    EXPECT_EQ(lu, Attendus(Page / 2, lu.size()));
}

TEST_F(FichierEtat, WritesShowInTheMapping) {
    const struct {
        const char* nom;
        int fichier;  // 0: the test's file
        std::size_t debut, taille;
        bool zeros;
    } cas[] = {{"a few bytes", 0, Page + 10, 20, false},
               {"across pages, one not in the file", 0, Page / 2, 2 * Page + 7, false},
               {"zeros over a page the file holds", 0, Page, Page, true},
               {"zeros over pages the file holds and does not", 0, Page, 3 * Page, true},
               {"without a file", -1, 3 * Page - 5, Page, false}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        SetUp();
        std::vector<uint8_t> octets(c.taille);
        // With zeros set the loop never runs, and the vector keeps its initial zeros.
        for (std::size_t i = 0; i < octets.size() && !c.zeros; ++i) octets[i] = static_cast<uint8_t>(i * 13 + 5);
        pc::EcritEtat(c.fichier == 0 ? fichier_ : -1, base_, base_ + c.debut, octets.data(), octets.size());
        // Compares through the mapping rather than LitEtat, so the write is checked independently
        // of the read.
        EXPECT_EQ(std::vector<uint8_t>(base_ + c.debut, base_ + c.debut + c.taille), octets);
        TearDown();
    }
}

// A page of zeros over a page the file does not hold is left out; the
// bytes around it are written.
TEST_F(FichierEtat, ZerosMakeNoPage) {
    std::vector<uint8_t> octets(Page + 20);  // the end of page 1, page 2, the start of page 3
    // The non-zero ends sit in pages 1 and 3. Page 3 therefore has to be made, while the 4096
    // zeros over page 2 need no page.
    octets.front() = 1;
    octets.back() = 2;
    const blkcnt_t avant = Blocs();
    // Starts at 8182 and ends at 12298: 10 bytes in page 1, all of page 2, 10 bytes in page 3.
    pc::EcritEtat(fichier_, base_, base_ + 2 * Page - 10, octets.data(), octets.size());
    EXPECT_EQ(Blocs(), avant + static_cast<blkcnt_t>(Page / 512));  // page 3 only
    std::vector<uint8_t> lu(octets.size());
    pc::LitEtat(fichier_, base_, base_ + 2 * Page - 10, lu.data(), lu.size());
    EXPECT_EQ(lu, octets);
}

TEST_F(FichierEtat, TellsTheStretchesTheFileHolds) {
    const struct {
        const char* nom;
        int fichier;  // 0: the test's file
        std::size_t debut, taille;
        // Offsets count from debut, not from base_: a range starting at Page + 100 meets the held
        // page at offset 0, with 3996 bytes left in it. Without a file the whole range is one
        // stretch.
        std::vector<std::pair<std::size_t, std::size_t>> parties;
    } cas[] = {{"every page", 0, 0, Page * Pages, {{Page, Page}}},
               {"from inside the held page", 0, Page + 100, 2 * Page, {{0, Page - 100}}},
               {"up to inside the held page", 0, 10, Page, {{Page - 10, 10}}},
               {"empty pages only", 0, 2 * Page, 2 * Page, {}},
               {"without a file", -1, 10, Page, {{0, Page}}}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        std::vector<std::pair<std::size_t, std::size_t>> parties;
        for (const pc::Partie& p : pc::PartiesTenues(c.fichier == 0 ? fichier_ : -1, base_, base_ + c.debut, c.taille))
            parties.emplace_back(p.debut, p.taille);
        EXPECT_EQ(parties, c.parties);
    }
}

}  // namespace
