// The whole surface of the machine as the system sees it: registers and
// interrupts, the far call, I/O ports, far memory, the transfer buffer,
// the interrupt-vector swap around a child program, and process exit.
// Nothing else of the virtual PC is visible to browser/, vesa2/, xms/,
// lfn/ and console/.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plateforme {

// A real-mode far address.
struct Lointain {
    uint16_t segment = 0;
    uint16_t offset = 0;
};

// The register set of an interrupt or far call, with the carry and zero
// flags.
class Registres {
public:
    uint16_t ax() const { return ax_; }
    uint16_t bx() const { return bx_; }
    uint16_t cx() const { return cx_; }
    uint16_t dx() const { return dx_; }
    uint16_t si() const { return si_; }
    uint16_t di() const { return di_; }
    uint16_t bp() const { return bp_; }
    uint16_t ds() const { return ds_; }
    uint16_t es() const { return es_; }
    uint8_t ah() const { return static_cast<uint8_t>(ax_ >> 8); }
    uint8_t al() const { return static_cast<uint8_t>(ax_); }
    uint8_t bh() const { return static_cast<uint8_t>(bx_ >> 8); }
    uint8_t bl() const { return static_cast<uint8_t>(bx_); }
    uint8_t ch() const { return static_cast<uint8_t>(cx_ >> 8); }
    uint8_t cl() const { return static_cast<uint8_t>(cx_); }
    uint8_t dh() const { return static_cast<uint8_t>(dx_ >> 8); }
    uint8_t dl() const { return static_cast<uint8_t>(dx_); }
    bool retenue() const { return retenue_; }
    bool zero() const { return zero_; }

    void ax(uint16_t v) { ax_ = v; }
    void bx(uint16_t v) { bx_ = v; }
    void cx(uint16_t v) { cx_ = v; }
    void dx(uint16_t v) { dx_ = v; }
    void si(uint16_t v) { si_ = v; }
    void di(uint16_t v) { di_ = v; }
    void bp(uint16_t v) { bp_ = v; }
    void ds(uint16_t v) { ds_ = v; }
    void es(uint16_t v) { es_ = v; }
    void ah(uint8_t v) { ax_ = static_cast<uint16_t>((ax_ & 0x00FF) | (v << 8)); }
    void al(uint8_t v) { ax_ = static_cast<uint16_t>((ax_ & 0xFF00) | v); }
    void bh(uint8_t v) { bx_ = static_cast<uint16_t>((bx_ & 0x00FF) | (v << 8)); }
    void bl(uint8_t v) { bx_ = static_cast<uint16_t>((bx_ & 0xFF00) | v); }
    void ch(uint8_t v) { cx_ = static_cast<uint16_t>((cx_ & 0x00FF) | (v << 8)); }
    void cl(uint8_t v) { cx_ = static_cast<uint16_t>((cx_ & 0xFF00) | v); }
    void dh(uint8_t v) { dx_ = static_cast<uint16_t>((dx_ & 0x00FF) | (v << 8)); }
    void dl(uint8_t v) { dx_ = static_cast<uint16_t>((dx_ & 0xFF00) | v); }
    void retenue(bool v) { retenue_ = v; }
    void zero(bool v) { zero_ = v; }

private:
    uint16_t ax_ = 0, bx_ = 0, cx_ = 0, dx_ = 0;
    uint16_t si_ = 0, di_ = 0, bp_ = 0;
    uint16_t ds_ = 0, es_ = 0;
    bool retenue_ = false;
    bool zero_ = false;
};

// Software interrupt n with the given registers (machine.cpp).
void Interruption(uint8_t n, Registres& r);

// Far call to a BIOS entry point, such as WinFuncPtr (machine.cpp).
void AppelLointain(Lointain adresse, Registres& r);

// I/O ports (machine.cpp).
uint8_t LitPort(uint16_t port);
void EcritPort(uint16_t port, uint8_t valeur);
// A 16-bit OUT: low byte to port, high byte to port + 1.
void EcritPortMot(uint16_t port, uint16_t valeur);

// Far memory: conventional memory, and video memory through the windows
// at A000h (machine.cpp).
uint8_t LitOctet(Lointain a);
uint16_t LitMot(Lointain a);
uint32_t LitDouble(Lointain a);
void EcritOctet(Lointain a, uint8_t v);
void EcritMot(Lointain a, uint16_t v);
void EcritDouble(Lointain a, uint32_t v);
// A block move to far memory (REP MOVSB): the offset wraps in its segment.
void CopieVersLointain(Lointain a, const void* source, std::size_t taille);
// A block move from far memory, the same way round.
void CopieDepuisLointain(Lointain a, void* destination, std::size_t taille);

// The transfer buffer in conventional memory, through which DOS and the
// BIOS read and fill the program's records (machine.cpp).
inline constexpr uint16_t TailleTransfert = 0xFFF0;
Lointain TamponTransfert();
void CopieVersTransfert(uint16_t offset, const void* source, std::size_t taille);
void CopieDepuisTransfert(uint16_t offset, void* destination, std::size_t taille);

// Gives back the interrupt vectors that the run time took over, or takes
// them over again; called around the run of a child program (machine.cpp).
void EchangeVecteurs();

// Ends the process with a DOS exit code (INT 21h AH=4Ch). Never returns.
[[noreturn]] void TermineProcessus(uint8_t code);

}  // namespace plateforme
