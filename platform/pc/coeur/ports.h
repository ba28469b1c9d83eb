// A device's I/O ports, declared once in a table: each port's number, the
// register behind it, and its name in the trace.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc {

template <typename Registre>
struct Port {
    uint16_t numero;
    Registre registre;
    const char* nom;
};

// The entry of a port in a device's table, or nullptr.
template <typename Registre, std::size_t N>
constexpr const Port<Registre>* CherchePort(const Port<Registre> (&ports)[N], uint16_t numero) {
    for (const Port<Registre>& p : ports) {
        if (p.numero == numero) return &p;
    }
    return nullptr;
}

// The number of the port that reaches a register; a register without a
// port does not compile.
template <typename Registre, std::size_t N>
consteval uint16_t NumeroPort(const Port<Registre> (&ports)[N], Registre registre) {
    for (const Port<Registre>& p : ports) {
        if (p.registre == registre) return p.numero;
    }
    throw "no port reaches this register";
}

}  // namespace pc
