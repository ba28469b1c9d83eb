/*
 * Dispatches INT 21h on AH and turns the outcome into registers: carry set with an error code in
 * AX, or carry clear with the result. A write gathers its bytes from far memory, then EcritSortie
 * translates and sends them.
 */
#include "dos.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "cp437.h"
#include "machine.h"

namespace pc {

void Dos::Int21(plateforme::Registres& r) {
    switch (r.ah()) {
        case 0x40: Dos40(r); break;
        // The exit travels as an exception, so nothing after the interrupt call runs.
        case 0x4C: throw FinProcessus{r.al()};
        default:
            r.ax(0x0001);  // invalid function
            r.retenue(true);
            break;
    }
}

// AH=40h write: only handle 1 is open for writing.
void Dos::Dos40(plateforme::Registres& r) {
    if (r.bx() != 1) {
        r.ax(0x0006);
        r.retenue(true);
        return;
    }
    // Holds the largest CX, 65535.
    uint8_t octets[65536];
    for (uint32_t i = 0; i < r.cx(); ++i) {
        // The cast wraps the offset within DS: DX=FFFFh reads FFFFh, then 0000h.
        octets[i] = machine_.LitOctet({r.ds(), static_cast<uint16_t>(r.dx() + i)});
    }
    uint16_t ecrits = 0;
    const uint16_t erreur = EcritSortie(octets, r.cx(), ecrits);
    r.retenue(erreur != 0);
    r.ax(erreur != 0 ? erreur : ecrits);
}

// Control codes pass as they are; the rest goes out as UTF-8.
uint16_t Dos::EcritSortie(const uint8_t* octets, uint16_t nombre, uint16_t& ecrits) {
    std::string texte;
    for (uint16_t i = 0; i < nombre; ++i) {
        const uint8_t c = octets[i];
        if (c < 0x20) texte += static_cast<char>(c);
        else texte += Cp437EnUtf8(c);
    }
    std::size_t fait = 0;
    while (fait < texte.size()) {
        // write may take only part of the text, hence the loop.
        const ssize_t n = write(STDOUT_FILENO, texte.data() + fait, texte.size() - fait);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno == EBADF ? 0x06 : 0x1D;  // invalid handle, write fault
        if (n == 0) break;
        fait += static_cast<std::size_t>(n);
    }
    // All or nothing: one character can become several UTF-8 bytes, so a partial byte count has no
    // direct equivalent in characters.
    ecrits = fait == texte.size() ? nombre : 0;
    return 0;
}

}  // namespace pc
