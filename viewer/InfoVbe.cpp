/*
 * Queries and sets video modes through the BIOS interrupt 10h. Calls that return a record go
 * through LitBloc, which has the BIOS fill the shared transfer buffer and copies it out only on
 * success; the others exchange registers alone.
 */
#include "InfoVbe.h"

namespace visionneuse {

namespace {

using plateforme::Lointain;
using plateforme::Registres;

bool Vbe(Registres& r) {
    plateforme::Interruption(0x10, r);
    // AL = 4Fh means the function exists, AH = 0 that it succeeded.
    return r.ax() == 0x004F;
}

// A VBE call that fills a record at ES:DI in the transfer buffer.
template <typename Bloc>
bool LitBloc(uint16_t ax, uint16_t cx, Bloc& bloc) {
    const Lointain tampon = plateforme::TamponTransfert();
    Registres r;
    r.ax(ax);
    r.cx(cx);
    r.es(tampon.segment);
    r.di(tampon.offset);
    if (!Vbe(r)) return false;
    plateforme::CopieDepuisTransfert(0, &bloc, sizeof bloc);
    return true;
}

}  // namespace

Carte LitCarte() {
    Carte carte;
    BlocCarte bloc{};
    if (!LitBloc(0x4F00, 0, bloc)) return carte;
    // The BIOS counts 64 KB blocks: 256 gives 16 MB.
    carte.memoire = static_cast<uint32_t>(bloc.memoire64k) << 16;
    const Lointain liste = bloc.listeModes.EnLointain();
    for (int i = 0; i < MaxModesLus; ++i) {
        // The list may lie in the transfer buffer itself, so it is read before another call reuses
        // that buffer.
        const uint16_t numero = plateforme::LitMot({liste.segment, static_cast<uint16_t>(liste.offset + 2 * i)});
        if (numero == 0xFFFF) break;
        carte.modes.push_back(numero);
    }
    return carte;
}

bool LitBlocMode(uint16_t numero, BlocMode& bloc) {
    bloc = {};
    return LitBloc(0x4F01, numero, bloc);
}

bool ModeActuel(uint16_t& numero) {
    Registres r;
    r.ax(0x4F03);
    if (!Vbe(r)) return false;
    // Bits 14 and 15 are flags: 4118h gives mode 118h.
    numero = r.bx() & 0x3FFF;
    return true;
}

bool DemarreMode(uint16_t numero, MemoireVideo memoire) {
    Registres r;
    r.ax(0x4F02);
    // Bit 15 asks the BIOS not to clear the memory.
    r.bx(memoire == MemoireVideo::Gardee ? static_cast<uint16_t>(numero | 0x8000) : numero);
    return Vbe(r);
}

}  // namespace visionneuse
